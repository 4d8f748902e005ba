#include "orders/ui/service_window.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QBitmap>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "data/prompts.h"
#include "data/ui/text_grid_model.h"
#include "orders/order_time_window.h"
#include "orders/ui/order_colours.h"
#include "orders/ui/service_skin.h"
#include "station/action_gate.h"
#include "station/app_context.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "station/ui/qt_prompts.h"
#include "station/ui/qt_text.h"

namespace {

// Skin areas by the number of their picture; 0 is the middle.
const char* const kAreaNames[9] = {"中间", "左", "上", "右", "下", "左上", "右上", "左下", "右下"};

// The design size of the areas before the first layout (a missing picture
// leaves its area at this size).
constexpr int kDesignSide = 6, kDesignTop = 30, kDesignBottom = 28, kDesignCorner = 10;

QDate qdate(const LocalDateTime& t) { return QDate(t.year, t.month, t.day); }

// Keys of the window's held work: a repeat while one is held adds nothing.
const char kDateKey = 0;
const char kLockKey = 0;
const char kSaveKey = 0;

// "乳品编号" takes a product's id or pinyin initials: what is typed is not
// the cell's text but a search, handed to `typed` after the edit ends (the
// search may ask, which must not happen inside the editor's own commit).
class ProductCodeDelegate : public QStyledItemDelegate {
 public:
  ProductCodeDelegate(std::function<void(const QString&)> typed, QObject* parent)
      : QStyledItemDelegate(parent), typed_(std::move(typed)) {}

  void setEditorData(QWidget* editor, const QModelIndex&) const override {
    // The editor starts empty: the key that opened it is the first letter.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->clear();
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->text().trimmed().isEmpty()) return;
    typed_(line->text());
  }

 private:
  std::function<void(const QString&)> typed_;
};

// How the grid's cells are typed into while order entry is allowed.
constexpr QAbstractItemView::EditTriggers kTyping = QAbstractItemView::DoubleClicked |
                                                    QAbstractItemView::EditKeyPressed |
                                                    QAbstractItemView::AnyKeyPressed;

}  // namespace

ServiceWindow::ServiceWindow(AppContext& app, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      app_(app),
      mainWindow_(mainWindow),
      entry_(std::make_unique<OrderEntry>(app)) {
  setObjectName(QStringLiteral("服务窗口"));
  setWindowTitle(QStringLiteral("澜汐电子"));
  setWindowIcon(serviceskin::trayIcon());
  setAttribute(Qt::WA_DeleteOnClose);
  // The key colour is the window's own background.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ordercolours::keyColour());
  setPalette(pal);
  setAutoFillBackground(true);
  setMinimumSize(520, 320);

  // 1. The role.
  role_ = new QLabel(QStringLiteral("澜汐禾岚：") + qs(app_.session().role), this);
  role_->setObjectName(QStringLiteral("透明标签1"));
  // 2.-3. The skin and the layout (after the areas exist).
  buildSkin();
  // 4. The tray icon, where the desktop has a notification area.
  trayMenu_ = new QMenu(QStringLiteral("系统"), this);
  trayMenu_->setObjectName(QStringLiteral("系统"));
  QAction* exitAction = trayMenu_->addAction(QStringLiteral("退出（&Q）"));
  connect(exitAction, &QAction::triggered, this, &ServiceWindow::exitClicked);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(serviceskin::trayIcon(), this);
    tray_->setToolTip(QStringLiteral("客户端"));
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::Trigger) {
        showNormal();
        raise();
        activateWindow();
      } else if (r == QSystemTrayIcon::DoubleClick) {
        showMaximized();
        raise();
      }
    });
    tray_->show();
  }
  // 6. The grid's headers and the date box: tomorrow.
  date_->setDate(qdate(app_.clock().now().date().addDays(1)));
  // 7. The time window.
  workhoursChanged();
  // The time lock: while order entry is not allowed, the grid takes no
  // typing (its menu, and so saving, is refused already).
  lockTimer_ = new QTimer(this);
  lockTimer_->setObjectName(QStringLiteral("时钟_限时"));
  lockTimer_->setInterval(1000);
  // The lock changes the grid: never in the middle of the user's action.
  connect(lockTimer_, &QTimer::timeout, this, [this] {
    ActionGate::whenIdle(
        this, [this] { checkTimeLock(); }, &kLockKey);
  });
  lockTimer_->start();
  checkTimeLock();

  entry_->setProgress(
      [this](int percent, const std::string& caption) { showProgress(percent, caption); });
  entry_->setStaffShown([this] { name_->setText(qs(entry_->staffName())); });
  // Room for the grid's columns, "乳品名称" being 600 wide.
  resize(1080, 620);
  applyLayout();
  // Message boxes belong over this window while it is open (the main
  // window is minimised).
  if (auto* prompts = dynamic_cast<QtPrompts*>(&app_.prompts())) prompts->setWindow(this);
}

