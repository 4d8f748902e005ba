/*
 * Wraps a MallOrders controller in the order page: the constructor builds the filter controls, the
 * grid view over the controller's grid and three pop-up menus, and wires each of them to one
 * controller call. Each action copies the controls into the controller with readControls, calls
 * the controller, then repaints the labels, the deliver entry and the grid from it with showState.
 * A NewOrderPoller, made on the first startWatch (which the controller reaches through its hooks),
 * posts its news to the window thread. There the tip and tray message happen at once, while the
 * listing refresh and the sign-in question go through ActionGate::whenIdle and wait for the
 * running action.
 */
#include "mall/ui/mall_orders_page.h"

#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "data/prompts.h"
#include "data/ui/text_grid_model.h"
#include "mall/new_order_poller.h"
#include "station/action_gate.h"
#include "station/app_context.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"
#include "station/ui/theme.h"

namespace {

// Balloon texts that eventFilter shows when the staff box or the grid gains focus.
constexpr const char* kBalloonStaff = "<font>鼠标右键单击此处选择配送员</font>";
constexpr const char* kBalloonGrid = "<font>鼠标右键单击此处弹出菜单</font>";

// The rows of the "暂停配送" listing, filled by whether their stop dates are
// known: the marks come from the page's controller.
class RowMarkDelegate : public QStyledItemDelegate {
 public:
  // Holds a reference to the controller, which it asks for each painted row's mark.
  RowMarkDelegate(MallOrders& orders, QObject* parent)
      : QStyledItemDelegate(parent), orders_(orders) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The controller numbers rows one higher than the model: the view's row 0 asks rowMark(1), and
    // its row 4 asks rowMark(5).
    switch (orders_.rowMark(index.row() + 1)) {
      case MallOrders::RowMark::StopWithoutDates:
        option->backgroundBrush = theme::colour(theme::Colour::StopWithoutDates);
        break;
      case MallOrders::RowMark::StopWithDates:
        option->backgroundBrush = theme::colour(theme::Colour::StopWithDates);
        break;
      // Unmarked rows keep the default style's background.
      case MallOrders::RowMark::None:
        break;
    }
  }

 private:
  MallOrders& orders_;
};

}  // namespace

