// Page 13 of the main window, "商城": the shop's QR picture "图片框4" and the
// buttons "申请独立商铺" (page 12), "商城二维码", "员工注册", and the bulk mall
// registration of the station's staff "员工商城批量注册".
#pragma once

#include <memory>

#include "mall/mall_hooks.h"
#include "station/ui/station_page.h"

class AppContext;
class MallActions;
class QLabel;
class QPushButton;

class MallPage : public StationPage {
  Q_OBJECT

 public:
  static constexpr int kIndex = 13;

  MallPage(AppContext& app, MallHooks hooks, QWidget* parent = nullptr);
  ~MallPage() override;

  QLabel* qrPicture() const { return picture_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* shopQrButton() const { return shopQr_; }
  QPushButton* staffRegistrationButton() const { return staffRegistration_; }
  QPushButton* bulkRegistrationButton() const { return bulkRegistration_; }

 private:
  std::unique_ptr<MallActions> actions_;
  QLabel* picture_;
  QPushButton* apply_;
  QPushButton* shopQr_;
  QPushButton* staffRegistration_;
  QPushButton* bulkRegistration_;
};
