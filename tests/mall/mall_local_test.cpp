// The mall session against a local stand-in of the mall service, for what
// the real peer can't be made to answer (a cookie with an error body, a shop
// id like "12a", no shop id at all) and to read every request exactly as it
// arrived (bodies, cookies, the bulk registration queries).
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

#include "data/clock.h"
#include "mall/mall_actions.h"
#include "mall/mall_client.h"
#include "mall/mall_lists.h"
#include "mall/mall_sign_in.h"
#include "mall/mall_startup.h"
#include "station/app_context.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

// The request target of a raw HTTP request.
std::string targetOf(const std::string& request) {
  // The target is the text between the first and the second space of the request line, so "GET
  // /ewm/?size=160&text=a HTTP/1.1" gives "/ewm/?size=160&text=a"; with no space at all, npos + 1
  // wraps to 0 and the cut starts at the beginning.
  const auto start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

// A mall service whose answers the test sets, and a QR-image service that
// draws no picture but answers "QR:" + the request target. The QR service
// reads raw requests: its texts hold a second "?", which a well-behaved
// server refuses.
class FakeMall {
 public:
  // The QR server gets its answer from a handler that writes the whole raw HTTP response itself,
  // so the target comes back byte for byte, with whatever query it carried.
  FakeMall()
      : qr_([](const std::string& request) -> std::optional<std::string> {
          const std::string body = "QR:" + targetOf(request);
          // Content-Length is the byte size of the body: a target "/ewm/?size=160&text=a" of 21
          // bytes gives a 24-byte body "QR:/ewm/?size=160&text=a".
          return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }) {
    auto& s = server_.server();
    // The login handler keeps every body under the mutex, because handlers run on server threads
    // while the test reads loginBodies() from its own thread.
    s.Post("/seller_api/Login/login", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      loginBodies_.push_back(req.body);
      if (setsCookie_) {
        // Two separate Set-Cookie headers, each with a path attribute, so a sign-in must join the
        // name=value pairs and drop the attributes to get "PHPSESSID=fresh1; seller=42".
        res.set_header("Set-Cookie", "PHPSESSID=fresh1; path=/");
        res.set_header("Set-Cookie", "seller=42; path=/");
      }
      // The body is sent whether or not a cookie is set, so a test can set the cookie and the body
      // separately and see which of them decides.
      res.set_content(loginBody_, "text/html; charset=utf-8");
    });
    s.Get("/seller_api/Index/shop", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(shop_, "text/html; charset=utf-8");
    });
    s.Post("/seller_api/Order/neworder", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(newOrder_, "text/html; charset=utf-8");
    });
    // Without a username parameter this answers the settable staff list and status; with one, only
    // "13912345678" gets "5071" and any other number gets an empty body.
    s.Get("/seller_api/Index/staff", [this](const httplib::Request& req, httplib::Response& res) {
      if (!req.has_param("username")) {
        std::lock_guard lock(mutex_);
        res.status = staffStatus_;
        res.set_content(staffList_, "text/html; charset=utf-8");
      } else if (req.get_param_value("username") == "13912345678") {
        res.set_content("5071", "text/html; charset=utf-8");
      }
    });
    // Bulk registration always answers "1" and keeps no state; tests read what was sent through
    // requestsTo.
    s.Post("/seller_api/index/plreg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("1", "text/plain");
    });
  }

  // Start-up counts as good only when the HTTP server started and the raw QR server holds a port.
  bool start() { return server_.start() && qr_.port() > 0; }
  std::string url() const { return server_.url(); }
  std::string qrUrl() const { return qr_.url(); }
  // Targets of the QR image requests, in order.
  std::vector<std::string> qrTargets() const {
    std::vector<std::string> out;
    for (const std::string& r : qr_.requests()) out.push_back(targetOf(r));
    return out;
  }
  std::vector<std::string> loginBodies() {
    std::lock_guard lock(mutex_);
    return loginBodies_;
  }
  std::vector<SeenRequest> requests() const { return server_.requests(); }
  // The filter compares the path only, so requests that differ only in their query string are all
  // returned, in arrival order.
  std::vector<SeenRequest> requestsTo(const std::string& path) const {
    std::vector<SeenRequest> out;
    for (auto& r : server_.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  // Each setter takes the same mutex as the handlers, so a new answer never meets a handler that
  // is reading the old one.
  void setLogin(bool setsCookie, std::string body) {
    std::lock_guard lock(mutex_);
    setsCookie_ = setsCookie;
    loginBody_ = std::move(body);
  }
  void setShop(std::string shop) {
    std::lock_guard lock(mutex_);
    shop_ = std::move(shop);
  }
  void setNewOrder(std::string answer) {
    std::lock_guard lock(mutex_);
    newOrder_ = std::move(answer);
  }
  void setStaffList(int status, std::string answer) {
    std::lock_guard lock(mutex_);
    staffStatus_ = status;
    staffList_ = std::move(answer);
  }

 private:
  LocalHttpServer server_;
  RawTcpServer qr_;
  std::mutex mutex_;
  std::vector<std::string> loginBodies_;
  // The defaults make a working mall: sign-in sets cookies, the shop id is all digits, and the
  // new-order probe answers "0".
  bool setsCookie_ = true;
  std::string loginBody_ = "ok";
  std::string shop_ = "123";
  std::string newOrder_ = "0";
  int staffStatus_ = 200;
  // A two-item listing in the "<br />" form that mall::splitRecords reads.
  std::string staffList_ = "员工ID：101 配送员1<br />102 配送员2";
};

class MallLocalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp ends the test, so no test runs against a fake that failed to start.
    ASSERT_TRUE(mall_.start());
    Deployment d;
    d.mallBase = mall_.url();
    d.qrImageBase = mall_.qrUrl();
    // The staff site sits under the fake's own address, so the QR text for it is known to the
    // test.
    d.staffSiteBase = mall_.url() + "/staff";
    app_ = std::make_unique<AppContext>(dir_.str(), d, clock_, prompts_);
    app_->session().user = "station1";
    app_->session().password = "pw1";
    app_->session().role = "超级管理员";
    // Besides counting, the hook records how many shop requests had arrived when the window
    // opened; the start-up test compares this to prove the window came before the shop-id request.
    hooks_.openSignInWindow = [this] {
      ++signInOpened_;
      shopRequestsBeforeSignIn_ = mall_.requestsTo("/seller_api/Index/shop").size();
    };
    // Pages the code opens are recorded instead of shown, so browser_ lists them in order.
    hooks_.openWebPage = [this](const std::string& url) { browser_.push_back(url); };
    hooks_.startNewOrderPoller = [this] { ++pollerStarted_; };
  }

  std::string setting(const char* section, const char* key) {
    return app_->settings().readSetting(section, key);
  }
  // The QR image address of a text, in the first or second form.
  std::string qrUrl(const std::string& text, bool textFirst = false) {
    // The full QR image address of a text, as the code is expected to open it in the browser.
    return mall_.qrUrl() + qrTarget(text, textFirst);
  }
  static std::string qrTarget(const std::string& text, bool textFirst = false) {
    // The text goes in unencoded; "size" comes first in the default form and last in the
    // text-first form that the shop index page uses.
    return textFirst ? "/ewm/?text=" + text + "&size=160" : "/ewm/?size=160&text=" + text;
  }

  FakeMall mall_;
  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 1, 1, 8, 0, 0, 0}};
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
  MallHooks hooks_;
  int signInOpened_ = 0;
  // It starts at 99, more shop requests than any test makes, so a window that never opened cannot
  // pass the comparison.
  std::size_t shopRequestsBeforeSignIn_ = 99;
  int pollerStarted_ = 0;
  std::vector<std::string> browser_;
  std::vector<std::string> pictures_;
  // Each picture's bytes are kept; because the fake QR server answers "QR:" plus the target, a
  // picture can be checked against the expected target.
  PictureTarget picture_ = [this](const std::string& bytes) { pictures_.push_back(bytes); };
};

