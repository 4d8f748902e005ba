// The account service over real HTTP: signatures, version, sign-in by name
// and by WeChat open id, notice.
#include <gtest/gtest.h>

#include "accounts.h"
#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/account_client.h"
#include "support/cloud_env.h"

namespace {

class AccountService : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_CLOUD(); }

  // Returns the msg member as raw JSON, with a string's quotes kept, so error texts such as "密码错误"
  // compare whole. A reply that is not JSON comes back as a marker holding the reply; it fails the
  // comparisons and shows the reply in the message.
  std::string msgJson(const std::string& reply) {
    JsonReader json;
    if (!json.parse(reply)) return "<not json: " + reply + ">";
    return json.getJson("msg");
  }

  HttpAccess http_;
  SystemClock clock_;
};

TEST_F(AccountService, IniAnswersTheVersionObject) {
  AccountClient client(http_, cloudDeployment(), clock_);
  JsonReader msg;
  ASSERT_TRUE(msg.parse(msgJson(client.call("ini"))));
  // getJson keeps the JSON form, so the version must be a JSON string equal to the configured one;
  // the quotes are added here.
  EXPECT_EQ(msg.getJson("app_bb"), "\"" + cloudConfig().iniVersion + "\"");
  EXPECT_EQ(msg.typeOf("app_nshow"), JsonReader::String);
  EXPECT_EQ(msg.typeOf("app_nurl"), JsonReader::String);
}

TEST_F(AccountService, LoginAnswersStringMembersOrAShortError) {
  // The password holds &, =, + and %, which the form encoding must carry through. The second
  // argument is the workhours text, which must come back unaltered.
  const std::string user = makeTestAccount("p&ss=w+rd%", "|835|1630|某奶站|138|m@x|东区|||");
  AccountClient client(http_, cloudDeployment(), clock_);

  JsonReader msg;
  std::string ok = msgJson(client.call("login", {{"user", user}, {"password", "p&ss=w+rd%"}}));
  // The reply must reach the length at which error strings stop before its members are checked.
  ASSERT_GE(text::gbkLength(ok), 21u) << ok;
  ASSERT_TRUE(msg.parse(ok));
  // Every listed member must be a JSON string, uid included, even though uid must hold only
  // digits.
  for (const char* member : {"uid", "user", "pic", "name", "token", "workhours", "fen", "diary"}) {
    EXPECT_EQ(msg.typeOf(member), JsonReader::String) << member;
  }
  EXPECT_EQ(msg.getText("user"), user);
  EXPECT_TRUE(isDigits(msg.getText("uid")));
  EXPECT_EQ(msg.getJson("workhours"), "\"|835|1630|某奶站|138|m@x|东区|||\"");

  // Errors are short JSON strings: under 21 GBK bytes with their quotes.
  std::string wrong = msgJson(client.call("login", {{"user", user}, {"password", "nope"}}));
  EXPECT_EQ(wrong, "\"密码错误\"");
  // An unknown name gets some short error string rather than a fixed text, so only its length and
  // opening quote are checked.
  std::string unknown = msgJson(client.call("login", {{"user", "nobody_x"}, {"password", "x"}}));
  EXPECT_LT(text::gbkLength(unknown), 21u);
  EXPECT_EQ(unknown.front(), '"');
}

TEST_F(AccountService, PasswordsAreStoredSaltedAndHashed) {
  // Two hashes of one password with the same count of 1000 differ, so each carries its own salt.
  // verifyPassword must still accept the right password, refuse a change of case, and refuse text
  // that is no hash.
  const std::string a = hashPassword("same", 1000), b = hashPassword("same", 1000);
  EXPECT_NE(a, b);  // salted
  EXPECT_EQ(a.find("same"), std::string::npos);
  EXPECT_TRUE(verifyPassword("same", a));
  EXPECT_FALSE(verifyPassword("Same", a));
  EXPECT_FALSE(verifyPassword("same", "garbage"));
}

