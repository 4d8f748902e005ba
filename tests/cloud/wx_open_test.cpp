// The WeChat QR sign-in stand-in over real HTTP: the sign-in page and its
// markers, the picture, the long poll, the admin action standing for the
// phone's scan, and the mall's one-time code check.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "data/text.h"
#include "support/cloud_env.h"

namespace {

// Each test gets a fresh httplib client aimed at the deployment's wxOpenBase. The 30-second read
// timeout leaves room for polls that are allowed to wait, while the helpers below build the
// requests the tests repeat.
class WxOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    client_ = std::make_unique<httplib::Client>(cloudDeployment().wxOpenBase);
    client_->set_read_timeout(30, 0);
  }

  // Only redirect_uri is fixed, URL-encoded to the mall's login page. The appid and state go in
  // exactly as passed, so the parameter test can send a wrong or empty appid.
  std::string connectPath(const std::string& state, const std::string& appid) {
    return "/connect/qrconnect?appid=" + appid +
           "&redirect_uri=" + text::urlEncode(cloudDeployment().mallBase + "/login.php") +
           "&response_type=code&scope=snsapi_login&state=" + state;
  }

  // Shows a sign-in page for the state; returns its uuid (empty on failure).
  std::string showPage(const std::string& state) {
    // The uuid is whatever lies between the picture address prefix and the tag's end. It comes
    // back empty when the request fails or the page has no picture, as the error pages in
    // WrongParametersGiveAnErrorPageWithoutTheMarkers don't.
    auto res = client_->Get(connectPath(state, cloudDeployment().wxAppId));
    if (!res) return {};
    return text::textBetween(res->body, "src=#引号/connect/qrcode/", "#引号 /></div>");
  }

  // The default "&wait=0" asks for an answer at once. Passing "" sends no wait parameter at all,
  // as the check that a code stays on offer does.
  std::string poll(const std::string& uuid, const std::string& extra = "&wait=0") {
    auto res = client_->Get("/connect/l/qrconnect?uuid=" + uuid + extra);
    return res ? res->body : "<no answer>";
  }

  // An empty token leaves out the X-Admin-Token header entirely, and an empty state leaves out the
  // state field. A return of -1 means no reply came, which no HTTP status can equal.
  int confirm(const std::string& openid, const std::string& state,
              const std::string& token = cloudConfig().adminToken) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("X-Admin-Token", token);
    httplib::Params params{{"openid", openid}};
    if (!state.empty()) params.emplace("state", state);
    auto res = client_->Post("/admin/wx/confirm", headers, params);
    return res ? res->status : -1;
  }

  std::string loginyz(const std::string& code, const std::string& state) {
    auto res = client_->Get("/loginyz.php?code=" + code + "&state=" + state);
    return res ? res->body : "<no answer>";
  }

  // Empty unless the poll answer carries the confirmed-scan prefix, so an empty result doubles as
  // "no code yet".
  static std::string codeOf(const std::string& pollAnswer) {
    return text::textBetween(pollAnswer, "window.wx_errcode=405;window.wx_code='", "';");
  }

  std::unique_ptr<httplib::Client> client_;
};

TEST_F(WxOpen, SignInPageCarriesThePictureAndTheStatusAddress) {
  const Deployment& d = cloudDeployment();
  auto res = client_->Get(connectPath("123456789", d.wxAppId));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Checked as a substring, so any charset spelling that contains "utf-8" passes.
  EXPECT_NE(res->get_header_value("Content-Type").find("utf-8"), std::string::npos);
  const std::string& page = res->body;
  EXPECT_NE(page.find("<title>微信登录</title>"), std::string::npos);

  const std::string image = text::textBetween(
      page, "<img class=#引号qrcode lightBorder#引号 src=#引号", "#引号 /></div>");
  const std::string status = text::textBetween(page, "var fordevtool = #引号",
                                               "#引号\n\tconsole.log('devtool use', fordevtool)");
  // rfind with position 0 is a starts-with test: the picture address must be the relative
  // /connect/qrcode/ path.
  ASSERT_EQ(image.rfind("/connect/qrcode/", 0), 0u) << page;
  const std::string uuid = image.substr(std::string("/connect/qrcode/").size());
  EXPECT_GE(uuid.size(), 16u);
  // The status address is absolute under wxOpenBase and names the same uuid as the picture.
  EXPECT_EQ(status, d.wxOpenBase + "/connect/l/qrconnect?uuid=" + uuid);

  auto png = client_->Get(image);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  // The first eight bytes must be the PNG file signature.
  EXPECT_EQ(png->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // Every page load is a new QR code; an unknown one has no picture.
  EXPECT_NE(showPage("123456789"), uuid);
  // A uuid no page ever showed gets 404 rather than a picture.
  auto none = client_->Get("/connect/qrcode/NoSuchUuid0000000");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
}

TEST_F(WxOpen, WrongParametersGiveAnErrorPageWithoutTheMarkers) {
  const std::string good = cloudDeployment().wxAppId;
  const std::string redirect = text::urlEncode(cloudDeployment().mallBase + "/login.php");
  // In order: an unknown appid, an empty appid, no redirect_uri, and scope snsapi_userinfo instead
  // of snsapi_login.
  const std::string paths[] = {
      connectPath("1", "wx0000000000000000"),
      connectPath("1", ""),
      "/connect/qrconnect?appid=" + good + "&response_type=code&scope=snsapi_login&state=1",
      "/connect/qrconnect?appid=" + good + "&redirect_uri=" + redirect +
          "&response_type=code&scope=snsapi_userinfo&state=1",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto res = client_->Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body.find("qrcode lightBorder"), std::string::npos);
    EXPECT_EQ(res->body.find("fordevtool"), std::string::npos);
    EXPECT_NE(res->body.find("参数错误"), std::string::npos) << res->body;
  }
}