TEST_F(MallLocalTest, SignInSucceedsOnAnyCookieWhateverTheBodySays) {
  mall_.setLogin(true, "{\"status\":0,\"msg\":\"用户名或密码错误\"}");
  // An old cookie is set first so the test can prove the login request does not carry it.
  app_->mall().setCookie("old=1");
  MallSignIn signIn(*app_);
  // "&", "=" and "%" are the characters that would split or break a form body if they were not
  // encoded.
  ASSERT_TRUE(signIn.signIn("station1", "p&w=1%"));
  EXPECT_TRUE(prompts_.messages().empty());

  EXPECT_EQ(app_->mall().cookie(), "PHPSESSID=fresh1; seller=42");
  EXPECT_EQ(setting("b2b", "cookie"), "PHPSESSID=fresh1; seller=42");
  EXPECT_EQ(setting("b2b", "b2bdl"), "真");
  EXPECT_EQ(setting("b2b", "shop"), "123");
  EXPECT_EQ(app_->mall().shopId(), "123");

  auto login = mall_.requestsTo("/seller_api/Login/login");
  ASSERT_EQ(login.size(), 1u);
  // The old session's cookie is not sent; a password's "&", "=" and "%"
  // arrive as typed.
  EXPECT_FALSE(login[0].hasHeader("Cookie"));
  // Each of those characters is percent-encoded: "p&w=1%" becomes "p%26w%3D1%25", which the server
  // decodes back to the typed password.
  EXPECT_EQ(mall_.loginBodies(),
            (std::vector<std::string>{"username=station1&password=p%26w%3D1%25"}));
  auto shop = mall_.requestsTo("/seller_api/Index/shop");
  ASSERT_EQ(shop.size(), 1u);
  // The shop id is read with the fresh cookie, so it belongs to the session that just signed in.
  EXPECT_EQ(shop[0].header("Cookie"), "PHPSESSID=fresh1; seller=42");
}

