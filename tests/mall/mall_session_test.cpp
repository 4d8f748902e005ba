// The mall session against the real station-cloud: the shop application and
// its approval, signing in to the mall, the start-up with a stored, a
// missing and an expired session, the QR images, and the staff registration
// and mall id lookup.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>

#include "cloud_context.h"
#include "data/clock.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_actions.h"
#include "mall/mall_client.h"
#include "mall/mall_sign_in.h"
#include "mall/mall_startup.h"
#include "mall/shop_application.h"
#include "station/app_context.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"

namespace {

using stationtest::adminPost;
using stationtest::uniqueMobile;

// The signed-in station of the shared fixture, with the mall's hooks.
class MallSessionTest : public stationtest::StationTest {
 protected:
  // A context as a new start of the program in the same station folder.
  std::unique_ptr<AppContext> newContext(const std::string& role = "超级管理员",
                                         const Deployment& deployment = cloudDeployment()) {
    return context(role, &deployment);
  }

  MallHooks hooks() {
    MallHooks h;
    h.openSignInWindow = [this] { ++signInOpened_; };
    h.openWebPage = [this](const std::string& url) { browser_.push_back(url); };
    h.startNewOrderPoller = [this] { ++pollerStarted_; };
    return h;
  }

  // Applies for the shop and has the operator approve it.
  void openShop() {
    ShopApplication application(*app_, hooks());
    ShopApplicationForm form = application.initialForm();
    form.mobile = "13900000001";
    ASSERT_EQ(application.submit(form), ShopApplication::Outcome::Submitted);
    ASSERT_EQ(adminPost("/admin/shop/approve", {{"login", user_}}), 200);
    prompts_.clear();
  }

  std::string setting(const char* section, const char* key) {
    return app_->settings().readSetting(section, key);
  }

  int signInOpened_ = 0;
  int pollerStarted_ = 0;
  std::vector<std::string> browser_;
};

// A read of the application that fails is no approval and no "none yet":
// the user hears of the failure, nothing is inserted, no sign-in opens.
TEST_F(MallSessionTest, ShopApplicationWithAFailedReadSaysSo) {
  Deployment wrongKey = cloudDeployment();
  wrongKey.relayKey = "#000000000000#";  // the relay answers its error text
  Deployment unreachable = cloudDeployment();
  unreachable.relayBase = "http://127.0.0.1:1";
  for (const Deployment* d : {&wrongKey, &unreachable}) {
    auto broken = newContext("超级管理员", *d);
    ShopApplication application(*broken, hooks());
    ShopApplicationForm form = application.initialForm();
    form.mobile = "13900000001";
    prompts_.clear();
    EXPECT_EQ(application.submit(form), ShopApplication::Outcome::NotSubmitted);
    EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"网络或服务器错误"}));
  }
  EXPECT_EQ(signInOpened_, 0);
  EXPECT_TRUE(
      app_->relay().query("hrdb", "shop", "`id`", "`login`=" + sqlQuote(user_)).text.empty());
}