MallOrdersPage::MallOrdersPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kMallOrders, QStringLiteral("商城订单"), parent), app_(app) {
  // The hooks are filled before the controller is made, so the controller can start the new-order
  // watch through the page when it decides to.
  MallHooks hooks;
  hooks.startNewOrderPoller = [this] { startWatch(); };
  orders_ = std::make_unique<MallOrders>(app_, hooks);

  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("商城订单"),
      QStringLiteral("顾客在商城下的订单：分配配送员、处理停送申请，并按配送员统计。"));
  state_ = new QComboBox(this);
  state_->setObjectName(QStringLiteral("订单管理全部状态组合框"));
  // The combo index is passed to setStateIndex as it stands, so the entries must keep the
  // controller's order.
  for (const std::string& e : MallOrders::stateEntries()) state_->addItem(qs(e));
  orderNo_ = new QLineEdit(this);
  orderNo_->setObjectName(QStringLiteral("订单管理编辑框"));
  orderNo_->setPlaceholderText(QStringLiteral("订单号"));
  staff_ = new QLineEdit(this);
  staff_->setObjectName(QStringLiteral("订单配送员ID编辑框"));
  staff_->setPlaceholderText(QStringLiteral("配送员ID"));
  // Suppresses the line edit's standard menu; a right press on this box is handled in eventFilter,
  // which opens the staff picker.
  staff_->setContextMenuPolicy(Qt::PreventContextMenu);
  unsaved_ = new QCheckBox(QStringLiteral("筛选未保存过的订单"), this);
  unsaved_->setObjectName(QStringLiteral("筛选未保存过的订单"));
  query_ = pageparts::namedButton(QStringLiteral("查询"), this);
  query_->setObjectName(QStringLiteral("订单查询按钮"));
  query_->setProperty("role", "primary");
  statistics_ = pageparts::namedButton(QStringLiteral("统计"), this);
  statistics_->setObjectName(QStringLiteral("商城跳转统计按钮"));
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addWidget(state_);
  actions->addWidget(orderNo_);
  actions->addWidget(staff_);
  actions->addWidget(unsaved_);
  actions->addStretch();
  actions->addWidget(query_);
  actions->addWidget(statistics_);
  body->addLayout(actions);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("订单管理状态栏"));
  status_->setProperty("role", "statusLine");
  body->addWidget(status_);
  ordersView_ = new GridView(orders_->grid(), QStringLiteral("订单管理高级表格"),
                             QStringLiteral("商城订单将在这里列出：选择状态后点击“查询”"), this);
  // The delegate is parented to the view, so the view deletes it.
  ordersView_->setItemDelegate(new RowMarkDelegate(*orders_, ordersView_));
  // Makes the view emit customContextMenuRequested, which reaches gridRightClicked below.
  ordersView_->setContextMenuPolicy(Qt::CustomContextMenu);
  body->addWidget(ordersView_, 1);
  foot_ = new QLabel(this);
  foot_->setObjectName(QStringLiteral("订单管理底部状态栏"));
  foot_->setProperty("role", "count");
  body->addWidget(foot_);

  // The menus are built once and reused on every right click; showState sets the deliver entry's
  // caption and visibility from the controller.
  ordersMenu_ = new QMenu(QStringLiteral("B2C订单"), this);
  deliver_ = ordersMenu_->addAction(QStringLiteral("配送"));
  deliver_->setObjectName(QStringLiteral("配送"));
  stopMenu_ = new QMenu(QStringLiteral("停送申请"), this);
  QAction* approve = stopMenu_->addAction(QStringLiteral("同意申请"));
  QAction* refuse = stopMenu_->addAction(QStringLiteral("拒绝申请"));
  updateMenu_ = new QMenu(QStringLiteral("更新订单"), this);
  QAction* update = updateMenu_->addAction(QStringLiteral("更新"));

  connect(query_, &QPushButton::clicked, this, &MallOrdersPage::runQuery);
  // A scanner types the order number and ends it with Enter: that runs the
  // query, as does Enter after a typed staff id.
  connect(orderNo_, &QLineEdit::returnPressed, this, &MallOrdersPage::runQuery);
  connect(staff_, &QLineEdit::returnPressed, this, &MallOrdersPage::runQuery);
  connect(statistics_, &QPushButton::clicked, this,
          [this] { emit showTabRequested(tab::kMallStatistics); });
  // Reads the controls first so the save sees the filters and staff id as currently typed.
  connect(deliver_, &QAction::triggered, this, [this] {
    readControls();
    orders_->save();
    showState();
  });
  // Answering a stop request and fetching stop dates use the controller's current state without
  // rereading the controls.
  connect(approve, &QAction::triggered, this, [this] {
    orders_->answerStop(true);
    showState();
  });
  connect(refuse, &QAction::triggered, this, [this] {
    orders_->answerStop(false);
    showState();
  });
  connect(update, &QAction::triggered, this, [this] {
    orders_->fetchStopDates();
    showState();
  });
  connect(ordersView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    gridRightClicked(ordersView_->viewport()->mapToGlobal(pos));
  });
  // Left clicks in the two boxes, the right click on the staff box and focus balloons for the
  // staff box and the grid are all handled in eventFilter.
  for (QWidget* w : {static_cast<QWidget*>(orderNo_), static_cast<QWidget*>(staff_),
                     static_cast<QWidget*>(ordersView_)}) {
    w->installEventFilter(this);
  }
  // Default picker: opens the base-data window on staff; returns no value when nothing was picked,
  // otherwise the whole picked row. setStaffPicker replaces it.
  pickStaff_ = [this]() -> std::optional<std::vector<std::string>> {
    BaseDataPick p = BaseDataWindow::pick(app_, window(), BaseDataKind::Staff, "订单管理高级表格");
    if (!p.picked) return std::nullopt;
    return p.row;
  };
  ring_ = [this] { ringOrderTip(); };
  // Fills the labels and menu entry from the controller before any query has run.
  showState();
}

// Stops the poller before the controller and widgets go; work it already queued is skipped by the
// QPointer check made in startWatch.
MallOrdersPage::~MallOrdersPage() { stopWatch(); }

// Copies the four filter controls into the controller's fields; every action that depends on them
// calls this first.
void MallOrdersPage::readControls() {
  orders_->setStateIndex(state_->currentIndex());
  orders_->orderNoFilter = orderNo_->text().toStdString();
  orders_->staffFilter = staff_->text().toStdString();
  orders_->unsavedOnly = unsaved_->isChecked();
}

void MallOrdersPage::showState() {
  status_->setText(qs(orders_->statusLine()));
  // The "alert" tone is set only for a red status and cleared otherwise; unpolish and polish make
  // the style sheet re-read the changed property.
  status_->setProperty("tone", orders_->statusColour() == MallOrders::LineColour::Red
                                   ? QStringLiteral("alert")
                                   : QString());
  status_->style()->unpolish(status_);
  status_->style()->polish(status_);
  foot_->setText(qs(orders_->footLine()));
  deliver_->setText(qs(orders_->deliverCaption()));
  deliver_->setVisible(orders_->deliverVisible());
  // Repaints the grid so the delegate asks again for the row marks, which the last call may have
  // changed.
  ordersView_->viewport()->update();
}

void MallOrdersPage::runQuery() {
  readControls();
  orders_->query();
  showState();
}

// The controller decides which menu the click offers and may call pickStaff_ while doing so;
// showState runs before the menu opens so the status reflects the click.
void MallOrdersPage::gridRightClicked(const QPoint& globalPos) {
  readControls();
  const MallOrders::Menu menu = orders_->rightClick(pickStaff_);
  showState();
  // The menu belongs to the right click: it is open inside that action, so
  // the listing cannot be refreshed under it and its entry acts on the row
  // the user clicked.
  switch (menu) {
    case MallOrders::Menu::Orders:
      ordersMenu_->exec(globalPos);
      break;
    case MallOrders::Menu::StopRequests:
      stopMenu_->exec(globalPos);
      break;
    case MallOrders::Menu::UpdateOrders:
      updateMenu_->exec(globalPos);
      break;
    case MallOrders::Menu::None:
      break;
  }
}

