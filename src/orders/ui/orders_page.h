// Page 2, "普通订单": the station's own orders in the grid "高级表格_订奶",
// the start date box "日期框起始_订单" and the button "录入订单".
#pragma once

#include "data/text_grid.h"
#include "station/ui/station_page.h"

class AppContext;
class GridView;
class QDateEdit;
class QPushButton;
struct LocalDateTime;

class OrdersPage : public StationPage {
  Q_OBJECT

 public:
  explicit OrdersPage(QWidget* parent = nullptr);

  TextGrid& ordersGrid() { return orders_; }
  GridView* ordersView() const { return ordersView_; }
  QDateEdit* startDateBox() const { return startDate_; }
  QPushButton* entryButton() const { return entry_; }

  // The grid's pop-up menu "普通订单" with the price and cost commands
  // (order_pricing_menu.cpp).
  void installPricingMenu(AppContext& app);

  // The date of the start date box (the time of day is not kept).
  void setStartDate(const LocalDateTime& date);
  LocalDateTime startDate() const;

 private:
  TextGrid orders_;
  GridView* ordersView_;
  QDateEdit* startDate_;
  QPushButton* entry_;
};
