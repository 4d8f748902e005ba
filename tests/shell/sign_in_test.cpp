// Signing in against the real account service and relay: the account path,
// the staff path and the QR completion, and that only one sign-in counts.
#include "shell/sign_in.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <map>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "people/staff_admin.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a fresh data folder, a real clock and prompts that record every message. It also
// gets a SignIn whose onSignedIn callback counts completed sign-ins. opened_ is what the "only one
// sign-in counts" checks read.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    // The app and SignIn are built only after the cloud check passes. SignIn is made from the app,
    // so the app comes first.
    app_ = std::make_unique<AppContext>(dir_.str(), cloudDeployment(), clock_, prompts_);
    signIn_ = std::make_unique<SignIn>(*app_);
    signIn_->onSignedIn = [this] { ++opened_; };
  }

  // A station account whose password the staff helpers know.
  std::string makeAccount(const std::string& password) {
    const std::string account = makeTestAccount(password);
    // The password is kept so addStaff can sign the relay in as the station holder. passwordOf
    // uses map::at, so it throws for an account not made through makeAccount.
    passwords_[account] = password;
    return account;
  }
  std::string passwordOf(const std::string& account) const { return passwords_.at(account); }
  std::map<std::string, std::string> passwords_;

  // Adds a staff member to the account; returns the id.
  std::string addStaff(const std::string& account, const std::string& name, const std::string& post,
                       const std::string& password, const std::string& cer = "320000000000000000") {
    // Added by the station holder's own sign-in on another workstation.
    HttpAccess http;
    // The staff row is written through a relay client of its own, signed in with the holder's
    // account. It is separate from app_ and from the SignIn under test.
    RelayClient relay(http, cloudDeployment().relayBase, cloudDeployment().relayKey);
    signRelayIn(relay, account, passwordOf(account));
    // The stored pass is the MD5 hex of the password's GBK bytes, and milkuser ties the row to the
    // account. The id is NULL, so the database assigns it.
    EXPECT_TRUE(relay.execute(
        "hrdb",
        "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`, "
        "`milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, " +
            sqlQuote(name) + ", " + sqlQuote(post) + ", '0', '13900000000', '城东', " +
            sqlQuote(cer) + ", " + sqlQuote(text::md5Hex(text::toGbk(password))) + ", " +
            sqlQuote(account) + ", '1', ''); "));
    // The new id is read back by account and name. If several rows match, the last row returned is
    // taken.
    auto rows = RelayClient::rows(
        relay
            .query("hrdb", "staff", "`id`",
                   "`milkuser`=" + sqlQuote(account) + " and `name`=" + sqlQuote(name))
            .text,
        1);
    // An empty id means no row was found. Callers assert that it is not empty.
    return rows.empty() ? std::string() : rows.back()[0];
  }

  TempDir dir_;
  SystemClock clock_;
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
  std::unique_ptr<SignIn> signIn_;
  int opened_ = 0;
};