ServiceWindow::~ServiceWindow() {
  if (auto* prompts = dynamic_cast<QtPrompts*>(&app_.prompts())) {
    if (prompts->window() == this || !prompts->window()) prompts->setWindow(mainWindow_);
  }
}

void ServiceWindow::setViaRelay(std::function<bool()> viaRelay) {
  entry_->setViaRelay(std::move(viaRelay));
}

QLabel* ServiceWindow::skinArea(const QString& name) const {
  for (int i = 0; i < 9; ++i)
    if (name == QString::fromUtf8(kAreaNames[i])) return areas_[i];
  return nullptr;
}

void ServiceWindow::buildSkin() {
  const std::string folder = app_.stationFolder();
  for (int i = 0; i < 9; ++i) {
    auto* area = new QLabel(this);
    area->setObjectName(QString::fromUtf8(kAreaNames[i]));
    area->setScaledContents(true);
    areas_[i] = area;
  }
  // Design sizes, kept by an area whose picture is missing.
  areas_[1]->resize(kDesignSide, 100);
  areas_[3]->resize(kDesignSide, 100);
  areas_[2]->resize(100, kDesignTop);
  areas_[4]->resize(100, kDesignBottom);
  for (int n : {5, 6}) areas_[n]->resize(kDesignCorner, kDesignTop);
  for (int n : {7, 8}) areas_[n]->resize(kDesignCorner, kDesignBottom);
  // In the order 5, 6, 7, 8, 1, 2, 3, 4.
  for (int n : {5, 6, 7, 8, 1, 2, 3, 4}) {
    pieces_[static_cast<std::size_t>(n)] = serviceskin::loadPiece(folder, n);
    const QPixmap& piece = pieces_[static_cast<std::size_t>(n)];
    if (piece.isNull()) continue;
    areas_[n]->setPixmap(piece);
    areas_[n]->resize(piece.size());
  }
  QLabel* middle = areas_[0];
  QPalette pal = middle->palette();
  pal.setColor(QPalette::Window, palette().color(QPalette::Base));
  middle->setPalette(pal);
  middle->setAutoFillBackground(true);
  buildOrderTab(middle);

  // The caption bar: the drag area, the labels and the three buttons.
  areas_[2]->installEventFilter(this);
  role_->raise();
  timeWindow_ = new QLabel(this);
  timeWindow_->setObjectName(QStringLiteral("透明标签_锁定时间"));
  for (QLabel* l : {role_, timeWindow_}) {
    QPalette lp = l->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(lp);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  b2b_ = new QLabel(QStringLiteral("B2B商城订单："), this);
  b2b_->setObjectName(QStringLiteral("透明标签_B2B商城"));
  QPalette bp = b2b_->palette();
  bp.setColor(QPalette::WindowText, ordercolours::b2bCaption());
  b2b_->setPalette(bp);
  auto button = [this](const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(p);
    return b;
  };
  minimise_ = button(QStringLiteral("最小化按钮"), QStringLiteral("－"), QStringLiteral("缩小"));
  skin_ = button(QStringLiteral("皮肤"), QStringLiteral("◐"), QStringLiteral("皮肤"));
  close_ = button(QStringLiteral("关闭按钮"), QStringLiteral("✕"), QStringLiteral("关闭"));
  connect(minimise_, &QToolButton::clicked, this, [this] { showMinimized(); });
  connect(close_, &QToolButton::clicked, this, &ServiceWindow::closeClicked);
  grip_ = new QSizeGrip(this);
  grip_->setObjectName(QStringLiteral("调整窗口"));
  grip_->resize(16, 16);
}

void ServiceWindow::buildOrderTab(QWidget* middle) {
  auto* layout = new QVBoxLayout(middle);
  layout->setContentsMargins(6, 6, 6, 6);
  tabs_ = new QTabWidget(middle);
  tabs_->setObjectName(QStringLiteral("高级选择夹_送奶业务"));
  layout->addWidget(tabs_);
  auto* page = new QWidget(tabs_);
  tabs_->addTab(page, QStringLiteral("订奶业务"));

  auto* body = new QVBoxLayout(page);
  auto* tools = new QHBoxLayout;
  tools->addWidget(new QLabel(QStringLiteral("配送员："), page));
  staffBox_ = new QLineEdit(page);
  staffBox_->setObjectName(QStringLiteral("编辑框_订单"));
  staffBox_->setPlaceholderText(QStringLiteral("右键选择或输入编号回车"));
  staffBox_->setContextMenuPolicy(Qt::PreventContextMenu);
  staffBox_->setMaximumWidth(180);
  staffBox_->installEventFilter(this);
  connect(staffBox_, &QLineEdit::returnPressed, this, &ServiceWindow::staffEntered);
  tools->addWidget(staffBox_);
  name_ = new QLabel(page);
  name_->setObjectName(QStringLiteral("透明标签_姓名"));
  name_->setMinimumWidth(80);
  tools->addWidget(name_);
  tools->addSpacing(16);
  tools->addWidget(new QLabel(QStringLiteral("订单日期："), page));
  date_ = pageparts::dateBox(QStringLiteral("日期框_订单"), page, 0);
  // The box finishes editing on Enter, on the calendar's click and whenever
  // it loses the focus, also to the very question its new date asks; the
  // date is taken up after the action that changed it, once.
  auto chosen = [this] {
    ActionGate::whenIdle(
        this, [this] { dateChosen(); }, &kDateKey);
  };
  connect(date_, &QDateEdit::editingFinished, this, chosen);
  connect(date_->calendarWidget(), &QCalendarWidget::clicked, this, chosen);
  tools->addWidget(date_);
  tools->addStretch();
  progress_ = new ProgressCanvas(page);
  progress_->setObjectName(QStringLiteral("画板1"));
  progress_->setFixedSize(220, 18);
  progress_->hide();
  tools->addWidget(progress_);
  body->addLayout(tools);

  grid_ = new GridView(entry_->grid(), QStringLiteral("高级表格_订奶"),
                       QStringLiteral("右键选择配送员后，订单在这里列出"), page);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  grid_->setEditTriggers(kTyping);
  body->addWidget(grid_, 1);

  fileMenu_ = new QMenu(QStringLiteral("文件"), this);
  fileMenu_->setObjectName(QStringLiteral("文件"));
  connect(fileMenu_->addAction(QStringLiteral("增加")), &QAction::triggered, this,
          [this] { entry_->addRow(); });
  connect(fileMenu_->addAction(QStringLiteral("删除（&D）")), &QAction::triggered, this,
          [this] { entry_->deleteRow(); });
  fileMenu_->addSeparator();
  connect(fileMenu_->addAction(QStringLiteral("保存（&S）")), &QAction::triggered, this,
          [this] { entry_->save(staffBox_->text().toStdString()); });
  fileMenu_->addSeparator();
  connect(fileMenu_->addAction(QStringLiteral("撤销续单（本配送员）")), &QAction::triggered, this,
          [this] { entry_->undoRenewal(false, orderDate()); });
  connect(fileMenu_->addAction(QStringLiteral("撤销续单（全部配送员）")), &QAction::triggered, this,
          [this] { entry_->undoRenewal(true, orderDate()); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (gridMenuRequested()) fileMenu_->popup(grid_->viewport()->mapToGlobal(pos));
  });
  connect(grid_, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { cellClicked(index.row() + 1, index.column()); });
  // A cell the user changed: saving is still to be done.
  connect(grid_->itemDelegate(), &QAbstractItemDelegate::commitData, this,
          [this] { app_.prompts().balloon(kSaveHint); });
  auto* codes = new ProductCodeDelegate(
      [this](const QString& typed) {
        const std::string text = typed.toStdString();
        ActionGate::whenIdle(this, [this, text] {
          if (entry_->typeProduct(text) == OrderEntry::Picked::Set)
            app_.prompts().balloon(kSaveHint);
        });
      },
      grid_);
  grid_->setItemDelegateForColumn(OrderEntry::kProduct, codes);

  // Ctrl+S saves as "保存（&S）" does, a cell being typed into included.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  save->setObjectName(QStringLiteral("保存快捷键"));
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, &ServiceWindow::saveByKey);
}

