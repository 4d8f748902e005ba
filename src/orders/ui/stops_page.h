// Page 4: the stops of deliveries, today's in "停送今天高级表格" and the
// history in "停送历史高级表格", with "添加", "删除" and "返回" (back to the
// company page).
#pragma once

#include "data/text_grid.h"
#include "station/ui/station_page.h"

class GridView;
class QPushButton;

class StopsPage : public StationPage {
  Q_OBJECT

 public:
  explicit StopsPage(QWidget* parent = nullptr);

  TextGrid& todayGrid() { return today_; }
  TextGrid& historyGrid() { return history_; }
  GridView* todayView() const { return todayView_; }
  GridView* historyView() const { return historyView_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* backButton() const { return back_; }

 private:
  TextGrid today_;
  TextGrid history_;
  GridView* todayView_;
  GridView* historyView_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* back_;
};
