// Page 5: the caption "商品资料" and a "返回" button back to the company page.
#pragma once

#include "station/ui/station_page.h"

class QPushButton;

class GoodsCaptionPage : public StationPage {
  Q_OBJECT

 public:
  explicit GoodsCaptionPage(QWidget* parent = nullptr);

  QPushButton* backButton() const { return back_; }

 private:
  QPushButton* back_;
};