void ServiceWindow::saveByKey() {
  // An open editor hands its text over as it loses the focus; what it
  // started (a typed product) runs first, then the save.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != grid_ && grid_->isAncestorOf(focus)) grid_->setFocus();
  ActionGate::whenIdle(
      this,
      [this] {
        if (entry_->menuAllowed()) entry_->save(staffBox_->text().toStdString());
      },
      &kSaveKey);
}

LocalDateTime ServiceWindow::orderDate() const {
  const QDate d = date_->date();
  return LocalDateTime{d.year(), d.month(), d.day()};
}

// ---- what the user does ------------------------------------------------------

void ServiceWindow::pickStaff() {
  const BaseDataPick pick =
      BaseDataWindow::pick(app_, this, BaseDataKind::Staff, "服务窗口.编辑框_订单");
  if (!pick.picked || pick.row.empty()) return;
  const QString before = staffBox_->text();
  staffBox_->setText(qs(pick.row[0]));
  const OrderEntry::Opened opened =
      entry_->openStaff(pick.row[0], orderDate(), OrderEntry::Source::Picker, pick.row);
  if (opened == OrderEntry::Opened::Kept) staffBox_->setText(before);
  name_->setText(qs(entry_->staffName()));
}

void ServiceWindow::staffEntered() {
  const std::string typed = staffBox_->text().trimmed().toStdString();
  if (typed.empty()) return;
  const OrderEntry::Opened opened =
      entry_->openStaff(typed, orderDate(), OrderEntry::Source::Enter);
  if (opened == OrderEntry::Opened::Kept) staffBox_->setText(qs(entry_->staff()));
  name_->setText(qs(entry_->staffName()));
}

