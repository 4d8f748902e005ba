// Page 1, "商城订单": the mall's orders in the grid "订单管理高级表格", the
// state box "订单管理全部状态组合框", the order number and staff boxes, the
// check box "筛选未保存过的订单", "查询" and "统计", a status line above the
// grid and one at its foot; the pop-up menus "B2C订单" (配送/保存),
// "停送申请" and "更新订单". The page also runs the new-order watch: its
// poller's news arrive here on the window thread, ring the order tip twice
// and, while the main window is minimised, show a tray message.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "data/text_grid.h"
#include "mall/mall_orders.h"
#include "station/ui/station_page.h"

class AppContext;
class GridView;
class NewOrderPoller;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QAudioOutput;
class QMenu;
class QAction;
class QPushButton;
class QSystemTrayIcon;

class MallOrdersPage : public StationPage {
  Q_OBJECT

 public:
  explicit MallOrdersPage(AppContext& app, QWidget* parent = nullptr);
  ~MallOrdersPage() override;

  MallOrders& orders() { return *orders_; }
  TextGrid& ordersGrid() { return orders_->grid(); }
  GridView* ordersView() const { return ordersView_; }
  QPushButton* statisticsButton() const { return statistics_; }
  QPushButton* queryButton() const { return query_; }
  QComboBox* stateBox() const { return state_; }
  QLineEdit* orderNoBox() const { return orderNo_; }
  QLineEdit* staffBox() const { return staff_; }
  QCheckBox* unsavedBox() const { return unsaved_; }
  QLabel* statusLine() const { return status_; }
  QLabel* footLine() const { return foot_; }
  QAction* deliverAction() const { return deliver_; }

  // The new-order watch: (re)starts the poller; a running one is stopped
  // first, so there is never more than one.
  void startWatch();
  void stopWatch();
  // Opens the mall sign-in window (offered when the session has run out).
  void setSignInOpener(std::function<void()> open) { openSignIn_ = std::move(open); }
  // What rings at a new order (default: "mp3/order_tip.mp3" twice); tests
  // put a counter here, so they need no audio device.
  void setRinger(std::function<void()> ring) { ring_ = std::move(ring); }
  // The staff picker (default: the base-data window's staff view).
  void setStaffPicker(MallOrders::StaffPicker pick) { pickStaff_ = std::move(pick); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The poller's news, on the window thread: the tip rings at once, the
  // listing follows when no action is in progress.
  void newOrderArrived();
  void sessionExpired();
  // "查询" and the right mouse button on the grid (the menu it offers is
  // open within that action).
  void runQuery();
  void gridRightClicked(const QPoint& globalPos);

  void showState();
  void readControls();
  void ringOrderTip();

  AppContext& app_;
  std::unique_ptr<MallOrders> orders_;
  std::unique_ptr<NewOrderPoller> poller_;
  GridView* ordersView_;
  QPushButton* statistics_;
  QPushButton* query_;
  QComboBox* state_;
  QLineEdit* orderNo_;
  QLineEdit* staff_;
  QCheckBox* unsaved_;
  QLabel* status_;
  QLabel* foot_;
  QMenu* ordersMenu_;
  QMenu* stopMenu_;
  QMenu* updateMenu_;
  QAction* deliver_;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* audio_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::function<void()> openSignIn_;
  std::function<void()> ring_;
  MallOrders::StaffPicker pickStaff_;
};
