// The base-data window: one list window for four kinds of master data
// (views): 1 retail goods, 2 suppliers, 3 staff, 4 ordinary goods (the cloud
// products). It is the frame: two lists, of which only the view's one is
// visible ("超级列表框1" for views 1-3, "超级列表框2" for view 4), the search
// box "编辑框1" with "查找" and "显示全部", the check box "本地与服务器同步",
// the toolbar "工具条1" ("添加", "修改", "删除", "打印", "Excel", "退出"),
// the pop-up menu of a right click, the picker contract, the column widths
// and the Excel export. The data behind a view is a BaseDataView
// (station/ui/base_data_view.h).
//
// Opening: ONE call per opener, modal over `parent`.
//   BaseDataWindow::open(app, parent, view)
//       maintenance: picker off, no target.
//   BaseDataPick p = BaseDataWindow::pick(app, parent, view, target, text)
//       picker: a double click (views 1-3 in "超级列表框1", view 4 in
//       "超级列表框2") or Enter in "超级列表框1" hands the row over and closes
//       the window; p.picked says whether a row was chosen and p.row holds its
//       cells in the list's column order (view 1: 序号, 商品名称, 供货商, 规格,
//       单位, 单价, 拼音码, 条形码; view 3: ID, 姓名, ...; view 4: ID, 品名,
//       规格, 单位, ...). `text` is the sale screen's search text (view 1). A
//       goods picker whose text matches no good is never shown: the balloon
//       "<font>没有检索到相应的商品资料</font>" is shown through
//       app.prompts() and p.nothingFound is set, so the sale screen empties
//       its entry box.
//   BaseDataWindow::reopen(app, parent, view)
//       the given view with the picker mode and target left as the last
//       opener set them (Enter in the order window's product box).
// The opening state lives in app.baseDataOpening() and stays after the
// window closes.
//
// Views: the window is shared by every subsystem and knows none of them.
// Each view is registered at start (before the first opening) by the
// subsystem that owns its data: goods and suppliers by retail
// (retail/ui/retail_views.h), staff by people (people/ui/people_views.h),
// products by products (products/ui/product_views.h), e.g.
//   auto staff = registerBaseDataView(BaseDataKind::Staff,
//       [](AppContext& app) { return std::make_unique<StaffView>(app); });
// A registration lasts as long as the returned object and undoes itself when
// that goes (tests rely on that, also when they fail). A later registration
// of a kind stands in for an earlier one while it lives. Opening a view that
// has no view object does nothing.
//
// The order of the opening (what a view may rely on):
//   1. the check box takes "jmpz"/"tb";
//   2. the view's list is shown, its column titles set (columns()), the
//      caption set (company name + captionSuffix());
//   3. view->load(list); a goods picker that finds nothing stops here;
//   4. the list's columns are sized (8 × GBK bytes + 8 of the longest text);
//   5. with the check box on, view 1 loads the cloud products into the
//      hidden "超级列表框2" and view 4 the local goods into the hidden
//      "超级列表框1";
//   6. view->opened(window) (view 4 applies "set"/"hide" here with
//      setColumnWidth);
//   7. views 1-3: "超级列表框1" gets the focus and its first row is selected;
//   8. views 1 and 4 with the check box on and lists of different lengths:
//      the synchronisation question; OK runs the goods synchronisation hook.
//
// The goods synchronisation (the cloud side of the goods) is not this
// frame's: it is a hook, registered at start with registerBaseDataGoodsSync()
// and run by the question above and by view 1's menu item "同步检测".
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/scoped_registration.h"
#include "data/text_grid.h"
#include "station/base_data_opening.h"
#include "station/ui/base_data_view.h"

class AppContext;
class GridView;
class QCheckBox;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

// What a picker opening gave back.
struct BaseDataPick {
  bool picked = false;
  // A goods picker whose search text matched no good: the window was never
  // shown.
  bool nothingFound = false;
  // The chosen row's cells, in the list's column order.
  std::vector<std::string> row;
};

using BaseDataViewFactory = std::function<std::unique_ptr<BaseDataView>(AppContext&)>;
using BaseDataGoodsSync = std::function<void(BaseDataWindow&)>;

