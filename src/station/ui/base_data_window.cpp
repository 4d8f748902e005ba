/*
 * Implements a modal list dialog that shows one registered master-data view at a time, plus a
 * process-wide registry that maps each kind to a view factory and holds one goods-synchronisation
 * hook. The static openers write the shared opening state in the app context, construct the dialog
 * (which takes a view object from the registry), then call prepare() and exec(). prepare() loads
 * the view's list, may load the other list for comparison, and may offer to run the
 * synchronisation hook. The toolbar, search bar, double click, Enter and right click all forward
 * to the view object, which gets the window itself to reach its lists, opening state and helpers.
 */
#include "station/ui/base_data_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <optional>

#include "data/prompts.h"
#include "data/text.h"
#include "data/ui/text_grid_model.h"
#include "retail/excel_export.h"
#include "retail/goods_catalog.h"
#include "retail/retail_opening.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/page_parts.h"
#include "station/ui/report_print.h"
#include "station/ui/theme.h"

namespace {

// Process-wide table with one factory per kind and a single sync hook; each window copies the hook
// when it is constructed.
struct Registry {
  std::map<BaseDataKind, BaseDataViewFactory> views;
  BaseDataGoodsSync goodsSync;
};

// Which code serves which view is registered at start and undone when the
// registration goes; the registry holds code, not state.
Registry& registry() {
  // A function-local static is constructed on its first call, whichever translation unit makes
  // that call.
  static Registry r;
  return r;
}

// The cloud products as the hidden list of the goods view shows them, for
// comparing the two sides.
const std::vector<std::string> kProductSyncColumns = {
    "ID",   "品名",    "规格",    "单位",    "进货价",  "零售价",  "入库",
    "出库", "自定价1", "自定价2", "自定价3", "自定价4", "自定价5", "商城ID"};

}  // namespace

// Saves the factory already stored for `kind`, if any, before overwriting it; the returned guard
// puts that one back, or erases the entry. Example: register A, then B; dropping B's guard
// restores A, and dropping A's guard then erases the kind.
ScopedRegistration registerBaseDataView(BaseDataKind kind, BaseDataViewFactory factory) {
  auto& views = registry().views;
  std::optional<BaseDataViewFactory> before;
  if (auto it = views.find(kind); it != views.end()) before = it->second;
  views[kind] = std::move(factory);
  // `kind` and `before` are captured by value, so the guard needs nothing from this call's frame.
  return ScopedRegistration([kind, before] {
    if (before) {
      registry().views[kind] = *before;
    } else {
      registry().views.erase(kind);
    }
  });
}

// An empty std::function stored for a kind counts like no registration: both give null, and
// prepare() then returns false.
std::unique_ptr<BaseDataView> makeBaseDataView(BaseDataKind kind, AppContext& app) {
  auto it = registry().views.find(kind);
  if (it != registry().views.end() && it->second) return it->second(app);
  return nullptr;
}

ScopedRegistration registerBaseDataGoodsSync(BaseDataGoodsSync sync) {
  return registerIn(registry().goodsSync, std::move(sync));
}

// ---- opening ---------------------------------------------------------------

void BaseDataWindow::open(AppContext& app, QWidget* parent, BaseDataKind view) {
  // The constructor copies this shared state, so it must be written before the window is built;
  // searchText is not reset here and keeps the last opener's text.
  BaseDataOpening& o = app.baseDataOpening();
  o.view = view;
  o.picker = false;
  o.target.clear();
  // The window lives on the stack; exec() blocks until it closes, and a false prepare() means it
  // is never shown.
  BaseDataWindow window(app, parent);
  if (window.prepare()) window.exec();
}

// Same sequence as open() with picker mode on. result() is read after exec() returns, or straight
// after a false prepare(), which is how nothingFound reaches the caller without the window being
// shown.
BaseDataPick BaseDataWindow::pick(AppContext& app, QWidget* parent, BaseDataKind view,
                                  std::string target, std::string searchText) {
  BaseDataOpening& o = app.baseDataOpening();
  o.view = view;
  o.picker = true;
  o.target = std::move(target);
  o.searchText = std::move(searchText);
  BaseDataWindow window(app, parent);
  if (window.prepare()) window.exec();
  return window.result();
}

// Only the view is changed; picker, target and searchText stay as the previous opener left them.
BaseDataPick BaseDataWindow::reopen(AppContext& app, QWidget* parent, BaseDataKind view) {
  app.baseDataOpening().view = view;
  BaseDataWindow window(app, parent);
  if (window.prepare()) window.exec();
  return window.result();
}

