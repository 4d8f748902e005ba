// Page 12 of the main window, "开通商城": the station applies for its own
// shop on the mall. Brought to the front by the menu item "开通商城" and by
// "申请独立商铺" on the mall page.
#pragma once

#include <memory>

#include "mall/mall_hooks.h"
#include "station/ui/station_page.h"

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ShopApplication;

class ShopApplicationPage : public StationPage {
  Q_OBJECT

 public:
  static constexpr int kIndex = 12;

  ShopApplicationPage(AppContext& app, MallHooks hooks, QWidget* parent = nullptr);
  ~ShopApplicationPage() override;

  // The first level, the company name and the station account.
  void pageShown() override;

  QLabel* logoBox() const { return logo_; }
  QComboBox* levelBox() const { return level_; }
  QLineEdit* shopNameBox() const { return shopName_; }
  QLineEdit* accountBox() const { return account_; }
  QLineEdit* mobileBox() const { return mobile_; }
  QPushButton* submitButton() const { return submit_; }

 public slots:
  // "提  交".
  void submitClicked();

 private:
  std::unique_ptr<ShopApplication> application_;
  QLabel* logo_;
  QComboBox* level_;
  QLineEdit* shopName_;
  QLineEdit* account_;
  QLineEdit* mobile_;
  QPushButton* submit_;
};