TEST_F(MallLocalTest, FailedSignInTellsWhyAndLeavesSessionAndSettingsAlone) {
  app_->settings().writeSetting("b2b", "cookie", "old=1");
  app_->settings().writeSetting("b2b", "shop", "77");
  app_->mall().setCookie("old=1");
  app_->mall().setShopId("77");
  // A byte copy of the settings file, so any write at all, even of the same values, would show up
  // at the comparison below.
  const std::string before = readFileBytes(dir_ / "config.ini");
  mall_.setLogin(false, "登录成功");  // a friendly body without a cookie is no sign-in

  MallSignIn signIn(*app_);
  EXPECT_FALSE(signIn.signIn("station1", "wrong"));
  ASSERT_EQ(prompts_.messages().size(), 1u);
  const std::string message = prompts_.messages()[0];
  EXPECT_EQ(message, MallSignIn::failureMessage());
  EXPECT_NE(message.find("账号"), std::string::npos);
  EXPECT_NE(message.find("系统设置"), std::string::npos);
  EXPECT_EQ(readFileBytes(dir_ / "config.ini"), before);
  EXPECT_EQ(app_->mall().cookie(), "old=1");
  EXPECT_EQ(app_->mall().shopId(), "77");
  // No shop request follows a failed sign-in.
  EXPECT_TRUE(mall_.requestsTo("/seller_api/Index/shop").empty());

  // No answer at all fails the same way.
  Deployment dead = app_->deployment();
  // A port with no listener, so the request fails without any answer; the offline context shares
  // the same directory, so the settings comparison still holds.
  dead.mallBase = "http://127.0.0.1:" + std::to_string(unusedLocalPort());
  AppContext offline(dir_.str(), dead, clock_, prompts_);
  EXPECT_FALSE(MallSignIn(offline).signIn("station1", "pw1"));
  EXPECT_EQ(readFileBytes(dir_ / "config.ini"), before);
}

TEST_F(MallLocalTest, SignInWindowFormFillsOnlyForTheAccountHolder) {
  // With "真" stored, the form's box starts ticked; setDontUseMall(false) writes "假" back under the
  // same key.
  app_->settings().writeSetting("jmpz", "scts", "真");
  MallSignIn signIn(*app_);
  MallSignIn::Form holder = signIn.initialForm();
  EXPECT_EQ(holder.user, "station1");
  EXPECT_EQ(holder.password, "pw1");
  EXPECT_TRUE(holder.dontUseMall);

  // Under any role other than the account holder's, the user and password stay empty.
  app_->session().role = "站长";
  signIn.setDontUseMall(false);
  MallSignIn::Form staff = signIn.initialForm();
  EXPECT_EQ(staff.user, "");
  EXPECT_EQ(staff.password, "");
  EXPECT_FALSE(staff.dontUseMall);
  EXPECT_EQ(setting("jmpz", "scts"), "假");
}