// Uses `factory` for the view of `kind` (an empty factory hides the view).
[[nodiscard]] ScopedRegistration registerBaseDataView(BaseDataKind kind,
                                                      BaseDataViewFactory factory);
// The view object of a kind: the registered one, else null.
std::unique_ptr<BaseDataView> makeBaseDataView(BaseDataKind kind, AppContext& app);
// The goods synchronisation every window runs (unless given its own).
[[nodiscard]] ScopedRegistration registerBaseDataGoodsSync(BaseDataGoodsSync sync);

class BaseDataWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kNothingFound = "<font>没有检索到相应的商品资料</font>";
  static constexpr const char* kSyncQuestion =
      "您已选择数据同步，同步时间需要1-10分钟，需要立即同步吗？";

  static void open(AppContext& app, QWidget* parent, BaseDataKind view);
  static BaseDataPick pick(AppContext& app, QWidget* parent, BaseDataKind view, std::string target,
                           std::string searchText = {});
  static BaseDataPick reopen(AppContext& app, QWidget* parent, BaseDataKind view);

  // A window for the opening state in app.baseDataOpening(); prepare() runs
  // the opening, exec() shows it. The static calls above do all three.
  explicit BaseDataWindow(AppContext& app, QWidget* parent = nullptr);
  ~BaseDataWindow() override;

  // Runs the opening (see the order above). False when the window must not
  // be shown: no view object for the number, or a goods picker that found
  // nothing (result().nothingFound).
  bool prepare();
  const BaseDataPick& result() const { return result_; }

  // ---- for the views --------------------------------------------------
  AppContext& app() { return app_; }
  const BaseDataOpening& opening() const { return opening_; }
  BaseDataView* view() { return view_.get(); }
  // The lists: 1 "超级列表框1", 2 "超级列表框2".
  TextGrid& list(int number) { return number == 2 ? list2_ : list1_; }
  QTableView* listView(int number) const;
  // The view's own (visible) list.
  TextGrid& viewList() { return list(view_ ? view_->listNumber() : 1); }
  // The current data row of the view's list, or -1 when none is selected.
  int selectedRow();
  // Column sizing: every column 8 × L + 8 pixels, L the greatest GBK length
  // of its title and its cells.
  void sizeColumns(int listNumber);
  void setColumnWidth(int listNumber, int column, int width);
  // Puts the first data row of the list (if any) as the selection.
  void selectFirstRow(int listNumber);
  bool syncChecked() const;
  // Runs the goods synchronisation hook (nothing when there is none).
  void runGoodsSync();
  void setGoodsSync(BaseDataGoodsSync sync) { goodsSync_ = std::move(sync); }
  // Hands a data row of the view's list to the opener and closes the window.
  void handOver(int row);
  // How an exported workbook, or its folder, is opened (default: the
  // desktop's program for the path); false when nothing could open it.
  void setWorkbookOpener(std::function<bool(const std::string& path)> opener) {
    openWorkbook_ = std::move(opener);
  }
  // Where the last export was written (empty before the first).
  const std::string& lastExport() const { return lastExport_; }

  // ---- the frame's own actions (toolbar, search, check box) ----------
  void exportToExcel();
  void find();
  void showAll();
  void syncClicked(bool checked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWindow();
  void showMenu(int listNumber, const QPoint& pos);
  void doubleClicked(int listNumber, int row);
  // False when the other side could not be read (its database would not open).
  bool loadHiddenList();
  std::string companyName() const;

  AppContext& app_;
  BaseDataOpening opening_;
  std::unique_ptr<BaseDataView> view_;
  bool programEnding_ = false;
  TextGrid list1_;
  TextGrid list2_;
  GridView* view1_ = nullptr;
  GridView* view2_ = nullptr;
  QLineEdit* search_ = nullptr;
  QCheckBox* sync_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  BaseDataGoodsSync goodsSync_;
  std::function<bool(const std::string&)> openWorkbook_;
  std::string lastExport_;
  BaseDataPick result_;
};
