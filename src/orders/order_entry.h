// The order entry of the service window: one delivery staff member's orders
// of one day in the grid "高级表格_订奶" (columns "ID", "乳品编号",
// "乳品名称", "单位", "数量"), loaded, edited, saved and deleted, and the
// renewal offered when the member has no orders that day.
//
// What the grid holds belongs to the staff member and day it was loaded for;
// saves and deletes go to that member and day whatever the boxes show
// meanwhile, and loading another member or day with unsaved changes asks
// first. Only the quantity of a loaded row is ever written back, so a loaded
// row takes no other product and its id, product, name and unit cells are not
// typed into. Every id and quantity is checked before any request.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/text_grid.h"
#include "orders/order_renewal.h"

class AppContext;

// The roles whose "录入订单" button is enabled: those contained in the text
// "超级管理员站长订单录入员" (超级管理员, 站长, 管理员 and 订单录入员).
bool entryButtonEnabledFor(const std::string& role);
// OpenOrderEntry's test: order entry is allowed now (role and time window);
// otherwise the refusal names the site where delivery staff change their
// orders themselves, and false.
bool mayOpenOrderEntry(AppContext& app);
inline constexpr const char* kOrderEntryRefused =
    "权限不够或不在订单允许录入时间段请联系管理员修改设置→企业信息→开始时间→结束时间，"
    "配送员自行录入订单请打开网址";

class OrderEntry {
 public:
  enum Column { kId = 0, kProduct = 1, kName = 2, kUnit = 3, kNumber = 4 };

  static constexpr const char* kNoRight =
      "没有操作权限，可能不是管理员/订单录入员，或者超过管理员设定的录入时间";
  static constexpr const char* kDuplicate = "已有相同商品";
  static constexpr const char* kNoSuchProduct = "没有这个编号或拼音的乳品：";
  static constexpr const char* kLoadedRowProduct = "请删除后新增";
  static constexpr const char* kUnknownStaff = "没有这个配送员";
  static constexpr const char* kDiscard = "有未保存的订单，放弃这些修改吗？";
  static constexpr const char* kSaveBeforeLeaving =
      "有未保存的订单，是否保存？\n选择是→保存，选择否→放弃修改，选择取消→返回";
  static constexpr const char* kRenewPrompt = "没有订单，是否续单，如续单请指定日期！";
  static constexpr const char* kProgressCaption = "正在加载订单信息";

  explicit OrderEntry(AppContext& app);

  TextGrid& grid() { return grid_; }

  // Progress on the window's canvas "画板1": percent 0..100 with a caption;
  // a negative percent hides the canvas. Every action that shows it hides
  // it when it ends, whichever way it ends.
  using Progress = std::function<void(int percent, const std::string& caption)>;
  void setProgress(Progress progress) { progress_ = std::move(progress); }
  // Whether one member's renewal goes row by row through the relay (the tools
  // page's check box "读取数据网页中转") rather than in one bulk insert.
  void setViaRelay(std::function<bool()> viaRelay) { viaRelay_ = std::move(viaRelay); }
  // Told when the grid is given to another staff member (before their rows
  // are read), so the name label shows whose orders the questions are about.
  void setStaffShown(std::function<void()> shown) { staffShown_ = std::move(shown); }

  // ---- the grid -----------------------------------------------------------
  // The pop-up menu "文件" may open (the permission is tested when the menu
  // opens); otherwise the refusal is shown.
  bool menuAllowed();
  // "增加": an empty row at the end.
  void addRow();
  // Down-arrow on the last row appends an empty row (true when it did).
  bool keyDown();
  // Up-arrow anywhere removes the last row when its "乳品名称" is empty and
  // it was never saved (a stored row leaves only with "删除").
  bool keyUp();
  // "数量" is typed into, and "乳品编号", where a product is picked by
  // typing (typeProduct); the typed text itself never stays in the cell.
  static bool columnEditable(int column) { return column == kNumber || column == kProduct; }