TEST_F(MallLocalTest, StartupOpensSignInBeforeTheShopIdOnlyWithoutCookieAndUntickedBox) {
  // The window opens only when no cookie is stored and the box is not "真"; a stored cookie is
  // tried first even when it turns out wrong.
  struct Case {
    const char* cookie;
    const char* ewm;
    bool opens;
  } cases[] = {
      {"", "", true},  // fresh installation
      {"", "假", true},
      {"", "真", false},   // the user asked not to be bothered at start-up
      {"s=1", "", false},  // a stored session is tried first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("cookie=") + c.cookie + " ewm=" + c.ewm);
    app_->settings().writeSetting("b2b", "cookie", c.cookie);
    app_->settings().writeSetting("jmpz", "ewm", c.ewm);
    signInOpened_ = 0;
    MallStartup startup(*app_, hooks_);
    // restoreSession returns true exactly when "ewm" is "真", and leaves the stored cookie (even an
    // empty one) in the session.
    EXPECT_EQ(startup.restoreSession(), std::string(c.ewm) == "真");
    EXPECT_EQ(app_->mall().cookie(), c.cookie);
    const std::size_t shopRequests = mall_.requestsTo("/seller_api/Index/shop").size();
    startup.signInAndTestSession();
    EXPECT_EQ(signInOpened_, c.opens ? 1 : 0);
    if (c.opens) {
      // The window opened while the shop-request count was still the one from before
      // signInAndTestSession, so it came before that call's shop request.
      EXPECT_EQ(shopRequestsBeforeSignIn_, shopRequests);
    }
    // Each start-up makes exactly one shop request, whether the window opened or not.
    EXPECT_EQ(mall_.requestsTo("/seller_api/Index/shop").size(), shopRequests + 1);
    EXPECT_EQ(app_->mall().shopId(), "123");
  }
}

TEST_F(MallLocalTest, ExpiredSessionIsRecognisedByTheSignInPageTitle) {
  app_->settings().writeSetting("b2b", "cookie", "s=dead");
  struct Case {
    const char* answer;
    const char* ewm;
    bool opens;
  } cases[] = {
      {"<html><head><title>登录 - 商户管理系统</title></head></html>", "", true},
      {"<html><head><title>登录 - 商户管理系统</title></head></html>", "真", false},
      {"1024", "", false},
      {"", "", false},  // no answer is no proof of an expired session
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    mall_.setNewOrder(c.answer);
    app_->settings().writeSetting("jmpz", "ewm", c.ewm);
    signInOpened_ = 0;
    MallStartup startup(*app_, hooks_);
    startup.restoreSession();
    startup.signInAndTestSession();
    EXPECT_EQ(signInOpened_, c.opens ? 1 : 0);
  }
  auto probes = mall_.requestsTo("/seller_api/Order/neworder");
  ASSERT_FALSE(probes.empty());
  EXPECT_EQ(probes.back().method, "POST");
  // The probe is a POST with the shop id in the query, an empty body and the stored cookie.
  EXPECT_EQ(probes.back().target, "/seller_api/Order/neworder?shop=123");
  EXPECT_EQ(probes.back().body, "");
  EXPECT_EQ(probes.back().header("Cookie"), "s=dead");
}

TEST_F(MallLocalTest, ShopIdDecidesTheShopMenuItems) {
  // Only digits are a shop id; any other answer is kept as no shop id.
  struct Case {
    const char* shop;
    const char* kept;
    bool enabled;
    const char* probeTarget;
  } cases[] = {
      {"123", "123", true, "/seller_api/Order/neworder?shop=123"},
      {"12a", "", false, "/seller_api/Order/neworder?shop="},
      {"", "", false, "/seller_api/Order/neworder?shop="},
      {"1&x=2", "", false, "/seller_api/Order/neworder?shop="},
  };
  app_->settings().writeSetting("b2b", "cookie", "s=1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shop);
    mall_.setShop(c.shop);
    MallStartup startup(*app_, hooks_);
    startup.restoreSession();
    startup.signInAndTestSession();
    EXPECT_EQ(app_->mall().shopId(), c.kept);
    EXPECT_EQ(startup.decideMenus().shopItemsEnabled, c.enabled);
    EXPECT_EQ(mall_.requestsTo("/seller_api/Order/neworder").back().target, c.probeTarget);
  }
}

