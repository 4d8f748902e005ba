// QR sign-in against the running station-cloud (page, picture, long poll,
// login check, then "wx_login"), and against small local servers for what
// it must survive: pages without the markers, a status that never confirms,
// a platform that is down.
#include "shell/qr_sign_in.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/text.h"
#include "station/account_client.h"
#include "support/cloud_env.h"
#include "support/local_http_server.h"

namespace {

using namespace std::chrono_literals;

// Runs the watcher on its own thread, as the sign-in window does.
struct Watcher {
  Watcher(QrSignIn& qr, const QrPage& page, int state)
      : thread([this, &qr, page, state] {
          result = qr.waitForScan(page, state, stop);
          done = true;
        }) {}
  ~Watcher() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  std::optional<std::string> finish() {
    thread.join();
    return result;
  }

  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::optional<std::string> result;
  std::thread thread;
};

class QrSignInCloud : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_CLOUD(); }

  HttpAccess http_;
};

TEST_F(QrSignInCloud, FetchPageFindsThePictureAndTheStatusAddress) {
  const Deployment& d = cloudDeployment();
  QrSignIn qr(http_, d);
  auto page = qr.fetchPage(newQrState());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->imageUrl.rfind(QrSignIn::originOf(d.wxOpenBase) + "/connect/qrcode/", 0), 0u)
      << page->imageUrl;
  EXPECT_EQ(page->statusUrl.rfind(d.wxOpenBase + "/connect/l/qrconnect?uuid=", 0), 0u)
      << page->statusUrl;
  EXPECT_EQ(qr.fetchImage(*page).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The whole way: the phone confirms while the watcher waits, the watcher
// comes back with the login check's reply, and its two pieces sign in the
// account linked to that open id.
TEST_F(QrSignInCloud, ConfirmedScanGivesTheLoginReplyThatSignsIn) {
  const std::string openid = "oTEST" + std::to_string(newQrState()) + "qr_sign_in";
  const std::string user = makeTestAccount("secret1", "|800|1700|扫码奶站|||||", openid);
  QrSignIn qr(http_, cloudDeployment());
  const int state = newQrState();
  auto page = qr.fetchPage(state);
  ASSERT_TRUE(page);

  Watcher watcher(qr, *page, state);
  std::this_thread::sleep_for(300ms);  // let it get into a long poll first
  ASSERT_EQ(confirmScan(openid, state), 200);
  auto reply = watcher.finish();
  ASSERT_TRUE(reply);
  WxLoginPieces pieces = QrSignIn::splitLoginReply(*reply);
  EXPECT_FALSE(pieces.accessToken.empty()) << *reply;
  EXPECT_EQ(pieces.openId, openid);

  SystemClock clock;
  AccountClient account(http_, cloudDeployment(), clock);
  JsonReader json, msg;
  ASSERT_TRUE(json.parse(account.call(
      "wx_login",
      {{"openid", pieces.openId}, {"access_token", pieces.accessToken}, {"inv", "1"}})));
  ASSERT_TRUE(msg.parse(json.getJson("msg")));
  EXPECT_EQ(msg.getText("user"), user);
}

TEST_F(QrSignInCloud, StopEndsAWatcherThatIsWaiting) {
  QrSignIn qr(http_, cloudDeployment());
  const int state = newQrState();
  auto page = qr.fetchPage(state);
  ASSERT_TRUE(page);
  Watcher watcher(qr, *page, state);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(watcher.done);
  watcher.stop = true;
  EXPECT_EQ(watcher.finish(), std::nullopt);
}

// ---- against local servers ------------------------------------------------

const std::string kImageTag =
    "<div><img class=\"qrcode lightBorder\" src=\"/connect/qrcode/abc\" /></div>\n";

std::string statusScript(const std::string& statusUrl, const std::string& afterQuote = "\"") {
  return "<script>\n\tvar fordevtool = \"" + statusUrl + afterQuote +
         "\n\tconsole.log('devtool use', fordevtool)\n</script>\n";
}

TEST(QrSignInPage, AddressesComeFromTheMarkersOrThereIsNoQrCode) {
  const std::string status = "http://127.0.0.1:1/connect/l/qrconnect?uuid=abc";
  struct Case {
    const char* name;
    std::string page;
    bool found;
  } cases[] = {
      {"both markers", "<html>" + kImageTag + statusScript(status) + "</html>", true},
      {"no picture", "<html>" + statusScript(status) + "</html>", false},
      {"no status script", "<html>" + kImageTag + "</html>", false},
      {"a semicolon after the status address", kImageTag + statusScript(status, "\";"), false},
      {"picture without its closing tag",
       "<img class=\"qrcode lightBorder\" src=\"/connect/qrcode/abc\">" + statusScript(status),
       false},
      {"an error page", "<p>AppID参数错误</p>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer platform;
    platform.server().Get("/connect/qrconnect",
                          [&](const httplib::Request&, httplib::Response& res) {
                            res.set_content(c.page, "text/html; charset=utf-8");
                          });
    ASSERT_TRUE(platform.start());
    Deployment d;
    d.wxOpenBase = platform.url();
    d.mallBase = "http://mall.example:8080";
    HttpAccess http;
    QrSignIn qr(http, d);
    auto page = qr.fetchPage(123456789);
    ASSERT_EQ(page.has_value(), c.found);
    if (page) {
      EXPECT_EQ(page->imageUrl, platform.url("/connect/qrcode/abc"));
      EXPECT_EQ(page->statusUrl, status);
    }
    // The request: the documented query, and no headers of the program's own.
    SeenRequest seen = platform.lastRequest();
    EXPECT_EQ(seen.target, "/connect/qrconnect?appid=" + d.wxAppId + "&redirect_uri=" +
                               text::urlEncode("http://mall.example:8080/login.php") +
                               "&response_type=code&scope=snsapi_login&state=123456789");
    for (const char* header : {"Cookie", "Accept-Language", "Accept-Encoding", "Cache-Control"}) {
      EXPECT_FALSE(seen.hasHeader(header)) << header;
    }
  }

  // The platform is down.
  Deployment d;
  d.wxOpenBase = "http://127.0.0.1:" + std::to_string(unusedLocalPort());
  HttpAccess http;
  QrSignIn qr(http, d);
  EXPECT_EQ(qr.fetchPage(123456789), std::nullopt);
}

// A platform whose status address never confirms: each round still asks the
// login check (with an empty code), quick rounds are stretched so they can't
// spin, and the stop flag ends it all with nothing.
TEST(QrSignInWatch, NeverConfirmedStatusEndsWithNothingWhenStopped) {
  LocalHttpServer platform;
  platform.server().Get("/status", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("window.wx_errcode=402;window.wx_code='';", "application/javascript");
  });
  platform.server().Get("/loginyz.php", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"errcode":41008,"errmsg":"missing code"})", "text/plain");
  });
  ASSERT_TRUE(platform.start());
  Deployment d;
  d.wxOpenBase = platform.url();
  d.mallBase = platform.url();
  HttpAccess http;
  QrSignIn qr(http, d);
  {
    Watcher watcher(qr, QrPage{platform.url("/image"), platform.url("/status")}, 987654321);
    std::this_thread::sleep_for(1500ms);
    watcher.stop = true;
    EXPECT_EQ(watcher.finish(), std::nullopt);
  }
  int statusRounds = 0, checks = 0;
  for (const SeenRequest& r : platform.requests()) {
    if (r.path == "/status") ++statusRounds;
    if (r.path == "/loginyz.php") {
      ++checks;
      EXPECT_EQ(r.target, "/loginyz.php?code=&state=987654321");
    }
  }
  EXPECT_GE(statusRounds, 1);
  EXPECT_GE(checks, 1);
  // Without the stretch this would be thousands of rounds in 1.5 seconds.
  EXPECT_LE(statusRounds, 5);
}

