/*
 * Turns shop ids and configured bases into QR texts, fetches each QR image from the QR-image
 * service and hands the bytes to a picture target, opening the same address in the browser through
 * the hooks when the setting asks for it. The menu and page actions differ in the text, the
 * address form, the messages and what happens with no shop id. showStaffIds and
 * registerStaffOnMall talk to the mall through a MallClient built on the current mall session and
 * report every result by messages.
 */
#include "mall/mall_actions.h"

#include <vector>

#include "data/http_access.h"
#include "data/prompts.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "mall/mall_constants.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

std::string withoutTrailingSlash(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

MallActions::MallActions(AppContext& app, MallHooks hooks) : app_(app), hooks_(std::move(hooks)) {}

// With base "X/" and text "abc", SizeFirst gives X/ewm/?size=160&text=abc and TextFirst gives
// X/ewm/?text=abc&size=160.
std::string MallActions::qrImageUrl(const std::string& qrImageBase, const std::string& text,
                                    QrForm form) {
  const std::string base = withoutTrailingSlash(qrImageBase);
  // The text goes in unencoded: the QR code must hold exactly these bytes.
  if (form == QrForm::TextFirst) return base + "/ewm/?text=" + text + "&size=160";
  return base + "/ewm/?size=160&text=" + text;
}

bool MallActions::browserWanted() const { return app_.settings().get(setting::kQrInBrowser); }

// The target is handed whatever the fetch returned, empty bytes included; the browser opens only
// when not at start-up, the setting is on and an openWebPage hook is set.
std::string MallActions::showQrCode(const std::string& text, const PictureTarget& target,
                                    QrForm form, bool atStartup) {
  const std::string url = qrImageUrl(app_.deployment().qrImageBase, text, form);
  HttpRequest req;
  req.url = url;
  const std::string bytes = app_.http().fetch(req);
  // An empty target skips delivery, but the address is still returned and may still open in the
  // browser.
  if (target) target(bytes);
  if (!atStartup && browserWanted() && hooks_.openWebPage) hooks_.openWebPage(url);
  return url;
}

std::string MallActions::registrationText(const std::string& shopId) const {
  return withoutTrailingSlash(app_.deployment().mallBase) +
         "/shop_mobile/login/reg?milkstation=" + shopId + "*milkstaff=1";
}

std::string MallActions::shopIndexText(const std::string& shopId) const {
  return withoutTrailingSlash(app_.deployment().mallBase) +
         "/shop_mobile/index/shop_index?shop_id=" + shopId;
}

// The registration notice comes before the shop check, so a station without a shop sees it, then
// the sample notice, then the sample QR for the sample registration path.
void MallActions::menuStaffRegistration(const PictureTarget& toolsPicture) {
  app_.prompts().message(kRegistrationNotice);
  const std::string shop = app_.mall().shopId();
  if (shop.empty()) {
    app_.prompts().message(kSampleNotice);
    showQrCode(withoutTrailingSlash(app_.deployment().mallBase) + kSampleRegistrationPath,
               toolsPicture);
    return;
  }
  showQrCode(registrationText(shop), toolsPicture);
}

void MallActions::pageStaffRegistration(const PictureTarget& pagePicture) {
  const std::string shop = app_.mall().shopId();
  if (shop.empty()) {
    app_.prompts().message(kNoShop);
    return;
  }
  showQrCode(registrationText(shop), pagePicture);
}

// With no shop nothing is fetched; the explanation is shown and the mall's home page opens under
// the same setting and hook conditions as a QR.
void MallActions::pageShopQr(const PictureTarget& pagePicture) {
  const std::string shop = app_.mall().shopId();
  if (shop.empty()) {
    app_.prompts().message(noShopQrMessage());
    if (browserWanted() && hooks_.openWebPage) hooks_.openWebPage(app_.deployment().mallBase);
    return;
  }
  showQrCode(shopIndexText(shop), pagePicture, QrForm::TextFirst);
}

// The staff site base is shown as text and used as the QR text as it stands, without
// trailing-slash trimming.
void MallActions::menuOrderEntry(const PictureTarget& toolsPicture) {
  app_.prompts().message(std::string(kOrderEntryNotice) + "\n" + app_.deployment().staffSiteBase);
  showQrCode(app_.deployment().staffSiteBase, toolsPicture);
}

void MallActions::startupStaffSiteQr(const PictureTarget& toolsPicture) {
  showQrCode(app_.deployment().staffSiteBase, toolsPicture, QrForm::SizeFirst,
             /*atStartup=*/true);
}

std::string MallActions::noShopQrMessage() {
  return std::string("商城未开通或未登录，请联系") + mall::kOperatorContact +
         "。\n您可以开通商城，也可以只使用奶站软件的基础功能。"
         "开通商城后，客户在商城下的订单直接进入本系统，无需二次录入；"
         "商城按每份每天0.01元收取押金，押金不退，其余款项由奶站自行结算或通过在线支付结算。"
         "\n请慎重选择！";
}

// A sign-in page also has ok false, so it is tested first to give the specific expired-session
// message; only a non-empty answer is converted from UTF-8 to local text and shown.
void MallActions::showStaffIds() {
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a = client.staffIds();
  Prompts& prompts = app_.prompts();
  if (a.signInPage) {
    prompts.message("商城登录已过期，请重新登录商城后再查看商铺员工ID");
  } else if (!a.ok) {
    prompts.message("没有读到商铺员工ID（" + a.error + "），请检查网络后再试");
  } else if (text::trim(a.text).empty()) {
    prompts.message("商城没有回答商铺员工ID，请稍后再试");
  } else {
    prompts.message(text::utf8ToLocal(a.text));
  }
}

// Returns 0 before any request when the duty check fails, the staff list is empty or the shop id
// is not valid; otherwise returns new plus already-registered members.
int MallActions::registerStaffOnMall() {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::RegisterStaffOnMall)) return 0;
  const auto staff = app_.staffCache().snapshot();
  if (staff->empty()) {
    app_.prompts().message("请在主页设置中添加员工信息！");
    return 0;
  }
  // Members are registered to the station's own shop.
  if (!app_.mall().shopIdValid()) {
    app_.prompts().message(kNoShop);
    return 0;
  }
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const long long now = app_.clock().unixSeconds();
  int registered = 0;  // the mall registered them now
  int already = 0;     // the mall had them already
  // left counts members never submitted, both after a user stop and after the sign-in page.
  std::size_t left = 0;
  bool signedOut = false;
  std::string badMobile;
  std::vector<std::string> refused;
  {
    // Each registration stands alone (the mall keeps one account per
    // number), so the run may stop between two staff members.
    ProgressCounter& progress = app_.progress();
    ProgressCounter::Run step(progress, static_cast<long>(staff->size()), "正在注册商城员工",
                              /*stoppable=*/true);
    for (std::size_t i = 0; i < staff->size(); ++i) {
      const StaffRow& row = (*staff)[i];
      if (progress.stopRequested()) {
        // The current member was not attempted, so it counts: stopping at i = 2 of 5 leaves 3.
        left = staff->size() - i;
        break;
      }
      progress.set(static_cast<long>(i + 1), "正在注册商城员工：" + row.name);
      if (row.id.empty()) continue;  // a row the loader could not read
      if (MallClient::mobileNumber(row.tel).empty()) {
        badMobile += (badMobile.empty() ? "" : "、") + row.name;
        continue;
      }
      const MallAnswer a = client.registerStaffMember(row.tel, row.name, now);
      if (a.signInPage) {
        // Every later request would meet the sign-in page too.
        signedOut = true;
        // The member who met the sign-in page is counted in left, as the mall did not register it.
        left = staff->size() - i;
        break;
      }
      // The mall answers 1 for a new registration and 0 for a number it already has; any other ok
      // text is listed as it came as an unclear answer.
      if (a.ok && a.text == "1") {
        ++registered;
      } else if (a.ok && a.text == "0") {
        ++already;
      } else {
        refused.push_back(row.name + "（" + (a.ok ? "商城的回答不明：" + a.text : a.error) + "）");
      }
    }
  }
  // With 3 registered, 1 already and a stop leaving 2, the message reads
  // 注册已停止：商城注册了3个员工，另有1个员工之前已经注册。其余2个员工没有提交。
  std::string message = "商城注册了" + std::to_string(registered) + "个员工";
  if (already > 0) message += "，另有" + std::to_string(already) + "个员工之前已经注册";
  message += "。";
  // left is also above zero after a sign-out, so the sign-out wording is tested first and the stop
  // wording is used only for a user stop.
  if (signedOut) {
    message = "商城登录已过期，其余" + std::to_string(left) +
              "个员工没有注册，请重新登录商城后再注册。\n" + message;
  } else if (left > 0) {
    message = "注册已停止：" + message + "其余" + std::to_string(left) + "个员工没有提交。";
  }
  if (!refused.empty()) {
    message += "\n以下员工没有注册成功：";
    for (std::size_t i = 0; i < refused.size(); ++i) message += (i ? "、" : "") + refused[i];
  }
  if (!badMobile.empty()) message += "\n以下员工的手机号码不是数字，未注册：" + badMobile;
  app_.prompts().message(message);
  return registered + already;
}