TEST_F(MallSessionTest, ShopApplicationChecksSubmitsWaitsAndIsApproved) {
  ShopApplication application(*app_, hooks());
  ShopApplicationForm form = application.initialForm();
  EXPECT_EQ(form.level, "普通会员（手续费8%）");
  EXPECT_EQ(form.shopName, "城南奶站");
  EXPECT_EQ(form.account, user_);

  ShopApplicationForm noName = form;
  noName.shopName.clear();
  noName.mobile = "13900000001";
  EXPECT_EQ(application.submit(noName), ShopApplication::Outcome::Incomplete);
  EXPECT_EQ(application.submit(form), ShopApplication::Outcome::Incomplete);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"企业名称不能空！", "手机号码不能为空！"}));

  prompts_.clear();
  form.level = ShopApplication::levels()[2];
  form.shopName = "O'Brien\\奶站";  // reaches the database as typed
  form.mobile = "13900000001";
  EXPECT_EQ(application.submit(form), ShopApplication::Outcome::Submitted);
  EXPECT_EQ(application.submit(form), ShopApplication::Outcome::Waiting);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"提交成功", "已经申请，等待审批！"}));
  const std::string byLogin = "`login`=" + sqlQuote(user_);
  auto rows = RelayClient::rows(
      app_->relay()
          .query("hrdb", "shop", "`vip`, `shopname`, `tel`, `login`, `start`", byLogin)
          .text,
      5);
  ASSERT_EQ(rows.size(), 1u);  // the second click added nothing
  EXPECT_EQ(rows[0], (std::vector<std::string>{"白金会员（手续费6%）", "O'Brien\\奶站",
                                               "13900000001", user_, "0"}));
  EXPECT_EQ(signInOpened_, 0);
  // The application holds the station password, which no station can read
  // back through the relay, nor approve its application itself.
  EXPECT_FALSE(app_->relay().query("hrdb", "shop", "`password`", byLogin));
  EXPECT_FALSE(app_->relay().query("hrdb", "shop", "*", byLogin));
  EXPECT_FALSE(app_->relay().update("hrdb", "shop", "`start`='1'", byLogin));
  {
    auto conn = cloudAdmin().adminConnection("hrdb");
    std::vector<MysqlConnection::Row> stored;
    ASSERT_TRUE(conn->run("SELECT `password` FROM `shop` WHERE " + byLogin, &stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0].value_or(""), password_);
  }

  ASSERT_EQ(adminPost("/admin/shop/approve", {{"login", user_}}), 200);
  prompts_.clear();
  EXPECT_EQ(application.submit(form), ShopApplication::Outcome::Approved);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"您申请的商铺已经通过！请直接登录，账户：" + user_}));
  EXPECT_EQ(signInOpened_, 1);

  // A staff member signed in by id sees the same.
  auto staffApp = newContext("站长");
  prompts_.clear();
  ShopApplication staffView(*staffApp, hooks());
  EXPECT_EQ(staffView.submit(form), ShopApplication::Outcome::Approved);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"您申请的商铺已经通过！请直接登录，账户：" + user_}));
  EXPECT_EQ(signInOpened_, 2);
}

TEST_F(MallSessionTest, SignInNeedsAnOpenedShopAndStoresTheSession) {
  MallSignIn signIn(*app_);
  app_->settings().writeSetting("b2b", "cookie", "PHPSESSID=old");
  const std::string before = readFileBytes(dir_ / "config.ini");
  EXPECT_FALSE(signIn.signIn(user_, password_));  // no shop yet
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{MallSignIn::failureMessage()}));
  EXPECT_EQ(readFileBytes(dir_ / "config.ini"), before);

  openShop();
  EXPECT_FALSE(signIn.signIn(user_, "wrong"));
  EXPECT_EQ(readFileBytes(dir_ / "config.ini"), before);
  EXPECT_EQ(app_->mall().cookie(), "");

  ASSERT_TRUE(signIn.signIn(user_, password_));
  const std::string cookie = app_->mall().cookie();
  EXPECT_NE(cookie.find("PHPSESSID="), std::string::npos);
  EXPECT_NE(cookie.find("seller_auth="), std::string::npos);
  EXPECT_EQ(setting("b2b", "cookie"), cookie);
  EXPECT_EQ(setting("b2b", "b2bdl"), "真");
  EXPECT_TRUE(app_->mall().shopIdValid());
  EXPECT_EQ(setting("b2b", "shop"), app_->mall().shopId());
}

