#include "mall/mall_sign_in.h"

#include "data/prompts.h"
#include "mall/mall_client.h"
#include "mall/mall_constants.h"
#include "station/app_context.h"

MallSignIn::MallSignIn(AppContext& app) : app_(app) {}

MallSignIn::Form MallSignIn::initialForm() const {
  Form form;
  const Session& session = app_.session();
  if (session.role == mall::kAccountHolderRole) {
    form.user = session.user;
    form.password = session.password;
  }
  form.dontUseMall = app_.settings().readSetting("jmpz", "scts") == mall::kTrue;
  return form;
}

void MallSignIn::setDontUseMall(bool ticked) {
  app_.settings().writeSetting("jmpz", "scts", ticked ? mall::kTrue : mall::kFalse);
}

bool MallSignIn::signIn(const std::string& user, const std::string& password) {
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const std::string cookie = client.login(user, password);
  if (cookie.empty()) {
    app_.prompts().message(failureMessage());
    return false;
  }
  app_.mall().setCookie(cookie);
  app_.settings().writeSetting("b2b", "cookie", cookie);
  app_.settings().writeSetting("b2b", "b2bdl", mall::kTrue);
  const std::string shop = client.shopId(cookie);
  app_.settings().writeSetting("b2b", "shop", shop);
  app_.mall().setShopId(shop);
  return true;
}

std::string MallSignIn::failureMessage() {
  return std::string(
             "商城登录失败：账号或密码错误，或者该账号尚未开通商铺。\n如需开通网上商铺，请联系") +
         mall::kOperatorContact +
         "。\n如果不使用商城，可以在系统设置中永久关闭商城功能，以后不再提示。";
}