TEST_F(WxOpen, LongPollWaitsThenGivesTheCodeOfAConfirmedScan) {
  // Each test uses a state of its own because confirm finds the page by its state; a state with no
  // page gives 404 in ConfirmRefusesWithoutTheAdminTokenOrAnOpenId.
  const std::string state = "200000001";
  const std::string uuid = showPage(state);
  ASSERT_FALSE(uuid.empty());
  EXPECT_EQ(poll(uuid), "window.wx_errcode=408;window.wx_code='';");
  // An unknown uuid gets a different errcode from a known page that is still waiting.
  EXPECT_EQ(poll("NoSuchUuid0000000"), "window.wx_errcode=402;window.wx_code='';");

  ASSERT_EQ(confirm("oTESTopenid_confirm-1", state), 200);
  const std::string answer = poll(uuid);
  const std::string code = codeOf(answer);
  ASSERT_FALSE(code.empty()) << answer;
  EXPECT_EQ(answer, "window.wx_errcode=405;window.wx_code='" + code + "';");
  // The code stays on offer until it is spent.
  EXPECT_EQ(poll(uuid, ""), answer);

  const std::string reply = loginyz(code, state);
  // The check's reply is the access token, then "|||||", then the openid.
  const std::size_t sep = reply.find("|||||");
  ASSERT_NE(sep, std::string::npos) << reply;
  EXPECT_GT(sep, 0u);  // an access token
  EXPECT_EQ(reply.substr(sep + 5), "oTESTopenid_confirm-1");
  // Once the code is spent, the page answers as it did before the scan.
  EXPECT_EQ(poll(uuid), "window.wx_errcode=408;window.wx_code='';");
}

TEST_F(WxOpen, LoginCheckCodesAreSpentOnceAndBoundToTheirState) {
  const std::string state = "300000001";
  const std::string uuid = showPage(state);
  ASSERT_FALSE(uuid.empty());

  ASSERT_EQ(confirm("oTESTopenid_once", state), 200);
  const std::string first = codeOf(poll(uuid));
  ASSERT_FALSE(first.empty());
  EXPECT_NE(loginyz(first, state).find("|||||"), std::string::npos);
  // The second check of the same code must fail.
  EXPECT_EQ(loginyz(first, state).find("|||||"), std::string::npos);  // spent

  // A code taken to another state's check is refused, and spent by the try.
  ASSERT_EQ(confirm("oTESTopenid_once", state), 200);
  const std::string second = codeOf(poll(uuid));
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  // The code is refused for a different state, and that refused try still spends it, so the right
  // state fails on the next line.
  EXPECT_EQ(loginyz(second, "300000002").find("|||||"), std::string::npos);
  EXPECT_EQ(loginyz(second, state).find("|||||"), std::string::npos);

  // No code, or one never issued.
  EXPECT_EQ(loginyz("", state).find("|||||"), std::string::npos);
  EXPECT_EQ(loginyz("NeverIssued0000000000000000000000", state).find("|||||"), std::string::npos);
}

TEST_F(WxOpen, ConfirmRefusesWithoutTheAdminTokenOrAnOpenId) {
  const std::string state = "400000001";
  const std::string uuid = showPage(state);
  ASSERT_FALSE(uuid.empty());
  const std::string& token = cloudConfig().adminToken;
  ASSERT_FALSE(token.empty());

  EXPECT_EQ(confirm("oTESTopenid_x", state, "not-the-token"), 403);
  // The token with one extra character is refused too, so a token that merely begins with the real
  // one does not pass.
  EXPECT_EQ(confirm("oTESTopenid_x", state, token + "x"), 403);
  // An empty token means no header is sent at all.
  EXPECT_EQ(confirm("oTESTopenid_x", state, ""), 403);
  EXPECT_EQ(poll(uuid), "window.wx_errcode=408;window.wx_code='';");  // nothing confirmed

  EXPECT_EQ(confirm("", state), 400);
  // An openid holding a quote and a space is refused like an empty one.
  EXPECT_EQ(confirm("o'; DROP", state), 400);
  EXPECT_EQ(confirm("oTESTopenid_x", "499999999"), 404);  // no page shown for that state
  EXPECT_EQ(poll(uuid), "window.wx_errcode=408;window.wx_code='';");
}

}  // namespace