void ServiceWindow::dateChosen() {
  const std::optional<LocalDateTime> loaded = entry_->day();
  if (entry_->staff().empty() || !loaded || *loaded == orderDate()) return;
  const OrderEntry::Opened opened =
      entry_->openStaff(entry_->staff(), orderDate(), OrderEntry::Source::DateChange);
  if (opened == OrderEntry::Opened::Kept || opened == OrderEntry::Opened::Refused) {
    // The grid still holds the day it was loaded for: the box says so.
    const QSignalBlocker block(date_);
    if (entry_->day()) date_->setDate(qdate(*entry_->day()));
  }
}

bool ServiceWindow::gridMenuRequested() { return entry_->menuAllowed(); }

void ServiceWindow::cellClicked(int row, int column) {
  if (column != OrderEntry::kProduct || row < 1) return;
  entry_->grid().setCurrent(row, column);
  const BaseDataPick pick =
      BaseDataWindow::pick(app_, this, BaseDataKind::Products, "服务窗口.高级表格_订奶");
  if (pick.picked) entry_->pickProduct(pick.row);
}

void ServiceWindow::workhoursChanged() { showTimeLock(!app_.session().orderEntryAllowed); }

void ServiceWindow::checkTimeLock() {
  const bool lock = !app_.session().orderEntryAllowed;
  if (lock != locked_) showTimeLock(lock);
}

void ServiceWindow::showTimeLock(bool lock) {
  // Order entry may be allowed again in an open window (the company page
  // moved the time window so that the clock is inside it): the lock lifts
  // as it came.
  locked_ = lock;
  QString text = qs(OrderTimeWindow(app_.session()).entryWindowText());
  if (lock) text += QStringLiteral("（已锁定）");
  timeWindow_->setText(text);
  timeWindow_->adjustSize();
  grid_->setEditTriggers(lock ? QAbstractItemView::NoEditTriggers : kTyping);
}

void ServiceWindow::showProgress(int percent, const std::string& caption) {
  if (percent < 0) {
    progress_->hide();
    return;
  }
  progress_->show();
  drawProgress(*progress_, 100, percent, ordercolours::kLoadingBar, qs(caption), true);
}

