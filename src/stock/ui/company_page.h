// Page 3, "企业信息": the station's company details and the time window in
// which orders may be changed.
#pragma once

#include "station/ui/station_page.h"

class CompanyPage : public StationPage {
  Q_OBJECT

 public:
  explicit CompanyPage(QWidget* parent = nullptr);
};
