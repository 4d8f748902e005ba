// Two station-cloud processes in front of one database serve one station as
// if they were one: nothing a request needs is kept in only one process's
// memory. The QR sign-in is shown by one, polled and spent at the other; a
// station token drawn from one is taken by the other; a revoke at one is
// refused by the other within the station-token cache's few seconds. Both
// run beside the test run's shared database (support/own_cloud.h).
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/account_client.h"
#include "support/cloud_env.h"
#include "support/own_cloud.h"

namespace {

// A service of its own beside the shared one: only its main listener;
// polls wait up to a minute unless a scan ends them.
bool startBesideShared(OwnCloud& own) {
  return own.startBeside(cloudConfig().path, OwnCloud::mainListenerOnly(60));
}

// The deployment a program would have with every service at `url`.
Deployment deploymentAt(const std::string& url) {
  Deployment d = cloudDeployment();
  d.accountBase = d.relayBase = d.wxOpenBase = d.mallBase = url;
  return d;
}

class TwoInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    ASSERT_TRUE(startBesideShared(a_)) << a_.log();
    ASSERT_TRUE(startBesideShared(b_)) << b_.log();
  }

  std::string msgOf(const std::string& reply) {
    JsonReader json;
    return json.parse(reply) ? json.getJson("msg") : "<not json: " + reply + ">";
  }

  OwnCloud a_, b_;
  HttpAccess http_;
  SystemClock clock_;
};

TEST_F(TwoInstances, QrSignInShownOnOneIsConfirmedPolledAndSpentOnTheOther) {
  const std::string openid = "oTWO" + std::to_string(clock_.unixMilliseconds());
  const std::string user = makeTestAccount("pw2", "|800|1700|||||||", openid);
  const Deployment& d = cloudDeployment();
  const std::string state = std::to_string(clock_.unixMilliseconds() % 1000000000);

  httplib::Client a("127.0.0.1", a_.port()), b("127.0.0.1", b_.port());
  a.set_read_timeout(30, 0);
  b.set_read_timeout(30, 0);
  auto page = a.Get("/connect/qrconnect?appid=" + d.wxAppId +
                    "&redirect_uri=x&response_type=code&scope=snsapi_login&state=" + state);
  ASSERT_TRUE(page);
  const std::string uuid =
      text::textBetween(page->body, "src=#引号/connect/qrcode/", "#引号 /></div>");
  ASSERT_FALSE(uuid.empty()) << page->body;
  // The picture of A's code is served by B too.
  auto picture = b.Get("/connect/qrcode/" + uuid);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(b.Get("/connect/l/qrconnect?uuid=" + uuid + "&wait=0")->body,
            "window.wx_errcode=408;window.wx_code='';");

  // B waits (up to ten seconds) while the scan is confirmed at A: B's poll
  // ends with the code, long before its wait runs out.
  auto poll = std::async(std::launch::async, [&] {
    httplib::Client waiting("127.0.0.1", b_.port());
    waiting.set_read_timeout(30, 0);
    auto res = waiting.Get("/connect/l/qrconnect?uuid=" + uuid + "&wait=10");
    return res ? res->body : std::string("<no answer>");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto confirmed = a.Post("/admin/wx/confirm", {{"X-Admin-Token", cloudConfig().adminToken}},
                          httplib::Params{{"openid", openid}, {"state", state}});
  ASSERT_TRUE(confirmed);
  ASSERT_EQ(confirmed->status, 200) << confirmed->body;
  const std::string answer = poll.get();
  const std::string code =
      text::textBetween(answer, "window.wx_errcode=405;window.wx_code='", "';");
  ASSERT_FALSE(code.empty()) << answer;

  // The code is spent at B, once: A refuses it afterwards.
  auto check = b.Get("/loginyz.php?code=" + code + "&state=" + state);
  ASSERT_TRUE(check);
  const std::size_t sep = check->body.find("|||||");
  ASSERT_NE(sep, std::string::npos) << check->body;
  EXPECT_EQ(check->body.substr(sep + 5), openid);
  EXPECT_NE(a.Get("/loginyz.php?code=" + code + "&state=" + state)->body.find("40029"),
            std::string::npos);
  // A's poll sees the spent code as a waiting scan again.
  EXPECT_EQ(a.Get("/connect/l/qrconnect?uuid=" + uuid + "&wait=0")->body,
            "window.wx_errcode=408;window.wx_code='';");

  // The access token B handed out signs the station in at A, once.
  const Deployment toA = deploymentAt(a_.url()), toB = deploymentAt(b_.url());
  AccountClient atA(http_, toA, clock_);  // keeps a reference to the deployment
  AccountClient atB(http_, toB, clock_);
  const std::string token = check->body.substr(0, sep);
  auto wxLogin = [&](AccountClient& at) {
    return msgOf(at.call("wx_login", {{"openid", openid}, {"access_token", token}, {"inv", "1"}}));
  };
  JsonReader msg;
  const std::string signedIn = wxLogin(atA);
  ASSERT_TRUE(msg.parse(signedIn)) << signedIn;
  EXPECT_EQ(msg.getText("user"), user);
  EXPECT_EQ(wxLogin(atB), "\"授权无效\"");
}

TEST_F(TwoInstances, StationTokenOfOneServesAtTheOtherUntilARevokeThere) {
  const std::string user = makeTestAccount("pw3");
  const std::string token = stationTokenFor(deploymentAt(a_.url()), user, "pw3");
  ASSERT_FALSE(token.empty());
  const std::string read =
      RelayCommand::query(1, "wz", "eruyi_user", "`username`", "`username`='" + user + "'");
  auto readAtB = [&] {
    RelayClient relay(http_, b_.url(), cloudDeployment().relayKey);
    relay.setStationToken(token);
    return relay.send(read);
  };
  const RelayRead first = readAtB();
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.text, user);

  httplib::Client a("127.0.0.1", a_.port());
  auto revoked = a.Post("/admin/station/revoke", {{"X-Admin-Token", cloudConfig().adminToken}},
                        httplib::Params{{"username", user}});
  ASSERT_TRUE(revoked);
  ASSERT_EQ(revoked->status, 200) << revoked->body;
  // B believed the token for at most a few seconds (station_tokens.cpp's
  // kRecheck, 5 s); a little more than that is allowed here.
  bool refused = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!refused && std::chrono::steady_clock::now() < until) {
    const RelayRead again = readAtB();
    refused = !again.ok && again.error.find("登录已失效") != std::string::npos;
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(refused);
}

}  // namespace
