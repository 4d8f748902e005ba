// Page 3, "企业信息": the station's company details and the time window in
// which orders may be changed, six boxes that are read-only until
// "修改信息" is pressed; "确认信息" checks and saves them (CompanyInfo). A
// right click on the delivery-area box opens the delivery-area window.
#pragma once

#include <QLineEdit>

#include "station/company_info.h"
#include "station/ui/station_page.h"

class AppContext;
class QLabel;
class QPushButton;

class CompanyPage : public StationPage {
  Q_OBJECT

 public:
  enum Box { kStart, kEnd, kName, kTel, kMail, kArea, kBoxes };

  explicit CompanyPage(AppContext& app, QWidget* parent = nullptr);

  QLineEdit* box(Box b) const { return boxes_[b]; }
  QPushButton* editButton() const { return edit_; }
  CompanyInfo& info() { return info_; }

  // Fills the six boxes from the session (not while they are being edited).
  void showSettings();
  void pageShown() override { showSettings(); }

 public slots:
  // "修改信息" / "确认信息".
  void editPressed();
  // The right click on "配送区域：".
  void pickArea();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CompanySettings typed() const;
  void showEditing(bool editing);

  AppContext& app_;
  CompanyInfo info_;
  QLineEdit* boxes_[kBoxes] = {};
  QPushButton* edit_ = nullptr;
};
