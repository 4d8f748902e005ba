// Page 10, "库存管理": goods coming into and going out of the store.
#pragma once

#include "station/ui/station_page.h"

class StockPage : public StationPage {
  Q_OBJECT

 public:
  explicit StockPage(QWidget* parent = nullptr);
};
