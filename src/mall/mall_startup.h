// Restoring and testing the mall session when the main window starts. The
// steps are separate calls because the main window runs its own start-up
// work between them, in this order:
//   restoreSession()        the cookie and the QR check box
//   signInAndTestSession()  the mall sign-in when needed, the shop id, the
//                           test of the session
//   decideMenus()           the new-order watch or "开通商城", and the menu
//                           items that need a shop
//   showStaffSiteQr()       the staff site's QR code on the tools page
#pragma once

#include <string>

#include "mall/mall_hooks.h"

class AppContext;

// What the start-up decided for the menu "菜单二".
struct MallMenuState {
  bool newOrderPollerStarted = false;
  bool openShopVisible = false;   // "开通商城"
  bool shopItemsEnabled = false;  // "产品录入", "员工注册", "商铺员工ID"
};

class MallStartup {
 public:
  MallStartup(AppContext& app, MallHooks hooks);

  // The session cookie from "b2b"/"cookie" (empty when missing) and
  // the state of the QR check box "选择框5" from "jmpz"/"ewm", returned for
  // the main window to show.
  bool restoreSession();
  // The QR check box as it stands (ticked: the start-up does not open the
  // mall sign-in window).
  bool qrBoxTicked() const { return qrBoxTicked_; }
  void setQrBoxTicked(bool ticked) { qrBoxTicked_ = ticked; }

  // No cookie and the box not ticked → the mall sign-in window.
  // True when it was opened.
  bool signInIfNeeded();
  // The shop id of the session from "/seller_api/Index/shop".
  std::string fetchShopId();
  // The new-order request; an answer that is the service's sign-in
  // page means the cookie has expired, and the sign-in window opens unless
  // the box is ticked. True when it was opened.
  bool testSession();
  // signInIfNeeded(), fetchShopId(), testSession().
  void signInAndTestSession();

  // After a first successful mall sign-in ("b2b"/"b2bdl" is "真")
  // the new-order poller starts; otherwise the account holder is offered
  // "开通商城".
  void startWatchOrOfferShop(MallMenuState& state);
  // The items that need a shop are enabled only with a valid shop id.
  void enableShopItems(MallMenuState& state) const;
  // startWatchOrOfferShop() and enableShopItems().
  MallMenuState decideMenus();

  // The staff site's QR code into the tools page's "图片框10"; the
  // browser is not opened at start-up.
  void showStaffSiteQr(const PictureTarget& toolsPicture);

 private:
  void openSignInWindow();

  AppContext& app_;
  MallHooks hooks_;
  bool qrBoxTicked_ = false;
};
