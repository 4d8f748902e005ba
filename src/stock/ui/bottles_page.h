// Page 11, "瓶箱管理": the ledger of bottles and crates given out to and
// taken back from the delivery staff. Its buttons also answer function keys.
#pragma once

#include "station/ui/station_page.h"

class BottlesPage : public StationPage {
  Q_OBJECT

 public:
  explicit BottlesPage(QWidget* parent = nullptr);

  void functionKey(int virtualKey) override { emit functionKeyPressed(virtualKey); }

 signals:
  void functionKeyPressed(int virtualKey);
};
