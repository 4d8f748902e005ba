// Page 9, "关       于": the program's name, its version and a short
// description.
#pragma once

#include "station/ui/station_page.h"

class QLabel;

class AboutPage : public StationPage {
  Q_OBJECT

 public:
  // `version` is the running program's version ("2.1.1").
  explicit AboutPage(const QString& version, QWidget* parent = nullptr);

  QLabel* versionLabel() const { return version_; }

 private:
  QLabel* version_;
};