  enum class Picked { Set, Duplicate, Refused };
  // A product chosen in the base-data window's product view (its row: ID,
  // 品名, 规格, 单位, ...) for the current row.
  Picked pickProduct(const std::vector<std::string>& productRow);
  // A product typed into "乳品编号" of the current row: its id, or the
  // initials of its name's pinyin (a prefix of its pinyin code, any case).
  // One product found is picked as in the picker, and the current cell
  // moves on to its "数量"; several are named so that more can be typed;
  // none is said. Refused leaves the cell as it was.
  Picked typeProduct(const std::string& typed);
  // "删除（&D）": the current row. `askAlways` (the Delete key) asks also
  // before a row that was never saved; an empty row goes without asking.
  void deleteRow(bool askAlways = false);

  struct Saved {
    bool ok = false;  // false: nothing was written (refused, or the day could not be read first)
    int written = 0;  // rows inserted or updated, as the day read back shows
    int failed = 0;   // rows that did not land; their quantities are kept in the grid
    int already = 0;  // new rows of a product the day already held: not inserted
  };
  // "保存（&S）" with the text of the staff box. The answers of the writes
  // are not trusted: the day is read back, and what did not land (a row
  // deleted meanwhile, an insert that did not arrive, a quantity the server
  // does not hold) and what was already there are named in one message.
  Saved save(const std::string& staffBox);

  // "撤销续单": the loaded staff member's rows of the loaded day, or (with
  // `everyone`) every row of `day`, deleted after asking with the count
  // (OrderRenewal::undo); unsaved changes are asked about first. The grid
  // then shows the loaded member's day as it now is. The outcome.
  RenewalResult::Kind undoRenewal(bool everyone, const LocalDateTime& day);

  // ---- loading ------------------------------------------------------------
  // The staff member and day the grid holds; empty / nothing before a load.
  const std::string& staff() const { return staff_; }
  const std::string& staffName() const { return name_; }
  std::optional<LocalDateTime> day() const { return day_; }
  bool hasUnsavedChanges() const;
  // With unsaved changes, asks whether to give them up; true to go on.
  bool mayDiscard();
  // Leaving the grid for good (its window closes, the program ends) with
  // unsaved changes asks 是 save / 否 give up / 取消 stay: true to go on,
  // after 是 only when the save went through completely (`staffBox` as for
  // save()).
  bool mayLeave(const std::string& staffBox);

  // How the member was chosen: in the staff picker (its row: ID, 姓名, ...),
  // by Enter in the staff box, or by a new date in the date box.
  enum class Source { Picker, Enter, DateChange };
  enum class Opened {
    Loaded,   // the member's rows of the day are in the grid
    Renewed,  // a renewal ran; the grid shows the day reloaded
    Empty,    // no rows that day and no renewal: an empty grid for new rows
    Refused,  // a check said no (unknown member, stop day, ...); grid untouched
    Kept,     // the user kept unsaved changes; nothing changed
    Failed,   // the read failed; nothing can be saved until a load succeeds
  };
  // OpenStaffOrders.
  Opened openStaff(const std::string& staffBox, const LocalDateTime& day, Source source,
                   const std::vector<std::string>& pickedRow = {});

  enum class Load { Rows, NoRows, Failed };
  // LoadStaffOrders: on Rows the grid holds exactly the member's rows of the
  // day; otherwise it is left as it was. *error says why a read failed.
  Load loadStaffOrders(const std::string& staff, const LocalDateTime& day,
                       std::string* error = nullptr);

 private:
  void progress(int percent) const;
  // Hides the progress canvas when the action it is made in ends, on every
  // path out of it (a refusal, a failed read, an empty day).
  struct BarHiddenAtEnd {
    const OrderEntry& entry;
    ~BarHiddenAtEnd() { entry.progress(-1); }
  };
  void showRows(const std::string& staff, const LocalDateTime& day,
                const std::vector<std::vector<std::string>>& rows);
  bool rowIsEmpty(int row) const;
  // Runs the renewal after an empty load; the outcome of openStaff.
  Opened renew(const std::string& staff, const LocalDateTime& day, Source source);

  AppContext& app_;
  TextGrid grid_;
  Progress progress_;
  std::function<bool()> viaRelay_;
  std::function<void()> staffShown_;
  std::string staff_;
  std::string name_;
  std::optional<LocalDateTime> day_;
  // The quantity of every loaded row as read, by id: what a save compares.
  std::map<std::string, std::string> loaded_;
};