// opening_ is a copy of the shared state taken here, so later changes to app.baseDataOpening() do
// not reach this window. Members initialise in declaration order, and view_ reads opening_.view,
// so opening_ must stay declared before view_.
BaseDataWindow::BaseDataWindow(AppContext& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      opening_(app.baseDataOpening()),
      view_(makeBaseDataView(opening_.view, app)),
      goodsSync_(registry().goodsSync),
      openWorkbook_([](const std::string& path) {
        // Converts the path to a local-file URL and hands it to the desktop; returns whether that
        // succeeded.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
      }) {
  setObjectName(QStringLiteral("商品资料"));
  setWindowTitle(QStringLiteral("商品资料"));
  setModal(true);
  setAttribute(Qt::WA_StyledBackground);
  resize(960, 600);
  // Builds the widgets only; no data is loaded until prepare().
  buildWindow();
}

BaseDataWindow::~BaseDataWindow() = default;

void BaseDataWindow::buildWindow() {
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("工具条1"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setIconSize(QSize(26, 26));
  toolbar_->setMovable(false);
  // Each action's object name is its caption. The slot is connected with the window as its
  // context, so the connection ends when the window is destroyed.
  auto addTool = [this](const QString& text, theme::Glyph glyph, auto slot) {
    QAction* action = toolbar_->addAction(theme::icon(glyph), text);
    action->setObjectName(text);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  // The goods and supplier editors are modal: when they return, the list
  // holds the new texts and its columns are sized for them again. (The
  // staff and product views size their list when they refresh it.)
  auto afterEdit = [this] {
    // Resizes list 1 whatever the view's list number is.
    if (view_ && (view_->kind() == BaseDataKind::Goods || view_->kind() == BaseDataKind::Suppliers))
      sizeColumns(1);
  };
  // Each edit action hands the window to the view, then resizes; with no view, afterEdit does
  // nothing either.
  addTool(QStringLiteral("添加"), theme::Glyph::Add, [this, afterEdit] {
    if (view_) view_->add(*this);
    afterEdit();
  });
  addTool(QStringLiteral("修改"), theme::Glyph::Modify, [this, afterEdit] {
    if (view_) view_->modify(*this);
    afterEdit();
  });
  addTool(QStringLiteral("删除"), theme::Glyph::Delete, [this, afterEdit] {
    if (view_) view_->remove(*this);
    afterEdit();
  });
  toolbar_->addSeparator();
  addTool(QStringLiteral("打印"), theme::Glyph::Print, [] {});
  QAction* excel =
      addTool(QStringLiteral("Excel"), theme::Glyph::Excel, [this] { exportToExcel(); });
  excel->setToolTip(QStringLiteral("导出到Excel"));
  toolbar_->addSeparator();
  // Closing this way leaves result_ unpicked.
  addTool(QStringLiteral("退出"), theme::Glyph::Quit, [this] { reject(); });

  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("searchBar"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(12, 8, 12, 8);
  barLayout->setSpacing(8);
  auto* searchLabel = new QLabel(QStringLiteral("查找内容："), bar);
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("编辑框1"));
  search_->setMinimumWidth(260);
  auto* findButton = pageparts::namedButton(QStringLiteral("查找"), bar);
  findButton->setProperty("role", "primary");
  auto* allButton = pageparts::namedButton(QStringLiteral("显示全部"), bar);
  // No button of the window answers Enter by itself: Enter belongs to the
  // lists (the picker) and to the search box.
  findButton->setAutoDefault(false);
  allButton->setAutoDefault(false);
  // Its state is set from the settings in prepare(), and user clicks write it back.
  sync_ = new QCheckBox(QStringLiteral("本地与服务器同步"), bar);
  sync_->setObjectName(QStringLiteral("本地与服务器同步"));
  barLayout->addWidget(searchLabel);
  barLayout->addWidget(search_, 1);
  barLayout->addWidget(findButton);
  barLayout->addWidget(allButton);
  barLayout->addSpacing(16);
  barLayout->addWidget(sync_);
  connect(findButton, &QPushButton::clicked, this, [this] { find(); });
  connect(allButton, &QPushButton::clicked, this, [this] { showAll(); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { find(); });
  // QCheckBox::clicked is not emitted by setChecked(), so the value loaded in prepare() is not
  // written back to the settings.
  connect(sync_, &QCheckBox::clicked, this, [this](bool checked) { syncClicked(checked); });

  // list1_ and list2_ are already constructed, because buildWindow runs in the constructor body;
  // view1_ shows list1_ and view2_ shows list2_.
  view1_ = new GridView(list1_, QStringLiteral("超级列表框1"), QStringLiteral("没有记录"), this);
  view2_ = new GridView(list2_, QStringLiteral("超级列表框2"), QStringLiteral("没有记录"), this);
  // Both grids get the same settings; `n` is captured so that each signal reports list 1 or list
  // 2.
  for (int n = 1; n <= 2; ++n) {
    GridView* v = n == 1 ? view1_ : view2_;
    v->horizontalHeader()->setStretchLastSection(false);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setVisible(false);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter intercept Enter before the dialog sees it.
    v->installEventFilter(this);
    // The current row is always selected whole, also when the program moves it.
    connect(v->selectionModel(), &QItemSelectionModel::currentChanged, v,
            [v](const QModelIndex& current) {
              if (current.isValid())
                v->selectionModel()->select(
                    current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            });
    // Model rows start at 0, while the TextGrid numbers its data rows from 1, hence the +1.
    connect(v, &QTableView::doubleClicked, this,
            [this, n](const QModelIndex& index) { doubleClicked(n, index.row() + 1); });
    connect(v, &QWidget::customContextMenuRequested, this,
            [this, n](const QPoint& pos) { showMenu(n, pos); });
  }
  // Stays hidden until prepare() decides which list belongs to the view.
  view2_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(14, 12, 14, 12);
  body->setSpacing(10);
  body->addWidget(bar);
  body->addWidget(view1_, 1);
  body->addWidget(view2_, 1);
  layout->addLayout(body, 1);
}

std::string BaseDataWindow::companyName() const { return app_.session().workhoursPiece(4); }

bool BaseDataWindow::prepare() {
  // No factory is registered for the kind, so nothing is shown and result_ keeps its defaults.
  if (!view_) return false;
  // Set before any loading, because the comparison step below reads it.
  sync_->setChecked(app_.settings().get(setting::kSyncGoods));
  const int n = view_->listNumber();
  // Only the view's list is shown; the other one only holds the comparison
  // rows of the synchronisation.
  view1_->setVisible(n == 1);
  view2_->setVisible(n == 2);
  setWindowTitle(QString::fromStdString(companyName() + view_->captionSuffix()));
  // What "查找" looks for in each view.
  switch (view_->kind()) {
    case BaseDataKind::Goods:
      search_->setPlaceholderText(QStringLiteral("商品名称或拼音首字母"));
      break;
    case BaseDataKind::Staff:
      search_->setPlaceholderText(QStringLiteral("工号、姓名或电话"));
      break;
    case BaseDataKind::Products:
      search_->setPlaceholderText(QStringLiteral("品名中的文字"));
      break;
    case BaseDataKind::Suppliers:
      search_->setPlaceholderText(QStringLiteral("供货商名称、联系人或电话"));
      break;
  }
  TextGrid& shown = list(n);
  // The headers go in before load(), so the view fills rows under its own columns.
  shown.setHeaders(view_->columns());
  view_->load(shown);
  // Only a goods picker stops on an empty list; every other opening shows an empty list.
  if (opening_.picker && view_->kind() == BaseDataKind::Goods && shown.dataRowCount() == 0) {
    result_.nothingFound = true;
    app_.prompts().balloon(kNothingFound);
    return false;
  }
  sizeColumns(n);
  // The hidden list is loaded only when the box is checked; `compared` is false when the box is
  // unchecked or when the retail database could not be opened.
  const bool compared = syncChecked() && loadHiddenList();
  if (programEnding_) return false;  // the retail database was replaced: the program ends
  // Runs after the sizing, so widths a view sets here with setColumnWidth replace the computed
  // ones.
  view_->opened(*this);
  // Only list 1 gets the focus and a first selection here; a view on list 2 is left as opened()
  // set it.
  if (n == 1) {
    view1_->setFocus();
    selectFirstRow(1);
  }
  const BaseDataKind kind = view_->kind();
  // Only a role that may synchronise is asked.
  if ((kind == BaseDataKind::Goods || kind == BaseDataKind::Products) && compared &&
      mayDo(app_.session().role, Duty::SyncGoods) &&
      list1_.dataRowCount() != list2_.dataRowCount()) {
    // prepare() returns true whether or not the synchronisation is accepted.
    if (app_.prompts().okCancel(kSyncQuestion)) runGoodsSync();
  }
  return true;
}

bool BaseDataWindow::loadHiddenList() {
  // For the goods view the hidden list is list 2, filled from the cached cloud products in the
  // order of kProductSyncColumns.
  if (view_->kind() == BaseDataKind::Goods) {
    list2_.setHeaders(kProductSyncColumns);
    // Resets list 2 to its single non-data row before the products are appended, so a second load
    // does not add rows twice.
    list2_.setRowCount(1);
    for (const ProductRow& p : *app_.productCache().snapshot()) {
      list2_.addRow({p.id, p.name, p.spec, p.com, p.buy, p.sales, p.tockr, p.tockc, p.rice1,
                     p.rice2, p.rice3, p.rice4, p.rice5, p.mallGoodsId});
    }
  } else if (view_->kind() == BaseDataKind::Products) {
    // Opened from "商品录入", the retail goods may not have been needed yet
    // in this run: the comparison needs their database open.
    switch (ensureRetailDatabase(app_.retail(), app_.prompts(), app_.clock().now())) {
      case RetailOpening::Open:
        break;
      case RetailOpening::Failed:
        return false;
      case RetailOpening::EndProgram:
        // The flag makes prepare() return false right away; the quit is queued, so it runs once
        // control returns to the event loop rather than inside this call.
        programEnding_ = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
    GoodsCatalog goods(app_.retail(), app_.prompts());
    // For the products view the hidden list is list 1. In picker mode it holds only the goods that
    // match the opener's search text, so the count comparison is made against those matches.
    list1_.setHeaders(GoodsCatalog::columns());
    GoodsCatalog::fill(list1_,
                       opening_.picker ? goods.pickerMatches(opening_.searchText) : goods.all());
  }
  // The other views load nothing here and still return true; prepare() asks about synchronising
  // only for goods and products.
  return true;
}

// ---- lists -----------------------------------------------------------------

QTableView* BaseDataWindow::listView(int number) const { return number == 2 ? view2_ : view1_; }

int BaseDataWindow::selectedRow() {
  const TextGrid& l = viewList();
  const int row = l.currentRow();
  // Row 0 and a current row past the end both count as no selection.
  return row >= 1 && row < l.rowCount() ? row : -1;
}

void BaseDataWindow::sizeColumns(int listNumber) { list(listNumber).fitColumnsToTexts(); }

void BaseDataWindow::setColumnWidth(int listNumber, int column, int width) {
  list(listNumber).setColumnWidth(column, width);
}

void BaseDataWindow::selectFirstRow(int listNumber) {
  TextGrid& l = list(listNumber);
  // An empty list keeps its current row as it was.
  if (l.dataRowCount() > 0) l.setCurrent(1, 0);
}

bool BaseDataWindow::syncChecked() const { return sync_->isChecked(); }

void BaseDataWindow::runGoodsSync() {
  // An empty hook (none registered and none set) does nothing.
  if (goodsSync_) goodsSync_(*this);
}

void BaseDataWindow::handOver(int row) {
  TextGrid& l = viewList();
  // Rows outside the data range are ignored and the window stays open, for example Enter with no
  // current row.
  if (row < 1 || row >= l.rowCount()) return;
  result_.picked = true;
  // The cells are copied before accept(), so result() still holds them after exec() returns.
  result_.row = l.row(row);
  accept();
}

void BaseDataWindow::doubleClicked(int listNumber, int row) {
  // Outside picker mode a double click does nothing; the hidden list is
  // never the view's.
  if (!opening_.picker || !view_ || listNumber != view_->listNumber()) return;
  handOver(row);
}

bool BaseDataWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the two grids are examined; every other event goes on to QDialog.
  if ((watched == view1_ || watched == view2_) && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter picks only in "超级列表框1"; in either list it never reaches
      // the dialog, which would take it as "close".
      if (watched == view1_ && opening_.picker && view_ && view_->listNumber() == 1)
        handOver(list1_.currentRow());
      // The key is consumed even when nothing is handed over.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void BaseDataWindow::showMenu(int listNumber, const QPoint& pos) {
  // Right clicks on the hidden list are ignored.
  if (!view_ || listNumber != view_->listNumber()) return;
  QTableView* v = listView(listNumber);
  const QModelIndex index = v->indexAt(pos);
  // A click below the last row opens no menu.
  if (!index.isValid()) return;
  // The clicked row becomes current first, so the menu items act on it.
  list(listNumber).setCurrent(index.row() + 1, 0);
  QMenu menu(this);
  view_->fillMenu(menu, *this);
  // A view that adds no items gets no empty menu.
  if (menu.isEmpty()) return;
  menu.exec(v->viewport()->mapToGlobal(pos));
}

// ---- search, check box, export --------------------------------------------

void BaseDataWindow::find() {
  // The view decides how the text is matched against its list.
  if (view_) view_->find(viewList(), search_->text().toStdString());
}

void BaseDataWindow::showAll() {
  if (view_) view_->showAll(viewList());
}

void BaseDataWindow::syncClicked(bool checked) {
  // Written at once, so the next opening reads the new value.
  app_.settings().set(setting::kSyncGoods, checked);
}

void BaseDataWindow::exportToExcel() {
  if (!view_) return;
  const std::string title = companyName() + view_->exportSuffix();
  // The path is built from the title and the clock's current time.
  const std::string path = exportWorkbookPath(title, app_.clock().now());
  const bool written = writeListWorkbook(path, title, viewList());
  // On failure lastExport_ keeps the previous path.
  if (!written) {
    app_.prompts().message(exportFailedText(path));
    return;
  }
  lastExport_ = path;
  // Passes the replaceable opener through, so callers can change how the written file is opened.
  reportprint::openWorkbook(app_.prompts(), openWorkbook_, path);
}