TEST_F(AccountService, WxLoginNeedsATokenIssuedForTheOpenId) {
  // The current time in milliseconds makes the open id new on each run.
  const std::string openid = "oTEST" + std::to_string(clock_.unixMilliseconds());
  const std::string user = makeTestAccount("pw1", "|800|1700|||||||", openid);
  AccountClient client(http_, cloudDeployment(), clock_);
  auto wxLogin = [&](const std::string& token, const std::string& id) {
    return msgJson(
        client.call("wx_login", {{"openid", id}, {"access_token", token}, {"inv", "1"}}));
  };
  // An open id alone signs nobody in.
  EXPECT_EQ(wxLogin("made-up", openid), "\"授权无效\"");

  // The part of scanReplyFor's text before the first "|||||" is the token issued for that open id.
  const std::string reply = scanReplyFor(openid);
  const std::size_t sep = reply.find("|||||");
  ASSERT_NE(sep, std::string::npos) << reply;
  const std::string token = reply.substr(0, sep);
  // A token issued for one open id doesn't serve another.
  const std::string otherOpenid = openid + "x";
  // A second account, linked to the open id with x appended, supplies a token issued for a
  // different id.
  makeTestAccount("pw1", "|800|1700|||||||", otherOpenid);
  const std::string otherReply = scanReplyFor(otherOpenid);
  const std::string otherToken = otherReply.substr(0, otherReply.find("|||||"));
  EXPECT_EQ(wxLogin(otherToken, openid), "\"授权无效\"");

  JsonReader msg;
  // The matching token and open id sign in as the linked account. The same token then fails, so
  // each token serves one sign-in.
  ASSERT_TRUE(msg.parse(wxLogin(token, openid)));
  EXPECT_EQ(msg.getText("user"), user);
  // Good once.
  EXPECT_EQ(wxLogin(token, openid), "\"授权无效\"");

  // A scan by an open id no account is linked to.
  const std::string unlinked = scanReplyFor("oNOBODY" + openid);
  // A token for an open id that no account is linked to gets a short error string, not an account.
  EXPECT_LT(
      text::gbkLength(wxLogin(unlinked.substr(0, unlinked.find("|||||")), "oNOBODY" + openid)),
      21u);
}

TEST_F(AccountService, NoticeHasContent) {
  AccountClient client(http_, cloudDeployment(), clock_);
  JsonReader json;
  ASSERT_TRUE(json.parse(client.call("notice")));
  // The first msg entry's content must equal the configured notice.
  EXPECT_EQ(json.getText("msg[0].content"), cloudConfig().notice);
}

TEST_F(AccountService, RefusesBadSignaturesStaleStampsAndWrongAppId) {
  const std::string user = makeTestAccount("pw2");
  const std::vector<std::pair<std::string, std::string>> form = {{"user", user},
                                                                 {"password", "pw2"}};
  // signedAt signs with a clock set secondsAgo in the past; a negative value puts the clock in the
  // future.
  auto signedAt = [&](long long secondsAgo) {
    FakeClock past(fromUnixSeconds(clock_.unixSeconds() - secondsAgo));
    AccountClient client(http_, cloudDeployment(), past);
    return msgJson(client.call("login", form));
  };
  // The previous period is still accepted, two periods back is not.
  EXPECT_GE(text::gbkLength(signedAt(100)), 21u);
  EXPECT_EQ(signedAt(250), "\"签名错误\"");
  EXPECT_EQ(signedAt(-300), "\"签名错误\"");

  // A sign secret other than the deployment's gets the same signature error as a stale stamp.
  Deployment badSecret = cloudDeployment();
  badSecret.signSecret = "00000000000000000000000000000000";
  EXPECT_EQ(msgJson(AccountClient(http_, badSecret, clock_).call("login", form)), "\"签名错误\"");

  Deployment badApp = cloudDeployment();
  // An unknown app id is refused with its own message, even for ini.
  badApp.appId = "99999";
  EXPECT_EQ(msgJson(AccountClient(http_, badApp, clock_).call("ini")), "\"应用ID错误\"");

  // A signature made for another action does not carry over.
  AccountClient client(http_, cloudDeployment(), clock_);
  // The request is built by hand so that the login body carries the signature computed for ini.
  // The service must refuse it, so the action is part of what is signed.
  HttpRequest req;
  req.url = cloudDeployment().accountBase + "/api.php?action=login";
  req.method = HttpMethod::Post;
  req.body = "user=" + user + "&password=pw2&appid=" + cloudDeployment().appId +
             "&sign=" + client.signature("ini");
  EXPECT_EQ(msgJson(http_.request(req)), "\"签名错误\"");
}

}  // namespace
