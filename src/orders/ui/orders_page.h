// Page 2, "普通订单": the totals of the station's ordinary orders in the grid
// "高级表格_订奶" ("产品编号", "产品名称", "单位", "数量"), chosen with the
// check box "员工编号：" (选择框2) and the staff box "编辑框1", the start date
// "日期框起始_订单" (its check box 选择框3 is not read) and the end date
// "日期框结束_订单" with its check box "结束日期：" (选择框1); the buttons
// "订单查询" (按钮1) and "录入订单" (按钮3), which opens the service window,
// the progress canvas "画板2", and "压力测试" where the deployment offers it.
#pragma once

#include <QPointer>
#include <functional>

#include "data/text_grid.h"
#include "station/report.h"
#include "station/ui/station_page.h"

class AppContext;
class GridView;
class ProgressCanvas;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class ReportOutput;
class ServiceWindow;
struct LocalDateTime;

class OrdersPage : public StationPage {
  Q_OBJECT

 public:
  explicit OrdersPage(AppContext& app, QWidget* parent = nullptr);
  ~OrdersPage() override;

  TextGrid& ordersGrid() { return orders_; }
  GridView* ordersView() const { return ordersView_; }
  QDateEdit* startDateBox() const { return startDate_; }
  QDateEdit* endDateBox() const { return endDate_; }
  QCheckBox* staffCheck() const { return staffCheck_; }
  QCheckBox* startCheck() const { return startCheck_; }
  QCheckBox* endCheck() const { return endCheck_; }
  QLineEdit* staffBox() const { return staffBox_; }
  QPushButton* queryButton() const { return query_; }
  QPushButton* entryButton() const { return entry_; }
  QPushButton* testOrdersButton() const { return testOrders_; }
  // "停送管理": the stops page.
  QPushButton* stopsButton() const { return stops_; }
  // "交接单": the handout sheets of the start day.
  QPushButton* handoutButton() const { return handout_; }
  // Preview, printing and export of the grid and the handout sheets.
  ReportOutput* reportOutput() const { return output_; }
  ProgressCanvas* progressCanvas() const { return progress_; }
  QLabel* noteLabel() const { return note_; }
  // The open service window, or null.
  ServiceWindow* serviceWindow() const;
  // The grid's pop-up menu "普通订单": prices, cost and gross profit.
  QMenu* pricingMenu() const { return pricingMenu_; }

  // The date of the start date box (the time of day is not kept).
  void setStartDate(const LocalDateTime& date);
  LocalDateTime startDate() const;
  // "读取数据网页中转" of the tools page, read when a renewal runs.
  void setViaRelay(std::function<bool()> viaRelay) { viaRelay_ = std::move(viaRelay); }

  // The page is shown: headers, and "录入订单" enabled by role.
  void pageShown() override;
  // Unsaved rows of an open service window ask to be saved, given up or
  // kept before the program ends.
  bool mayEndProgram() override;
  // "订单查询" (also Enter in the staff box).
  void queryTotals();
  // "录入订单": the service window, or the refusal; a second click raises
  // the window that is open.
  void openOrderEntry();
  // "结束日期：" clicked: the end date becomes the last day of the start
  // date's month.
  void endCheckClicked();
  // "压力测试".
  void runTestOrders();
  // The grid as a report, under the heading of the query that filled it
  // (before the first query, of the boxes as they stand).
  Report report() const;
  // "交接单": one sheet per delivery staff member for the start day (only
  // the staff member in the box when "员工编号：" is ticked), in the preview.
  // False when nothing could be made (said).
  bool openHandoutSheets();

 public slots:
  // The station's `workhours` changed: the open service window follows.
  void workhoursChanged();

 signals:
  // "退出（&Q）" of the service window: the program is to end.
  void programEndRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void progress(int percent, const QString& caption, unsigned long colour);
  ReportHeading headingNow() const;
  // Builds "普通订单" (order_pricing_menu.cpp).
  void installPricingMenu();

  AppContext& app_;
  TextGrid orders_;
  GridView* ordersView_;
  QCheckBox* staffCheck_;
  QLineEdit* staffBox_;
  QCheckBox* startCheck_;
  QDateEdit* startDate_;
  QCheckBox* endCheck_;
  QDateEdit* endDate_;
  QPushButton* query_;
  QPushButton* entry_;
  QPushButton* testOrders_;
  QPushButton* stops_;
  QPushButton* handout_;
  ReportOutput* output_;
  ReportHeading heading_;
  ProgressCanvas* progress_;
  QLabel* note_;
  QMenu* pricingMenu_ = nullptr;
  QPointer<ServiceWindow> service_;
  std::function<bool()> viaRelay_;
};