TEST_F(MallSessionTest, StartupWithoutCookieSignsInBeforeFetchingTheShopId) {
  openShop();
  std::string shopSeenBySignIn = "unset";
  MallHooks h = hooks();
  h.openSignInWindow = [&] {
    ++signInOpened_;
    shopSeenBySignIn = app_->mall().shopId();
    MallSignIn(*app_).signIn(user_, password_);
  };
  MallStartup startup(*app_, h);
  EXPECT_FALSE(startup.restoreSession());
  startup.signInAndTestSession();
  EXPECT_EQ(signInOpened_, 1);  // once: the fresh session passes the test of step 4
  EXPECT_EQ(shopSeenBySignIn, "");
  EXPECT_TRUE(app_->mall().shopIdValid());
  const MallMenuState menu = startup.decideMenus();
  EXPECT_TRUE(menu.newOrderPollerStarted);
  EXPECT_EQ(pollerStarted_, 1);
  EXPECT_FALSE(menu.openShopVisible);
  EXPECT_TRUE(menu.shopItemsEnabled);

  // With the QR box ticked, nothing opens at start-up and the mall stays off.
  TempDir other;
  AppContext quiet(other.str(), cloudDeployment(), clock_, prompts_);
  quiet.session().role = "超级管理员";
  quiet.settings().writeSetting("jmpz", "ewm", "真");
  signInOpened_ = 0;
  MallStartup quietStartup(quiet, hooks());
  EXPECT_TRUE(quietStartup.restoreSession());
  quietStartup.signInAndTestSession();
  EXPECT_EQ(signInOpened_, 0);
  EXPECT_FALSE(quiet.mall().shopIdValid());  // the service answers its sign-in page
  const MallMenuState off = quietStartup.decideMenus();
  EXPECT_FALSE(off.newOrderPollerStarted);
  EXPECT_TRUE(off.openShopVisible);
  EXPECT_FALSE(off.shopItemsEnabled);

  // "不使用商城系统，以后不再提示" ticked: no cookie, yet nothing opens.
  TempDir third;
  AppContext declined(third.str(), cloudDeployment(), clock_, prompts_);
  declined.settings().writeSetting("jmpz", "scts", "真");
  MallStartup declinedStartup(declined, hooks());
  EXPECT_FALSE(declinedStartup.restoreSession());
  declinedStartup.signInAndTestSession();
  EXPECT_EQ(signInOpened_, 0);
}

TEST_F(MallSessionTest, StoredSessionIsReusedUntilItExpires) {
  openShop();
  ASSERT_TRUE(MallSignIn(*app_).signIn(user_, password_));
  const std::string shop = app_->mall().shopId();

  auto next = newContext();
  MallStartup startup(*next, hooks());
  startup.restoreSession();
  startup.signInAndTestSession();
  EXPECT_EQ(signInOpened_, 0);
  EXPECT_EQ(next->mall().shopId(), shop);
  EXPECT_TRUE(startup.decideMenus().shopItemsEnabled);

  ASSERT_EQ(adminPost("/admin/mall/expire", {{"username", user_}}), 200);
  auto expired = newContext();
  MallStartup again(*expired, hooks());
  again.restoreSession();
  again.signInAndTestSession();
  EXPECT_EQ(signInOpened_, 1);
  EXPECT_FALSE(again.decideMenus().shopItemsEnabled);

  expired->settings().writeSetting("jmpz", "ewm", "真");
  MallStartup ticked(*expired, hooks());
  ticked.restoreSession();
  ticked.signInAndTestSession();
  EXPECT_EQ(signInOpened_, 1);
}

TEST_F(MallSessionTest, QrImagesComeFromTheQrServiceForEveryText) {
  openShop();
  ASSERT_TRUE(MallSignIn(*app_).signIn(user_, password_));
  app_->settings().writeSetting("jmpz", "ewm", "真");
  MallActions actions(*app_, hooks());
  std::vector<std::string> pictures;
  PictureTarget target = [&](const std::string& bytes) { pictures.push_back(bytes); };

  MallStartup(*app_, hooks()).showStaffSiteQr(target);
  EXPECT_TRUE(browser_.empty());
  actions.menuStaffRegistration(target);
  actions.pageShopQr(target);
  app_->mall().setShopId("");
  actions.menuStaffRegistration(target);  // the sample for station 5
  ASSERT_EQ(pictures.size(), 4u);
  for (const std::string& png : pictures) EXPECT_EQ(png.substr(0, 4), "\x89PNG");
  EXPECT_NE(pictures[1], pictures[3]);
  ASSERT_EQ(browser_.size(), 3u);
  EXPECT_EQ(browser_[2],
            MallActions::qrImageUrl(
                cloudDeployment().qrImageBase,
                cloudDeployment().mallBase + "/shop_mobile/login/reg?milkstation=5*milkstaff=1"));
}