void ServiceWindow::restoreMainWindow() {
  if (!mainWindow_) return;
  mainWindow_->showNormal();
  if (QScreen* screen = mainWindow_->screen()) {
    QRect frame = mainWindow_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    mainWindow_->move(frame.topLeft());
  }
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

void ServiceWindow::closeClicked() { close(); }

void ServiceWindow::exitClicked() {
  if (!closing_ && !entry_->mayLeave(staffBox_->text().toStdString())) return;
  // The program ends after this action; it asks nothing more of this window.
  closing_ = true;
  emit programEndRequested();
  close();
}

bool ServiceWindow::mayEnd() {
  if (closing_ || !entry_->hasUnsavedChanges()) return true;
  // The rows in question are in sight while the user decides.
  showNormal();
  raise();
  activateWindow();
  return entry_->mayLeave(staffBox_->text().toStdString());
}

// ---- the window ------------------------------------------------------------------

void ServiceWindow::applyLayout() {
  const int W = width(), H = height();
  auto w = [this](int n) { return areas_[n]->width(); };
  auto h = [this](int n) { return areas_[n]->height(); };
  auto piece = [this](int n) {
    const QPixmap& p = pieces_[static_cast<std::size_t>(n)];
    return p.isNull() ? QSize() : p.size();
  };
  auto size = [&](int n, int fallbackW, int fallbackH) {
    const QSize s = piece(n);
    return s.isValid() ? s : QSize(fallbackW, fallbackH);
  };
  // The steps in order; each reads the sizes the areas have at that moment.
  areas_[0]->setGeometry(w(1), h(2), W - w(1) - w(3), H - h(2) - h(4));
  const QSize s5 = size(5, w(5), h(5));
  areas_[5]->setGeometry(0, 0, s5.width(), s5.height());
  areas_[2]->setGeometry(w(5), 0, W - w(5) - w(6), size(2, w(2), h(2)).height());
  const QSize s6 = size(6, w(6), h(6));
  areas_[6]->setGeometry(W - w(6), 0, s6.width(), s6.height());
  areas_[1]->setGeometry(0, h(5) - 1, size(1, w(1), h(1)).width(), H - h(5) - h(7) + 1);
  areas_[3]->setGeometry(W - w(3), h(6) - 1, size(3, w(3), h(3)).width(), H - h(6) - h(8) + 1);
  const QSize s7 = size(7, w(7), h(7));
  areas_[7]->setGeometry(0, H - h(7), s7.width(), s7.height());
  areas_[4]->setGeometry(w(7), H - h(4), W - w(7) - w(8), size(4, w(4), h(4)).height());
  const QSize s8 = size(8, w(8), h(8));
  areas_[8]->setGeometry(W - w(8), H - h(8), s8.width(), s8.height());
  grip_->move(W - grip_->width(), H - grip_->height());
  minimise_->setGeometry(W - 101, 1, 27, 18);
  skin_->setGeometry(W - 74, 1, 24, 18);
  close_->setGeometry(W - 50, 1, 44, 18);

  role_->adjustSize();
  role_->move(14, (h(2) - role_->height()) / 2);
  timeWindow_->adjustSize();
  timeWindow_->move(std::max(role_->x() + role_->width() + 24, W / 2 - timeWindow_->width() / 2),
                    (h(2) - timeWindow_->height()) / 2);
  b2b_->adjustSize();
  b2b_->move(15, H - 25 + (25 - b2b_->height()) / 2 - 1);
  for (QWidget* top :
       {static_cast<QWidget*>(role_), static_cast<QWidget*>(timeWindow_),
        static_cast<QWidget*>(b2b_), static_cast<QWidget*>(minimise_), static_cast<QWidget*>(skin_),
        static_cast<QWidget*>(close_), static_cast<QWidget*>(grip_)})
    top->raise();
  applyWindowMask();
}

void ServiceWindow::applyWindowMask() {
  // The skin's red is see-through: the window's shape leaves out the red
  // pixels of the four corner pictures (a shape works without a compositor).
  QRegion shape(rect());
  for (int n : {5, 6, 7, 8}) {
    const QPixmap& p = pieces_[static_cast<std::size_t>(n)];
    if (p.isNull()) continue;
    const QRegion opaque(p.mask());
    QRegion transparent = QRegion(p.rect()).subtracted(opaque);
    transparent.translate(areas_[n]->pos());
    shape = shape.subtracted(transparent);
  }
  setMask(shape);
}

void ServiceWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyLayout();
}

void ServiceWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Minimised, the window is reachable through its tray icon only; without
  // a notification area it stays an ordinary minimised window.
  if (tray_ && (windowState() & Qt::WindowMinimized))
    QTimer::singleShot(0, this, [this] {
      if (windowState() & Qt::WindowMinimized) hide();
    });
}

void ServiceWindow::closeEvent(QCloseEvent* event) {
  if (!closing_ && !entry_->mayLeave(staffBox_->text().toStdString())) {
    event->ignore();
    return;
  }
  closing_ = true;
  lockTimer_->stop();
  if (tray_) tray_->hide();
  restoreMainWindow();
  event->accept();
}

bool ServiceWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == staffBox_) {
    if (event->type() == QEvent::FocusIn) app_.prompts().balloon(kStaffHint);
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      pickStaff();
      return true;
    }
  } else if (watched == grid_) {
    if (event->type() == QEvent::FocusIn) app_.prompts().balloon(kGridHint);
    if (event->type() == QEvent::KeyPress) {  // keys typed into an open editor go to the editor
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Down && entry_->keyDown()) return true;
      if (key == Qt::Key_Up) entry_->keyUp();
      // Delete takes the current row away, as "删除（&D）" does, asking first.
      if (key == Qt::Key_Delete) {
        if (entry_->menuAllowed()) entry_->deleteRow(true);
        return true;
      }
    }
  } else if (watched == areas_[2] && event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The caption bar moves the frameless window.
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
