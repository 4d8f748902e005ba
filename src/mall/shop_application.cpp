/*
 * Builds the shop application form and submits it to the cloud table `shop` through the relay,
 * keyed by the station's user. submit checks the duty and the two required fields, then looks for
 * an existing row. With no row it inserts a new application carrying the station password. A row
 * whose last field is "0" is waiting. Any other row counts as approved and opens the mall sign-in
 * hook.
 */
#include "mall/shop_application.h"

#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_constants.h"
#include "station/app_context.h"
#include "station/form_checks.h"
#include "station/roles.h"

ShopApplication::ShopApplication(AppContext& app, MallHooks hooks)
    : app_(app), hooks_(std::move(hooks)) {}

const std::vector<std::string>& ShopApplication::levels() {
  static const std::vector<std::string> kLevels = {"普通会员（手续费8%）", "黄金会员（手续费7%）",
                                                   "白金会员（手续费6%）", "钻石会员（手续费5%）"};
  return kLevels;
}

ShopApplicationForm ShopApplication::initialForm() const {
  ShopApplicationForm form;
  form.level = levels().front();
  form.shopName = app_.session().workhoursPiece(4);
  form.account = app_.session().user;
  return form;
}

std::string ShopApplication::approvedMessage(const std::string& account) {
  // The shop signs in with the station password; it never goes on screen.
  return "您申请的商铺已经通过！请直接登录，账户：" + account;
}

ShopApplication::Outcome ShopApplication::submit(const ShopApplicationForm& form) {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::ApplyForShop)) return Outcome::NotSubmitted;
  // An empty name and an empty mobile each get their own message before the general form rules
  // run.
  if (form.shopName.empty()) {
    prompts.message("企业名称不能空！");
    return Outcome::Incomplete;
  }
  if (form.mobile.empty()) {
    prompts.message("手机号码不能为空！");
    return Outcome::Incomplete;
  }
  using K = FieldRule::Kind;
  if (auto fault = checkForm({{{"企业名称", K::Text, true, 200}, form.shopName},
                              {{"手机号码", K::Phone, true, 50}, form.mobile}})) {
    prompts.message(*fault);
    return Outcome::Incomplete;
  }
  const Session& session = app_.session();
  RelayClient& relay = app_.relay();
  const RelayRead reply =
      relay.query("hrdb", "shop", "`id`, `vip`, `shopname`, `tel`, `login`, `start`",
                  "`login`=" + sqlQuote(session.user));
  if (!reply) {
    // The application's state is unknown: neither "approved" nor "none yet".
    prompts.message("网络或服务器错误");
    return Outcome::NotSubmitted;
  }
  const auto rows = RelayClient::splitReply(reply.text);
  // The lookup is keyed by the session user, while the insert stores form.account as `login`. The
  // two match when the account box is left as initialForm filled it.
  if (rows.empty()) {
    const bool stored = relay.insert(
        "hrdb", "shop", "`vip`, `shopname`, `tel`, `login`, `password`",
        sqlQuote(form.level) + ", " + sqlQuote(form.shopName) + ", " + sqlQuote(form.mobile) +
            ", " + sqlQuote(form.account) + ", " + sqlQuote(session.password));
    if (!stored) {
      prompts.message("网络或服务器错误");
      return Outcome::NotSubmitted;
    }
    prompts.message("提交成功");
    return Outcome::Submitted;
  }
  // `start` is the last field asked for.
  const std::vector<std::string>& fields = rows.front();
  // `start` is compared as text, and only exactly "0" means waiting. For example "1", or any other
  // value, is treated as approved.
  const std::string start = fields.empty() ? std::string() : fields.back();
  if (start == "0") {
    prompts.message("已经申请，等待审批！");
    return Outcome::Waiting;
  }
  prompts.message(approvedMessage(form.account));
  // After the approval message the sign-in window opens through the hook, if one was given.
  if (hooks_.openSignInWindow) hooks_.openSignInWindow();
  return Outcome::Approved;
}
