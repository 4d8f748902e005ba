// The service window "澜汐电子": a frameless window drawn from the eight
// skin pictures, in which ordinary orders are entered. Its one tab "订奶业务"
// (tab control "高级选择夹_送奶业务") holds the staff box "编辑框_订单", the
// name label "透明标签_姓名", the date box "日期框_订单", the progress canvas
// "画板1" and the grid "高级表格_订奶" with its pop-up menu "文件"; the
// caption bar has the role label "透明标签1", the time-window label
// "透明标签_锁定时间" and the buttons "最小化按钮", "皮肤" and "关闭按钮"; a
// tray icon with the menu "系统" ("退出（&Q）") stands for it while it is
// minimised. The order logic is OrderEntry's; this window renders it and
// forwards the user's actions.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "orders/order_entry.h"

class AppContext;
class GridView;
class ProgressCanvas;
class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QSizeGrip;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;

class ServiceWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kStaffHint = "<font>鼠标右键单击此处选择配送员</font>";
  static constexpr const char* kGridHint = "<font>鼠标右键单击此处弹出菜单</font>";
  static constexpr const char* kSaveHint = "增加和修改过的数据均需点击保存！";

  // `mainWindow` is restored when this window closes.
  ServiceWindow(AppContext& app, QWidget* mainWindow, QWidget* parent = nullptr);
  ~ServiceWindow() override;

  OrderEntry& entry() { return *entry_; }
  QLineEdit* staffBox() const { return staffBox_; }
  QLabel* nameLabel() const { return name_; }
  QDateEdit* dateBox() const { return date_; }
  GridView* gridView() const { return grid_; }
  ProgressCanvas* progressCanvas() const { return progress_; }
  QLabel* timeWindowLabel() const { return timeWindow_; }
  QLabel* roleLabel() const { return role_; }
  QLabel* b2bLabel() const { return b2b_; }
  QMenu* fileMenu() const { return fileMenu_; }
  QMenu* trayMenu() const { return trayMenu_; }
  QSystemTrayIcon* trayIcon() const { return tray_; }
  QToolButton* minimiseButton() const { return minimise_; }
  QToolButton* skinButton() const { return skin_; }
  QToolButton* closeButton() const { return close_; }
  // Skin area by name ("左上", "上", ..., "中间").
  QLabel* skinArea(const QString& name) const;

  // The date of the date box (midnight).
  LocalDateTime orderDate() const;
  // Whether "读取数据网页中转" is ticked on the tools page.
  void setViaRelay(std::function<bool()> viaRelay);

  // The program is about to end (the main window closes): unsaved rows ask
  // to be saved, given up or kept; false keeps the program open. Asks
  // nothing after "退出（&Q）" was agreed.
  bool mayEnd();

 public slots:
  // The station's `workhours` changed (the company page): the time-window
  // label shows the new window, and the lock follows whether order entry
  // is allowed now.
  void workhoursChanged();

 signals:
  // "退出（&Q）" after the user agreed: the program is to end.
  void programEndRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- what the user does, as the window's events call it ----------------
  // Right click on the staff box: the staff picker.
  void pickStaff();
  // Enter in the staff box.
  void staffEntered();
  // The date box got a new date (run after the action that changed it).
  void dateChosen();
  // Right click on the grid: the menu "文件" when order entry is allowed.
  // Returns whether the menu may open (the menu itself is shown by the
  // event, at the pointer).
  bool gridMenuRequested();
  // A click on a cell: a click in "乳品编号" picks a product.
  void cellClicked(int row, int column);
  // The close button, "退出（&Q）".
  void closeClicked();
  void exitClicked();
  // Ctrl+S: "保存（&S）" when order entry is allowed.
  void saveByKey();

  void buildSkin();
  void buildOrderTab(QWidget* middle);
  void applyLayout();
  void applyWindowMask();
  void showProgress(int percent, const std::string& caption);
  // The lock follows Session::orderEntryAllowed: checked by a timer, and
  // shown again (label and grid) when the time window changes.
  void checkTimeLock();
  void showTimeLock(bool lock);
  void restoreMainWindow();

  AppContext& app_;
  QPointer<QWidget> mainWindow_;
  std::unique_ptr<OrderEntry> entry_;
  std::array<QPixmap, 9> pieces_;  // Skin-1..8 (index 0 unused)
  QLabel* areas_[9] = {};  // 左, 上, 右, 下, 左上, 右上, 左下, 右下 by piece, 中间 at 0
  QLabel* role_ = nullptr;
  QLabel* timeWindow_ = nullptr;
  QLabel* b2b_ = nullptr;
  QToolButton* minimise_ = nullptr;
  QToolButton* skin_ = nullptr;
  QToolButton* close_ = nullptr;
  QSizeGrip* grip_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* staffBox_ = nullptr;
  QLabel* name_ = nullptr;
  QDateEdit* date_ = nullptr;
  ProgressCanvas* progress_ = nullptr;
  GridView* grid_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer* lockTimer_ = nullptr;
  bool locked_ = false;
  bool closing_ = false;  // the close was agreed (or nothing to ask)
};
