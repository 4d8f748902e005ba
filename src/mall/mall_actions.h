// The mall's QR codes for customers and staff, the menu action "商铺员工ID"
// and the bulk mall registration of the station's staff.
//
// A QR code is an image from the QR-image service for a text; the text is
// appended to the service's address unencoded (the registration text writes
// "*milkstaff=1" with an asterisk so that it is not taken for a parameter of
// the QR-image service). When "jmpz"/"ewm" is "真" (the user can't see the
// pictures) every QR shown is also opened in the web browser, except the
// one shown at start-up.
#pragma once

#include <string>

#include "mall/mall_hooks.h"

class AppContext;

class MallActions {
 public:
  MallActions(AppContext& app, MallHooks hooks);

  // The two address forms of the QR-image service.
  enum class QrForm { SizeFirst, TextFirst };
  // QR-image base + "/ewm/?size=160&text=" + text, or
  // "/ewm/?text=" + text + "&size=160".
  static std::string qrImageUrl(const std::string& qrImageBase, const std::string& text,
                                QrForm form = QrForm::SizeFirst);

  // ShowQrCode: fetches the QR image of the text into the target, then opens
  // the same address in the browser when "ewm" is "真" (never at start-up).
  // Returns the image address.
  std::string showQrCode(const std::string& text, const PictureTarget& target,
                         QrForm form = QrForm::SizeFirst, bool atStartup = false);

  // The staff registration text of the shop: mall base +
  // "/shop_mobile/login/reg?milkstation=" + shop id + "*milkstaff=1".
  std::string registrationText(const std::string& shopId) const;
  // The shop's index page for customers.
  std::string shopIndexText(const std::string& shopId) const;

  // Menu "菜单二" > "员工注册": the registration QR into the tools page's
  // picture; with no shop id, a sample for station 5 after a notice.
  void menuStaffRegistration(const PictureTarget& toolsPicture);
  // Shop page "员工注册": the registration QR into the page's picture, or
  // "商城未开通或未登录" when there is no shop id.
  void pageStaffRegistration(const PictureTarget& pagePicture);
  // Shop page "商城二维码": the shop index QR (second address form), or, with
  // no shop id, what opening the mall means and the mall's home page in the
  // browser when "ewm" is "真".
  void pageShopQr(const PictureTarget& pagePicture);
  // Menu "菜单一" > "订单录入": the staff site's QR into the tools page.
  void menuOrderEntry(const PictureTarget& toolsPicture);
  // Start-up: the staff site's QR into the tools page, no browser.
  void startupStaffSiteQr(const PictureTarget& toolsPicture);

  // Menu "菜单二" > "商铺员工ID": the service's text about the shop's staff
  // ids, shown as received. No answer, the sign-in page (the session ran
  // out) or an empty answer is no list of ids: what went wrong is said.
  void showStaffIds();

  // "员工商城批量注册": one registration request per loaded staff member.
  // Staff whose mobile number is not digits are skipped (no request could
  // carry it safely) and named in the closing message, as are those the
  // mall refused, with its reason; the message counts the members the mall
  // registered and those it already had. The sign-in page ends the run (the
  // session ran out). Returns the number the mall accepted (both kinds).
  int registerStaffOnMall();

  // Messages of the QR table.
  static constexpr const char* kRegistrationNotice = "这里是商城员工注册扫码接口";
  static constexpr const char* kSampleNotice =
      "请先开通商城系统！您的商铺二维码尚未开通，以下二维码只是样品";
  static constexpr const char* kSampleRegistrationPath =
      "/shop_mobile/login/reg?milkstation=5*milkstaff=1";
  static constexpr const char* kNoShop = "商城未开通或未登录";
  static constexpr const char* kOrderEntryNotice =
      "这里是配送员（送奶员）扫码录入订单接口，也可直接打开网站";
  static std::string noShopQrMessage();

 private:
  bool browserWanted() const;

  AppContext& app_;
  MallHooks hooks_;
};