TEST_F(SignInTest, AccountPathFillsTheSessionAndRemembersTheAccount) {
  const std::string user = makeTestAccount("pw-1", "|835|1630|某奶站|0510-1|a@b.c|城东|||");
  // A station account signs in with the role 超级管理员 and order entry allowed. The session keeps the
  // typed password, and the token has no quote characters.
  ASSERT_TRUE(signIn_->signInClicked(user, "pw-1"));
  EXPECT_EQ(opened_, 1);
  const Session& s = app_->session();
  EXPECT_EQ(s.user, user);
  EXPECT_TRUE(isDigits(s.uid));
  EXPECT_EQ(s.role, "超级管理员");
  EXPECT_TRUE(s.orderEntryAllowed);
  EXPECT_EQ(s.password, "pw-1");
  // workhours keeps the quotes of the reply. Splitting it on "|" therefore gives ten pieces, whose
  // first and last are a lone quote.
  EXPECT_EQ(s.workhours, "\"|835|1630|某奶站|0510-1|a@b.c|城东|||\"");
  EXPECT_EQ(s.workhoursPieces, (std::vector<std::string>{"\"", "835", "1630", "某奶站", "0510-1",
                                                         "a@b.c", "城东", "", "", "\""}));
  EXPECT_FALSE(s.token.empty());
  EXPECT_EQ(s.token.find('"'), std::string::npos);
  EXPECT_EQ(s.fen, "0");

  // The remembered account holds the password in a file only its owner may read or write (mode
  // 0600). config.ini never contains the password.
  auto remembered = app_->remembered().load();
  ASSERT_TRUE(remembered);
  EXPECT_EQ(remembered->user, user);
  EXPECT_EQ(remembered->password, "pw-1");
  struct stat st {};
  ASSERT_EQ(::stat(app_->remembered().path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(readFileBytes(dir_ / "config.ini").find("pw-1") == std::string::npos);

  // Signed in once: neither the button nor the QR code sign in again.
  EXPECT_FALSE(signIn_->signInClicked(user, "pw-1"));
  // After one sign-in, both the button and the QR path refuse, and the callback has still run only
  // once.
  EXPECT_FALSE(signIn_->completeQrSignIn("{}"));
  EXPECT_EQ(opened_, 1);
}

// The service's error text is shown as it arrives, quotes included. An empty password gets the
// same text, and nothing is filled or remembered.
TEST_F(SignInTest, ErrorTextsAreShownWithTheirQuotesAndNothingIsFilled) {
  const std::string user = makeTestAccount("pw-2");
  EXPECT_FALSE(signIn_->signInClicked(user, "wrong"));
  EXPECT_FALSE(signIn_->signInClicked(user, ""));
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"\"密码错误\"", "\"密码错误\""}));
  EXPECT_FALSE(app_->session().signedIn());
  EXPECT_FALSE(app_->remembered().load());
  EXPECT_EQ(opened_, 0);
}

// A fake account service answers user=bad with an HTML page and any other user with a JSON object
// that has no account. Both are refused, yet only one message appears in total.
TEST_F(SignInTest, RepliesThatAreNotJsonOrNotThereDoNotSignIn) {
  LocalHttpServer fake;
  fake.server().Post("/api.php", [](const httplib::Request& req, httplib::Response& res) {
    if (req.body.find("user=bad") == 0)
      res.set_content("<html>维护中</html>", "text/html");
    else
      res.set_content("{\"msg\":{\"pic\":\"" + std::string(30, 'x') + "\"}}", "text/html");
  });
  ASSERT_TRUE(fake.start());
  Deployment d = cloudDeployment();
  d.accountBase = fake.url();
  AppContext app(dir_.str(), d, clock_, prompts_);
  SignIn signIn(app);
  EXPECT_FALSE(signIn.signInClicked("bad", "x"));
  EXPECT_FALSE(signIn.signInClicked("other", "x"));  // an object without an account
  EXPECT_FALSE(app.session().signedIn());
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"没有联网或服务器维护，请稍候重试！"});
}

