// Page 8: statistics of the mall's orders in the grid "统计高级表格".
#pragma once

#include "data/text_grid.h"
#include "station/ui/station_page.h"

class GridView;

class MallStatisticsPage : public StationPage {
  Q_OBJECT

 public:
  explicit MallStatisticsPage(QWidget* parent = nullptr);

  TextGrid& statisticsGrid() { return statistics_; }
  GridView* statisticsView() const { return statisticsView_; }

 private:
  TextGrid statistics_;
  GridView* statisticsView_;
};
