// Page 1, "商城订单": the mall's orders in the grid "订单管理高级表格", and
// the button "统计" that shows the statistics page.
#pragma once

#include "data/text_grid.h"
#include "station/ui/station_page.h"

class GridView;
class QPushButton;

class MallOrdersPage : public StationPage {
  Q_OBJECT

 public:
  explicit MallOrdersPage(QWidget* parent = nullptr);

  TextGrid& ordersGrid() { return orders_; }
  GridView* ordersView() const { return ordersView_; }
  QPushButton* statisticsButton() const { return statistics_; }

 private:
  TextGrid orders_;
  GridView* ordersView_;
  QPushButton* statistics_;
};