TEST_F(MallLocalTest, FirstSignInStartsThePollerElseTheHolderIsOfferedAShop) {
  struct Case {
    const char* b2bdl;
    const char* role;
    bool poller;
    bool offer;
  } cases[] = {
      {"真", "超级管理员", true, false}, {"真", "站长", true, false},
      {"", "超级管理员", false, true},   {"", "站长", false, false},
      {"1", "超级管理员", false, true},  {"true", "站长", false, false},
      {"Y", "超级管理员", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.b2bdl) + " " + c.role);
    app_->settings().writeSetting("b2b", "b2bdl", c.b2bdl);
    app_->session().role = c.role;
    pollerStarted_ = 0;
    MallStartup startup(*app_, hooks_);
    MallMenuState state = startup.decideMenus();
    EXPECT_EQ(state.newOrderPollerStarted, c.poller);
    EXPECT_EQ(pollerStarted_, c.poller ? 1 : 0);
    EXPECT_EQ(state.openShopVisible, c.offer);
  }
}

TEST_F(MallLocalTest, MenuStaffRegistrationShowsTheShopsCodeOrTheSampleForStation5) {
  MallActions actions(*app_, hooks_);
  // With no shop id the code shows a second warning and a sample code for station 5.
  app_->mall().setShopId("");
  actions.menuStaffRegistration(picture_);
  EXPECT_EQ(
      prompts_.messages(),
      (std::vector<std::string>{"这里是商城员工注册扫码接口",
                                "请先开通商城系统！您的商铺二维码尚未开通，以下二维码只是样品"}));
  const std::string sample = mall_.url() + "/shop_mobile/login/reg?milkstation=5*milkstaff=1";
  // The text goes in unencoded; the asterisk keeps it one parameter.
  EXPECT_EQ(mall_.qrTargets(), (std::vector<std::string>{qrTarget(sample)}));
  EXPECT_EQ(pictures_, (std::vector<std::string>{"QR:" + qrTarget(sample)}));

  prompts_.clear();
  app_->mall().setShopId("123");
  actions.menuStaffRegistration(picture_);
  // With a shop id of digits, only the first message is shown, and the code carries that id.
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"这里是商城员工注册扫码接口"}));
  EXPECT_EQ(pictures_.back(),
            "QR:" + qrTarget(mall_.url() + "/shop_mobile/login/reg?milkstation=123*milkstaff=1"));
  // "ewm" was never set in this test, so nothing opens in the browser.
  EXPECT_TRUE(browser_.empty());
}

TEST_F(MallLocalTest, ShopPageButtonsWithoutAShop) {
  MallActions actions(*app_, hooks_);
  // No shop id, or a page sent in its place (the sign-in page that an expired
  // cookie gets): no shop, in every place that asks.
  for (const char* shop : {"", "<html><title>登录 - 商户管理系统</title></html>", "12a"}) {
    // The setter refuses anything that is not all digits, so a sign-in page or "12a" reads back as
    // an empty id.
    app_->mall().setShopId(shop);
    EXPECT_FALSE(app_->mall().shopIdValid());
    EXPECT_EQ(app_->mall().shopId(), "");
    for (const char* ewm : {"假", "真"}) {
      SCOPED_TRACE(std::string(shop) + " " + ewm);
      app_->settings().writeSetting("jmpz", "ewm", ewm);
      prompts_.clear();
      browser_.clear();
      actions.pageStaffRegistration(picture_);
      actions.pageShopQr(picture_);
      ASSERT_EQ(prompts_.messages().size(), 2u);
      EXPECT_EQ(prompts_.messages()[0], "商城未开通或未登录");
      const std::string shopQr = prompts_.messages()[1];
      EXPECT_EQ(shopQr, MallActions::noShopQrMessage());
      EXPECT_EQ(shopQr.rfind("商城未开通或未登录，请联系", 0), 0u);
      EXPECT_NE(shopQr.find("0.01"), std::string::npos);
      // Only the mall's home page, and only when the user can't see pictures.
      EXPECT_EQ(browser_, std::string(ewm) == "真" ? std::vector<std::string>{mall_.url()}
                                                   : std::vector<std::string>{});
    }
  }
  // Without a shop no QR image is fetched and no picture is shown.
  EXPECT_TRUE(pictures_.empty());
  EXPECT_TRUE(mall_.qrTargets().empty());
}