// A platform that is down, and one that accepts and never answers: the stop
// flag ends the watcher in the middle of its request, not a minute later when
// the request would give up by itself.
TEST(QrSignInWatch, StopEndsAWatcherWhosePlatformIsDownOrSilent) {
  RawTcpServer silent([](const std::string&) { return std::nullopt; });
  const std::string dead = "http://127.0.0.1:" + std::to_string(unusedLocalPort());
  for (const std::string& base : {dead, silent.url()}) {
    SCOPED_TRACE(base);
    Deployment d;
    d.mallBase = dead;
    HttpAccess http;
    QrSignIn qr(http, d);
    Watcher watcher(qr, QrPage{base + "/image", base + "/status"}, 123456789);
    std::this_thread::sleep_for(300ms);
    watcher.stop = true;
    // Far more than the tenth of a second it takes, far less than a request's
    // own one-minute limit.
    for (int i = 0; i < 200 && !watcher.done; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(watcher.done);
    EXPECT_EQ(watcher.finish(), std::nullopt);
  }
}

TEST(QrSignInReply, SplitsIntoAccessTokenAndOpenId) {
  struct Case {
    std::string reply, token, openid;
  } cases[] = {
      {"tok123|||||oOPENID", "tok123", "oOPENID"},
      {"tok|||||a|||||b", "tok", "a|||||b"},  // at most two pieces
      {"|||||oOPENID", "", "oOPENID"},
      {R"({"errcode":40029,"errmsg":"invalid code"})",
       R"({"errcode":40029,"errmsg":"invalid code"})", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    WxLoginPieces p = QrSignIn::splitLoginReply(c.reply);
    EXPECT_EQ(p.accessToken, c.token) << c.reply;
    EXPECT_EQ(p.openId, c.openid) << c.reply;
  }
}

TEST(QrSignInState, DrawsFromTheWholeRange) {
  int lowest = 1000000000, highest = 100000000;
  for (int i = 0; i < 2000; ++i) {
    int s = newQrState();
    ASSERT_GE(s, 100000000);
    ASSERT_LE(s, 1000000000);
    lowest = std::min(lowest, s);
    highest = std::max(highest, s);
  }
  EXPECT_LT(lowest, 200000000);
  EXPECT_GT(highest, 900000000);
}

}  // namespace
