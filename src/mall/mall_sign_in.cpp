/*
 * Fills the mall sign-in form and signs in through MallClient, storing the cookie and shop id in
 * both the live session and the settings. initialForm prefills the credentials only for the holder
 * role. signIn writes nothing until the login returns a cookie.
 */
#include "mall/mall_sign_in.h"

#include "data/prompts.h"
#include "mall/mall_client.h"
#include "mall/mall_constants.h"
#include "station/app_context.h"
#include "station/roles.h"

MallSignIn::MallSignIn(AppContext& app) : app_(app) {}

MallSignIn::Form MallSignIn::initialForm() const {
  Form form;
  const Session& session = app_.session();
  if (session.role == kHolderRole) {
    form.user = session.user;
    form.password = session.password;
  }
  form.dontUseMall = app_.settings().get(setting::kNoMall);
  return form;
}

void MallSignIn::setDontUseMall(bool ticked) { app_.settings().set(setting::kNoMall, ticked); }

bool MallSignIn::signIn(const std::string& user, const std::string& password) {
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const std::string cookie = client.login(user, password);
  // An empty cookie means failure, and returning before any write leaves the earlier cookie and
  // settings in place.
  if (cookie.empty()) {
    app_.prompts().message(failureMessage());
    return false;
  }
  app_.mall().setCookie(cookie);
  app_.settings().set(setting::kMallCookie, cookie);
  app_.settings().set(setting::kMallSignedIn, true);
  // The shop id is asked for with the cookie just received, after that cookie is already stored.
  const std::string shop = client.shopId(cookie);
  app_.settings().set(setting::kMallShopId, shop);
  app_.mall().setShopId(shop);
  app_.mallSignedIn().notify();
  return true;
}

std::string MallSignIn::failureMessage() {
  return std::string(
             "商城登录失败：账号或密码错误，或者该账号尚未开通商铺。\n如需开通网上商铺，请联系") +
         mall::kOperatorContact +
         "。\n如果不使用商城，可以在系统设置中永久关闭商城功能，以后不再提示。";
}