// Each post gets its own staff row and a fresh app folder with the account remembered. A sign-in
// from an earlier case therefore cannot block the next one.
TEST_F(SignInTest, StaffPathChecksTheStaffRowAndSetsRoleAndOrderEntry) {
  const std::string account = makeAccount("station-pw");
  // Without a remembered station account a staff id does nothing.
  EXPECT_FALSE(signIn_->signInClicked("1001", "x"));
  EXPECT_TRUE(prompts_.messages().empty());

  app_->remembered().save({account, "station-pw"});
  struct Case {
    const char* post;
    bool mayEnterOrders;
  } cases[] = {
      {"站长", true}, {"管理员", true}, {"订单录入员", true}, {"会计", false}, {"配送员", false}};
  for (const Case& c : cases) {
    const std::string id = addStaff(account, std::string("员工") + c.post, c.post, "860297");
    ASSERT_FALSE(id.empty());
    TempDir dir;
    AppContext app(dir.str(), cloudDeployment(), clock_, prompts_);
    app.remembered().save({account, "station-pw"});
    SignIn signIn(app);
    // Blanks around the typed password don't count.
    ASSERT_TRUE(signIn.signInClicked(id, "  860297 ")) << c.post;
    const Session& s = app.session();
    EXPECT_EQ(s.role, c.post);
    EXPECT_EQ(s.orderEntryAllowed.load(), c.mayEnterOrders) << c.post;
    EXPECT_EQ(s.staff.id, id);
    EXPECT_EQ(s.staff.post, c.post);
    // The session's user and password are the remembered station account's, not the staff member's
    // id and password.
    EXPECT_EQ(s.user, account);
    EXPECT_EQ(s.password, "station-pw");
  }
  EXPECT_TRUE(prompts_.messages().empty());
}

// A row saved with the holder's "超级管理员" or any text that is no staff
// post signs in without a single duty.
TEST_F(SignInTest, StaffRowWithAPostThatIsNoneOfTheFiveGetsNoDuty) {
  // A post counts only on an exact match. A trailing blank, an extra word, an unknown post, an
  // empty post or the holder's own role all leave role empty while staff.post keeps the stored
  // text. mayDo then denies each of the five duties.
  const std::string account = makeAccount("station-pw");
  for (const std::string post : {"超级管理员", "超级管理员站长", "站长 ", "经理", ""}) {
    SCOPED_TRACE(post);
    const std::string id = addStaff(account, "员工" + post + "X", post, "860297");
    ASSERT_FALSE(id.empty());
    TempDir dir;
    AppContext app(dir.str(), cloudDeployment(), clock_, prompts_);
    app.remembered().save({account, "station-pw"});
    SignIn signIn(app);
    ASSERT_TRUE(signIn.signInClicked(id, "860297"));
    const Session& s = app.session();
    EXPECT_EQ(s.role, "");
    EXPECT_EQ(s.staff.post, post);
    EXPECT_FALSE(s.orderEntryAllowed.load());
    for (Duty d : {Duty::ManageStaff, Duty::ShowPurchasePrice, Duty::EnterOrders,
                   Duty::AppointManagers, Duty::SeeOrderPrices})
      EXPECT_FALSE(mayDo(s.role, d));
  }
  EXPECT_TRUE(prompts_.messages().empty());
}

// The staff form leaves telephone, address and papers optional: a member
// saved without them signs in, and the session holds every field as stored,
// the relay's escapes undone.
TEST_F(SignInTest, StaffSavedWithEmptyOrAwkwardFieldsSignsInWithThemAsStored) {
  // Staff are added through StaffAdmin by a second app acting as a 站长 signed into the relay. The
  // cases cover empty optional fields and text that looks like relay or HTML escapes, all of which
  // must come back unchanged.
  const std::string account = makeAccount("station-pw");
  TempDir adminDir;
  AppContext admin(adminDir.str(), cloudDeployment(), clock_, prompts_);
  admin.session().user = account;
  admin.session().role = "站长";
  signRelayIn(admin.relay(), account, "station-pw");
  struct Case {
    std::string name, tel, address, cer;
  } cases[] = {
      {"无证件", "13900000000", "城东", ""}, {"无电话", "", "城东", "3201"},
      {"无住址", "13900000000", "", "3201"}, {"都没有", "", "", ""},
      {"A*&*B", "", "<br>", "&amp;"},        {"&", "", "a&lt;b", "*&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaffForm form;
    form.name = c.name;
    form.post = "配送员";
    form.tel = c.tel;
    form.address = c.address;
    form.cer = c.cer;
    form.password = "860297";
    form.vip = "1";
    ASSERT_EQ(StaffAdmin(admin).add(form), StaffAdmin::Outcome::Done);
    ASSERT_TRUE(isDigits(form.id)) << form.id;

    TempDir dir;
    AppContext app(dir.str(), cloudDeployment(), clock_, prompts_);
    app.remembered().save({account, "station-pw"});
    SignIn signIn(app);
    ASSERT_TRUE(signIn.signInClicked(form.id, "860297"));
    const auto& s = app.session().staff;
    EXPECT_EQ(s.id, form.id);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.tel, c.tel);
    EXPECT_EQ(s.address, c.address);
    EXPECT_EQ(s.cer, c.cer);
    EXPECT_EQ(app.session().role, "配送员");
  }
  // The streamed message is evaluated only on failure, when the list has at least one entry.
  EXPECT_TRUE(prompts_.messages().empty()) << prompts_.messages().front();
}