TEST_F(MallSessionTest, BulkRegistrationMakesStaffFoundByTheirMobileNumbers) {
  openShop();
  ASSERT_TRUE(MallSignIn(*app_).signIn(user_, password_));
  StaffRow a, b;
  a.id = "1", a.name = "张三", a.tel = uniqueMobile();
  b.id = "2", b.name = "李四", b.tel = uniqueMobile();
  app_->staffCache().replace({a, b});
  MallClient client(app_->http(), cloudDeployment().mallBase, app_->mall());
  EXPECT_EQ(client.lookupStaffMallId(a.tel), "");

  EXPECT_EQ(MallActions(*app_, hooks()).registerStaffOnMall(), 2);
  const std::string idA = client.lookupStaffMallId(a.tel);
  const std::string idB = client.lookupStaffMallId(b.tel);
  EXPECT_TRUE(isDigits(idA)) << idA;
  EXPECT_TRUE(isDigits(idB)) << idB;
  EXPECT_NE(idA, idB);
  EXPECT_EQ(client.lookupStaffMallId(uniqueMobile()), "");

  // They are the station's own shop's staff.
  prompts_.clear();
  MallActions(*app_, hooks()).showStaffIds();
  EXPECT_EQ(prompts_.messages(),
            std::vector<std::string>{"商铺" + app_->mall().shopId() +
                                     "的商城员工共2人：\n张三  手机" + a.tel + "  商城ID：" + idA +
                                     "\n李四  手机" + b.tel + "  商城ID：" + idB});
}

// The bulk registration counts what the mall answered: members registered
// now, members it had already, and those it refused with its reason; an
// expired session ends the run and says so, as "商铺员工ID" does instead of
// showing the sign-in page.
TEST_F(MallSessionTest, BulkRegistrationAndStaffIdsSayWhatTheMallAnswered) {
  openShop();
  ASSERT_TRUE(MallSignIn(*app_).signIn(user_, password_));
  StaffRow fresh, known, refused, noMobile;
  fresh.id = "1", fresh.name = "新员工", fresh.tel = uniqueMobile();
  known.id = "2", known.name = "老员工", known.tel = uniqueMobile();
  refused.id = "3", refused.name = "短号员工", refused.tel = "1234";  // the mall wants 5 digits
  noMobile.id = "4", noMobile.name = "无号员工", noMobile.tel = "见住址";
  ASSERT_EQ(adminPost("/admin/mall/member", {{"username", known.tel}, {"nickname", "老员工"}}),
            200);
  app_->staffCache().replace({fresh, known, refused, noMobile});
  prompts_.clear();

  EXPECT_EQ(MallActions(*app_, hooks()).registerStaffOnMall(), 2);
  EXPECT_EQ(prompts_.messages(),
            std::vector<std::string>{"商城注册了1个员工，另有1个员工之前已经注册。\n"
                                     "以下员工没有注册成功：短号员工（手机号码有误）\n"
                                     "以下员工的手机号码不是数字，未注册：无号员工"});
  MallClient client(app_->http(), cloudDeployment().mallBase, app_->mall());
  EXPECT_TRUE(isDigits(client.lookupStaffMallId(fresh.tel)));

  // The session runs out.
  ASSERT_EQ(adminPost("/admin/mall/expire", {{"username", user_}}), 200);
  prompts_.clear();
  EXPECT_EQ(MallActions(*app_, hooks()).registerStaffOnMall(), 0);
  MallActions(*app_, hooks()).showStaffIds();
  EXPECT_EQ(
      prompts_.messages(),
      (std::vector<std::string>{
          "商城登录已过期，其余4个员工没有注册，请重新登录商城后再注册。\n商城注册了0个员工。",
          "商城登录已过期，请重新登录商城后再查看商铺员工ID"}));
}

}  // namespace