TEST_F(MallLocalTest, QrCodesOpenInTheBrowserWhenAskedExceptAtStartUp) {
  app_->settings().writeSetting("jmpz", "ewm", "真");
  app_->mall().setShopId("123");
  MallActions actions(*app_, hooks_);
  const std::string registration =
      mall_.url() + "/shop_mobile/login/reg?milkstation=123*milkstaff=1";
  const std::string shopIndex = mall_.url() + "/shop_mobile/index/shop_index?shop_id=123";

  MallStartup startup(*app_, hooks_);
  // Start-up shows the staff-site code as a picture only, even with "真" set.
  startup.showStaffSiteQr(picture_);
  EXPECT_TRUE(browser_.empty());
  EXPECT_EQ(pictures_.back(), "QR:" + qrTarget(mall_.url() + "/staff"));

  actions.pageStaffRegistration(picture_);
  actions.pageShopQr(picture_);
  actions.menuOrderEntry(picture_);
  // With "真", each page action opens the QR image address itself in the browser, and the shop
  // index address uses the text-first form.
  EXPECT_EQ(browser_, (std::vector<std::string>{qrUrl(registration), qrUrl(shopIndex, true),
                                                qrUrl(mall_.url() + "/staff")}));
  // The pictures are still fetched and shown: one from start-up plus three from the actions.
  EXPECT_EQ(pictures_.size(), 4u);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"这里是配送员（送奶员）扫码录入订单接口，也可直接打开网站\n" +
                                      mall_.url() + "/staff"}));
  // Each picture is fetched every time, with the shop index in the second form.
  EXPECT_EQ(mall_.qrTargets(), (std::vector<std::string>{
                                   qrTarget(mall_.url() + "/staff"), qrTarget(registration),
                                   qrTarget(shopIndex, true), qrTarget(mall_.url() + "/staff")}));

  app_->settings().writeSetting("jmpz", "ewm", "假");
  browser_.clear();
  actions.pageShopQr(picture_);
  EXPECT_TRUE(browser_.empty());
  // With "假", the same action shows the picture and opens nothing.
  EXPECT_EQ(pictures_.back(), "QR:" + qrTarget(shopIndex, true));
}

TEST_F(MallLocalTest, StaffIdsAndMallIdLookup) {
  app_->mall().setCookie("s=1");
  // The default listing is shown as the mall sent it.
  MallActions(*app_, hooks_).showStaffIds();
  // An empty answer or an error page is no list of ids.
  mall_.setStaffList(200, " \r\n");
  MallActions(*app_, hooks_).showStaffIds();
  // A 500 answer is named by its status and reason phrase, and its HTML body is not shown.
  mall_.setStaffList(500, "<html>Internal Server Error</html>");
  MallActions(*app_, hooks_).showStaffIds();
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{
                "员工ID：101 配送员1<br />102 配送员2", "商城没有回答商铺员工ID，请稍后再试",
                "没有读到商铺员工ID（500 Internal Server Error），请检查网络后再试"}));

  MallClient client(app_->http(), app_->deployment().mallBase, app_->mall());
  EXPECT_EQ(client.lookupStaffMallId("13912345678"), "5071");
  // Spaces around the number are trimmed before the lookup.
  EXPECT_EQ(client.lookupStaffMallId(" 13912345678 "), "5071");
  EXPECT_EQ(client.lookupStaffMallId("13800000000"), "");
  const std::size_t asked = mall_.requestsTo("/seller_api/Index/staff").size();
  // Not a mobile number: no request that could carry extra parameters.
  for (const char* bad : {"", "139&username=1", "139 123", "１３９"})
    EXPECT_EQ(client.lookupStaffMallId(bad), "") << bad;
  auto staff = mall_.requestsTo("/seller_api/Index/staff");
  EXPECT_EQ(staff.size(), asked);
  // Requests 0 to 2 are the three listings, so index 3 is the first lookup, sent with the session
  // cookie.
  EXPECT_EQ(staff[3].target, "/seller_api/Index/staff?username=13912345678");
  EXPECT_EQ(staff[3].header("Cookie"), "s=1");
}

