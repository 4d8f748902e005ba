/*
 * Restores the mall session from the settings at start-up and opens the sign-in window through a
 * hook when there is no cookie or the mall answers with its sign-in page. It then decides the menu
 * state. qrBoxTicked_, set by restoreSession, suppresses both prompts, and the NoMall setting
 * suppresses them inside openSignInWindow. Empty hooks are skipped.
 */
#include "mall/mall_startup.h"

#include "mall/mall_actions.h"
#include "mall/mall_client.h"
#include "mall/mall_constants.h"
#include "station/app_context.h"
#include "station/roles.h"

MallStartup::MallStartup(AppContext& app, MallHooks hooks) : app_(app), hooks_(std::move(hooks)) {}

bool MallStartup::restoreSession() {
  app_.mall().setCookie(app_.settings().get(setting::kMallCookie));
  qrBoxTicked_ = app_.settings().get(setting::kQrInBrowser);
  return qrBoxTicked_;
}

void MallStartup::openSignInWindow() {
  // "不使用商城系统，以后不再提示" ticked: the start-up asks no more. (Its box
  // would otherwise promise what nothing keeps.)
  if (app_.settings().get(setting::kNoMall)) return;
  if (hooks_.openSignInWindow) hooks_.openSignInWindow();
}

bool MallStartup::signInIfNeeded() {
  // Returns false without prompting when a cookie exists or the QR box is ticked. True only means
  // openSignInWindow was reached, and that call still does nothing when NoMall is set.
  if (!app_.mall().cookie().empty() || qrBoxTicked_) return false;
  openSignInWindow();
  return true;
}

std::string MallStartup::fetchShopId() {
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  std::string shop = client.shopId();
  app_.mall().setShopId(shop);
  return shop;
}

bool MallStartup::testSession() {
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const std::string answer = client.newOrderProbe(app_.mall().shopId());
  // Any answer other than the sign-in page leaves the session as it is.
  if (!MallClient::isSignInPage(answer) || qrBoxTicked_) return false;
  openSignInWindow();
  return true;
}

void MallStartup::signInAndTestSession() {
  // The return values are dropped, so the shop id is fetched and the session tested even after the
  // sign-in window opens.
  signInIfNeeded();
  fetchShopId();
  testSession();
}

void MallStartup::startWatchOrOfferShop(MallMenuState& state) {
  if (app_.settings().get(setting::kMallSignedIn)) {
    if (hooks_.startNewOrderPoller) hooks_.startNewOrderPoller();
    state.newOrderPollerStarted = true;
  } else if (app_.session().role == kHolderRole) {
    state.openShopVisible = true;
  }
}

void MallStartup::enableShopItems(MallMenuState& state) const {
  state.shopItemsEnabled = app_.mall().shopIdValid();
}

MallMenuState MallStartup::decideMenus() {
  MallMenuState state;
  startWatchOrOfferShop(state);
  enableShopItems(state);
  return state;
}

void MallStartup::showStaffSiteQr(const PictureTarget& toolsPicture) {
  MallActions(app_, hooks_).startupStaffSiteQr(toolsPicture);
}
