// Page 7, "零售收银": the shop's sale screen. Its buttons also answer
// function keys.
#pragma once

#include "station/ui/station_page.h"

class SalePage : public StationPage {
  Q_OBJECT

 public:
  explicit SalePage(QWidget* parent = nullptr);

  void functionKey(int virtualKey) override { emit functionKeyPressed(virtualKey); }

 signals:
  void functionKeyPressed(int virtualKey);
  // The retail menu's "商品资料" and "供应商资料".
  void goodsListRequested();
  void suppliersListRequested();
};