// Handles mouse presses on the two boxes and focus on the staff box and grid; any other event goes
// to the base class.
bool MallOrdersPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && (watched == orderNo_ || watched == staff_)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* box = static_cast<QLineEdit*>(watched);
    if (mouse->button() == Qt::LeftButton) {
      // The press is not consumed, so the box still takes focus and places the cursor.
      box->clear();  // a left click empties the box
    } else if (mouse->button() == Qt::RightButton && watched == staff_) {
      BaseDataPick p =
          BaseDataWindow::pick(app_, window(), BaseDataKind::Staff, "订单配送员ID编辑框");
      // Takes field 9 of the picked row, which must have at least ten fields: a row of 12 fields
      // fills the box, a row of 9 leaves it unchanged.
      if (p.picked && p.row.size() >= 10) staff_->setText(qs(p.row[9]));
      // Consumes the right press even when nothing was picked.
      return true;
    }
  } else if (event->type() == QEvent::FocusIn) {
    if (watched == staff_) app_.prompts().balloon(kBalloonStaff);
    if (watched == ordersView_) app_.prompts().balloon(kBalloonGrid);
  }
  return StationPage::eventFilter(watched, event);
}

// ---- the new-order watch -------------------------------------------------------

void MallOrdersPage::startWatch() {
  // The poller is made only once; later calls restart the same one.
  if (!poller_) {
    // The poller's news reach the window thread at once; what they do to
    // the listing, and the question about an expired session, wait for the
    // action in progress (a save waiting on the mall, a question, the
    // picker) to end (ActionGate).
    QPointer<MallOrdersPage> self(this);
    // Queues the work on the application object, so it runs in the window thread's event loop; if
    // the page has been deleted by then, the QPointer is null and the work is dropped.
    auto post = [self](std::function<void()> work) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, work = std::move(work)] {
            if (self) work();
          },
          Qt::QueuedConnection);
    };
    // The poll period is at least one second: a deployment value of 0 or -5 gives 1 s, one of 30
    // gives 30 s.
    const auto seconds = std::chrono::seconds(std::max(1, app_.deployment().newOrderPollSeconds));
    poller_ = std::make_unique<NewOrderPoller>(
        app_, post,
        NewOrderPoller::Events{[this] { newOrderArrived(); },
                               [this] {
                                 // The address of this local static is the key passed to
                                 // ActionGate::whenIdle for every session-expiry event.
                                 static const char key = 0;
                                 ActionGate::whenIdle(
                                     this, [this] { sessionExpired(); }, &key);
                               }},
        seconds);
  }
  poller_->start();
}

void MallOrdersPage::stopWatch() {
  // Keeps the poller object, so startWatch can start it again.
  if (poller_) poller_->stop();
}

void MallOrdersPage::newOrderArrived() {
  // The tip and the tray message touch nothing an action reads: at once.
  if (ring_) ring_();
  // The tray message or taskbar alert is shown only while the main window is minimised.
  QWidget* main = window();
  if (main && main->isMinimized()) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      // The tray icon is made on the first minimised new order and kept for later ones.
      if (!tray_) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
        tray_->show();
      }
      tray_->showMessage(QStringLiteral("商城新订单"),
                         QStringLiteral("商城有新的订单，请打开“商城订单”保存或配送。"));
    } else {
      // Without a system tray, the main window is asked to draw attention instead.
      QApplication::alert(main);
    }
  }
  // The listing replaces the grid: after the running action.
  static const char key = 0;
  // Uses its own key, separate from the session-expiry key; the controls are read inside the
  // deferred work, so the refresh sees them as they are when it runs.
  ActionGate::whenIdle(
      this,
      [this] {
        readControls();
        orders_->newOrderArrived();
        showState();
      },
      &key);
}

void MallOrdersPage::sessionExpired() {
  // Opens the sign-in window only when the user confirms and an opener has been set; otherwise
  // nothing happens.
  if (app_.prompts().okCancel("商城登录已失效，新订单无法提醒。现在重新登录商城吗？") &&
      openSignIn_) {
    openSignIn_();
  }
}

void MallOrdersPage::ringOrderTip() {
  const QString file = qs(app_.stationFolder()) + "/mp3/order_tip.mp3";
  // A missing tip file makes a new order silent.
  if (!QFileInfo::exists(file)) return;
  // The player and its audio output are made on the first ring and reused.
  if (!player_) {
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
  }
  // Stopping before setting the source restarts a tip that is still playing.
  player_->stop();
  player_->setSource(QUrl::fromLocalFile(file));
  player_->setLoops(2);  // the tip sounds twice
  player_->play();
}