TEST_F(SignInTest, StaffPathFailures) {
  const std::string account = makeAccount("station-pw");
  app_->remembered().save({account, "station-pw"});
  const std::string id = addStaff(account, "张三", "配送员", "860297");

  EXPECT_FALSE(signIn_->signInClicked(id, "860298"));
  // The staff path shows 密码错误 without quotes, unlike the account service's quoted text at the end
  // of this test.
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"密码错误"});
  prompts_.clear();
  // Unknown ids, Chinese text and a quote are silently refused.
  for (const std::string& typed :
       {std::string("999999999"), std::string("张三"), std::string("1' -- '1"), std::string("")}) {
    // Ids that are unknown, not digits, carry a quote or are empty are refused without a message.
    EXPECT_FALSE(signIn_->signInClicked(typed, "860297")) << typed;
  }
  EXPECT_TRUE(prompts_.messages().empty());
  EXPECT_FALSE(app_->session().signedIn());

  // Another station's staff member, with the right password, does not open
  // this station.
  const std::string other = makeAccount("other-pw");
  // The id belongs to another station's account, so the right password still does not open this
  // station.
  const std::string stranger = addStaff(other, "王五", "站长", "860297");
  EXPECT_FALSE(signIn_->signInClicked(stranger, "860297"));
  EXPECT_FALSE(app_->session().signedIn());

  // A remembered account whose password changed: the service's text shows.
  app_->remembered().save({account, "stale"});
  // The stale remembered password fails at the account step before the staff row is checked. The
  // service's quoted text is what shows.
  EXPECT_FALSE(signIn_->signInClicked(id, "860297"));
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"\"密码错误\""});
}

TEST_F(SignInTest, QrCompletionNeedsTheRememberedAccount) {
  const std::string openid = "oQR" + std::to_string(clock_.unixMilliseconds());
  const std::string account = makeTestAccount("qr-pw", "|800|1700|||||||", openid);
  // qrLogin turns a scan reply into the login message. A usable message is at least 21 bytes long
  // in GBK.
  const std::string msg = signIn_->qrLogin(scanReplyFor(openid));
  ASSERT_GE(text::gbkLength(msg), 21u) << msg;

  // Nothing remembered: nothing happens, nothing is shown.
  EXPECT_FALSE(signIn_->completeQrSignIn(msg));
  EXPECT_TRUE(prompts_.messages().empty());

  app_->remembered().save({account, "qr-pw"});
  // An open id that no account is linked to: its error text is shown.
  EXPECT_FALSE(signIn_->completeQrSignIn(signIn_->qrLogin(scanReplyFor("oNOBODY" + openid))));
  EXPECT_EQ(prompts_.messages().size(), 1u);

  // The genuine message signs in as 超级管理员 with the remembered account and password, and the
  // callback runs once.
  ASSERT_TRUE(signIn_->completeQrSignIn(msg));
  EXPECT_EQ(app_->session().user, account);
  EXPECT_EQ(app_->session().role, "超级管理员");
  EXPECT_EQ(app_->session().password, "qr-pw");
  EXPECT_EQ(opened_, 1);
}

}  // namespace
