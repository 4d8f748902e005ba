// Page 8, "商城订单统计": the statistics of the mall orders in the grid
// "统计高级表格", with the staff box "B2C订单统计员工编辑框", the start day
// "起始日期框", the end day "结束日期框" and its check box "结束日期选择框",
// the buttons "本地统计", "快速统计" and "在线统计", and the pop-up menu
// "统计" of the grid.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "data/text_grid.h"
#include "orders/mall_statistics.h"
#include "station/report.h"
#include "station/ui/station_page.h"

class AppContext;
class DeliveryListWindow;
class GridView;
class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class ReportOutput;

class MallStatisticsPage : public StationPage {
  Q_OBJECT

 public:
  explicit MallStatisticsPage(AppContext& app, QWidget* parent = nullptr);
  ~MallStatisticsPage() override;

  MallStatistics& statistics() { return *stats_; }
  TextGrid& statisticsGrid() { return stats_->grid(); }
  GridView* statisticsView() const { return statisticsView_; }
  QLineEdit* staffBox() const { return staff_; }
  QDateEdit* startBox() const { return start_; }
  QDateEdit* endBox() const { return end_; }
  QCheckBox* endTickBox() const { return endTicked_; }
  QLabel* settlementLabel() const { return settlement_; }
  QMenu* menu() const { return menu_; }
  QAction* action(const QString& text) const;

  // The three statistics, as their buttons run them.
  void runLocal();
  void runQuick();
  void runOnline();
  // "配送单": the delivery list of the start day for the staff box (the
  // whole station when it is empty), in a window of its own; a second click
  // brings that window up again with the page's day and staff.
  void openDeliveryList();
  DeliveryListWindow* deliveryListWindow() const;
  // The grid as a report, under the heading of the statistic that filled it
  // (before the first, of the boxes as they stand).
  Report report() const;
  ReportOutput* reportOutput() const { return output_; }

 signals:
  // A settlement for the main window's status line, shown in red; an empty
  // line when the settlement shown is no longer true (its prices changed).
  void settled(const QString& line);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readControls();
  // After the grid's prices or quantities changed: a settlement that went
  // with them leaves the page and the status line.
  void settlementMayBeGone();
  ReportHeading headingNow() const;
  // After a statistic: its heading (taken with the boxes before it ran),
  // when it filled the grid.
  void filled(bool ok, const ReportHeading& heading);

  AppContext& app_;
  std::unique_ptr<MallStatistics> stats_;
  GridView* statisticsView_;
  QLineEdit* staff_;
  QDateEdit* start_;
  QDateEdit* end_;
  QCheckBox* endTicked_;
  QLabel* settlement_;
  QMenu* menu_;
  QPointer<DeliveryListWindow> deliveryList_;
  ReportOutput* output_;
  ReportHeading heading_;
};