TEST_F(MallLocalTest, BulkRegistrationSendsOneExactQueryPerStaffMember) {
  app_->mall().setCookie("s=1");
  app_->mall().setShopId("123");
  StaffRow a, b, c, unread;
  a.id = "1", a.name = "张三", a.tel = "13912345678";
  b.id = "2", b.name = "Li Si", b.tel = "13800000001";
  // The third member's number has a dash, and the default row has no number at all; neither is
  // sent.
  c.id = "3", c.name = "王五", c.tel = "138-0000";
  app_->staffCache().replace({a, unread, b, c});

  // Two rows go out; the message names only the row whose number has non-digits, and the empty row
  // is skipped silently.
  EXPECT_EQ(MallActions(*app_, hooks_).registerStaffOnMall(), 2);
  auto sent = mall_.requestsTo("/seller_api/index/plreg");
  ASSERT_EQ(sent.size(), 2u);
  // 2024-01-01 08:00:00 on the station's clock, counted from 1970-01-01 08:00.
  const std::string tail =
      "&sex=0&is_agent=0&pid=0&agent_level=0&total_bonus=0.000&points=0&cash_points=0"
      "&predeposit=0.00&use_predeposit=0.00&wish=0&regdate=1704067200&lastdate=1704067200"
      "&groupid=0&areaid=0&message=5&islock=0&milkstation=123&staff=0&milkstaff=1";
  const std::string head = "/seller_api/index/plreg?reg_type=mobile&wechat_subscribe=0&username=";
  const std::string secret = "&salt=Lx7q2M&password=6fa6c8c14bb9c5d3a794e79d55e36107";
  EXPECT_EQ(sent[0].target, head + "13912345678" + secret +
                                "&checked=1&address_id=0&nickname=%E5%BC%A0%E4%B8%89" + tail);
  EXPECT_EQ(sent[1].target, head + "13800000001" + secret +
                                "&checked=1&address_id=0&nickname=%4C%69%20%53%69" + tail);
  for (const auto& r : sent) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.header("Cookie"), "s=1");
  }
  EXPECT_EQ(
      prompts_.messages(),
      std::vector<std::string>{"商城注册了2个员工。\n以下员工的手机号码不是数字，未注册：王五"});

  // "停止" during the first registration: the rest is not sent, and said.
  prompts_.clear();
  // The wait hook runs while a request is pending; asking to stop there lets the pending
  // registration finish and sends nothing after it.
  app_->http().setWaitHook([&] {
    if (app_->progress().running()) app_->progress().requestStop();
  });
  // One more request (3 in all), and the other 3 of the 4 cached rows, including the unsendable
  // ones, are reported as not submitted.
  EXPECT_EQ(MallActions(*app_, hooks_).registerStaffOnMall(), 1);
  // The hook is cleared so the later calls run to the end.
  app_->http().setWaitHook({});
  EXPECT_EQ(mall_.requestsTo("/seller_api/index/plreg").size(), 3u);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"注册已停止：商城注册了1个员工。其余3个员工没有提交。"}));

  // Without the station's shop id there is no shop to register to.
  prompts_.clear();
  app_->mall().setShopId("");
  EXPECT_EQ(MallActions(*app_, hooks_).registerStaffOnMall(), 0);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"商城未开通或未登录"}));
  // The client refuses on its own without a shop id and gives the same text as its error.
  EXPECT_EQ(MallClient(app_->http(), app_->deployment().mallBase, app_->mall())
                .registerStaffMember(a.tel, a.name, 0)
                .error,
            "商城未开通或未登录");

  prompts_.clear();
  app_->staffCache().replace({});
  EXPECT_EQ(MallActions(*app_, hooks_).registerStaffOnMall(), 0);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请在主页设置中添加员工信息！"}));
  // Still 3, so neither the missing shop id nor the empty cache sent anything.
  EXPECT_EQ(mall_.requestsTo("/seller_api/index/plreg").size(), 3u);
}

}  // namespace

// The mall's listings end every item with "<br />"; blank text after the last
// one is no item, anything else is; what does not make whole records is
// refused rather than shifted.
TEST(MallListsTest, AnAnswerSplitsIntoWholeRecordsOrIsRefused) {
  using Records = std::vector<std::vector<std::string>>;
  const struct {
    const char* answer;
    std::size_t per;
    std::optional<Records> records;
  } cases[] = {
      {"a<br />b<br />c<br />d<br />", 2, Records{{"a", "b"}, {"c", "d"}}},
      {"a<br />b<br />\r\n", 2, Records{{"a", "b"}}},
      {"a<br />b", 2, Records{{"a", "b"}}},
      {"a<br /><br />", 2, Records{{"a", ""}}},
      {"<br />", 1, Records{{""}}},
      {"a<br /><br />c<br />", 3, Records{{"a", "", "c"}}},
      {"  \r\n", 3, Records{}},
      {"a<br />b<br />c<br />", 2, std::nullopt},
      {"a<br />b<br /> x", 2, std::nullopt},
      {"a<br />", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    // nullopt means refused, which differs from an empty list for a blank answer.
    EXPECT_EQ(mall::splitRecords(c.answer, c.per), c.records) << c.answer << " / " << c.per;
  }
}
