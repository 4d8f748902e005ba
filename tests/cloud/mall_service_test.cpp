// The mall stand-in over real HTTP, driven the way the station drives it
// (HttpAccess, raw form bodies, the cookies it collects): the seller
// sign-in and session, the staff ids and registration, the admin actions,
// the QR-image service, the staff site's pictures and the IP-location pages.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/day_time.h"
#include "data/http_access.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall_store.h"
#include "support/cloud_env.h"
#include "support/cloud_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A refused request answers with the sign-in page, which the tests recognize by this title.
constexpr const char* kSignInTitle = "登录 - 商户管理系统";

// The pid plus a per-process counter, e.g. "4321x0", then "4321x1".
std::string uniqueSuffix() {
  static std::atomic<int> counter{0};
  return std::to_string(::getpid()) + "x" + std::to_string(counter++);
}

// An 11-digit mobile number no other test process uses.
std::string uniqueMobile() {
  static std::atomic<int> counter{0};
  // pid 123456 with counter 0 gives 15000000000 + 23456*10000 = 15234560000. The number stays at
  // 11 digits while the counter is below 10000.
  return std::to_string(15000000000LL + (::getpid() % 100000) * 10000LL + counter++);
}

// Every byte as "%XX", the way the station writes the nickname.
std::string percentBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += '%';
    // The high nibble, then the low nibble, as upper-case hex digits.
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Posts form parameters to an admin action and returns the HTTP status, or -1 when no answer came.
// The body is filled only when there was an answer.
int adminPost(const std::string& path, const httplib::Params& params,
              const std::string& token = cloudConfig().adminToken, std::string* body = nullptr) {
  httplib::Client client(cloudDeployment().mallBase);
  httplib::Headers headers;
  // An empty token sends no header at all, which is how the tests try a missing token.
  if (!token.empty()) headers.emplace("X-Admin-Token", token);
  auto res = client.Post(path.c_str(), headers, params);
  if (body && res) *body = res->body;
  return res ? res->status : -1;
}

class MallService : public ::testing::Test {
 protected:
  // Each test gets a seller and shop of its own under a fresh name, with the awkward password_.
  void SetUp() override {
    REQUIRE_CLOUD();
    seller_ = "s" + uniqueSuffix();
    shop_ = store().putSeller(seller_, password_);
    ASSERT_GT(shop_, 0);
  }

  // A function-local static, so the store is built once per process on first use.
  static SellerStore& store() {
    static SellerStore s(cloudAdmin());
    return s;
  }

  // POST "/seller_api/Login/login" as the station sends it; the cookies the
  // answer set (empty when none).
  std::string signIn(const std::string& user, const std::string& password,
                     std::string* page = nullptr) {
    // The fields are concatenated raw, without encoding, so the password's "&", "=", "%" and blank
    // reach the server as they are.
    return signInBytes("username=" + user + "&password=" + password, page);
  }
  std::string signInBytes(const std::string& body, std::string* page = nullptr) {
    HttpRequest r;
    r.url = cloudDeployment().mallBase + "/seller_api/Login/login";
    r.method = HttpMethod::Post;
    r.bodyBytes = body;
    HttpReply reply;
    // request gives the page text, and the cookies are taken from the reply.
    const std::string text = http_.request(r, &reply);
    if (page) *page = text;
    return reply.cookies;
  }

  std::string seller(const std::string& path, const std::string& cookie, bool post = false) {
    HttpRequest r;
    r.url = cloudDeployment().mallBase + path;
    r.method = post ? HttpMethod::Post : HttpMethod::Get;
    r.cookies = cookie;
    return http_.request(r);
  }

  std::string plregPath(const std::string& mobile, const std::string& nicknameBytes) {
    return plregPath(mobile, nicknameBytes, "&milkstation=" + std::to_string(shop_));
  }
  // With the shop part as given ("&milkstation=N", or nothing).
  std::string plregPath(const std::string& mobile, const std::string& nicknameBytes,
                        const std::string& station) {
    // The registration query the station sends. Only the mobile, the every-byte-escaped nickname
    // and the shop part vary, and that part goes just before "&staff=0&milkstaff=1".
    return "/seller_api/index/plreg?reg_type=mobile&wechat_subscribe=0&username=" + mobile +
           "&salt=Hl8x2q&password=0f29924205c392f98e165f6181e01f44&checked=1&address_id=0"
           "&nickname=" +
           percentBytes(nicknameBytes) +
           "&sex=0&is_agent=0&pid=0&agent_level=0&total_bonus=0.000&points=0&cash_points=0"
           "&predeposit=0.00&use_predeposit=0.00&wish=0&regdate=1700000000&lastdate=1700000000"
           "&groupid=0&areaid=0&message=5&islock=0" +
           station + "&staff=0&milkstaff=1";
  }

  HttpAccess http_;
  std::string seller_;
  std::string password_ = "pw&x=%41 1";  // "&", "=", "%" and a blank, sent as they are
  int shop_ = 0;
};

TEST_F(MallService, SignInSetsTheSessionCookiesOnlyForTheRightPassword) {
  const std::string cookies = signIn(seller_, password_);
  EXPECT_NE(cookies.find("PHPSESSID="), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("seller_auth="), std::string::npos) << cookies;
  // The same values URL-encoded, as a browser's form (or a careful client) sends them.
  EXPECT_NE(
      signInBytes("username=" + percentBytes(seller_) + "&password=" + percentBytes(password_)),
      "");

  struct Case {
    const char* what;
    std::string body;
  } failures[] = {
      {"wrong password", "username=" + seller_ + "&password=pw&x=%41"},
      {"unknown seller", "username=nobody" + uniqueSuffix() + "&password=" + password_},
      {"no password field", "username=" + seller_},
      {"empty body", ""},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.what);
    std::string page;
    // Each failure sets no cookie and answers with the sign-in page.
    EXPECT_EQ(signInBytes(c.body, &page), "");
    EXPECT_NE(page.find(kSignInTitle), std::string::npos);
  }
}

TEST_F(MallService, SignInTakesGbkAsWellAsUtf8) {
  const std::string name = "测试商户" + uniqueSuffix();
  ASSERT_GT(store().putSeller(name, "密码一"), 0);
  EXPECT_NE(signIn(name, "密码一"), "");
  // The whole body, name and password alike, is converted to GBK, and the server must still match
  // the stored seller.
  EXPECT_NE(signInBytes(text::toGbk("username=" + name + "&password=密码一")), "");
  // A wrong password in GBK is refused just as in UTF-8.
  EXPECT_EQ(signInBytes(text::toGbk("username=" + name + "&password=密码二")), "");
}

TEST_F(MallService, ShopIdAndNewOrderWithALiveSession) {
  const std::string cookies = signIn(seller_, password_);
  ASSERT_NE(cookies, "");
  // The program writes controller names in either case.
  EXPECT_EQ(seller("/seller_api/Index/shop", cookies), std::to_string(shop_));
  EXPECT_EQ(seller("/seller_api/index/shop", cookies), std::to_string(shop_));
  const std::string latest =
      seller("/seller_api/Order/neworder?shop=" + std::to_string(shop_), cookies, true);
  EXPECT_EQ(latest.find(kSignInTitle), std::string::npos) << latest;
}

TEST_F(MallService, WithoutALiveSessionEveryPageIsTheSignInPage) {
  const std::string cookies = signIn(seller_, password_);
  ASSERT_EQ(seller("/seller_api/Index/shop", cookies), std::to_string(shop_));
  // The second session is kept so that the expire action below can be seen to end both.
  const std::string other = signIn(seller_, password_);  // a second sign-in, ended with the first

  // Half a session, or a session id with a proof that is not its own, is no
  // session.
  std::string sid, auth;
  // Each cookie pair goes by its prefix: PHPSESSID into sid, any other pair into auth, so with
  // more pairs auth keeps the last.
  for (const std::string& pair : text::splitNonEmpty(cookies, ";")) {
    const std::string p = text::trim(pair);
    (p.rfind("PHPSESSID=", 0) == 0 ? sid : auth) = p;
  }
  ASSERT_EQ(auth.rfind("seller_auth=", 0), 0u) << cookies;
  const std::string sidOnly = sid;
  std::string forged = auth;
  // Flips the last character between '0' and '1'; any other character becomes '0'. For example,
  // "...a" becomes "...0". Either way the proof differs from the real one.
  forged.back() = forged.back() == '0' ? '1' : '0';
  forged = sid + "; " + forged;
  const std::string neworder = "/seller_api/Order/neworder?shop=" + std::to_string(shop_);
  // No cookie, a session id without its proof, and the id with a forged proof.
  for (const std::string& bad : {std::string(), sidOnly, forged}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(seller(neworder, bad, true).find(kSignInTitle), std::string::npos);
    EXPECT_NE(seller("/seller_api/Index/shop", bad).find(kSignInTitle), std::string::npos);
  }

  std::string answer;
  ASSERT_EQ(
      adminPost("/admin/mall/expire", {{"username", seller_}}, cloudConfig().adminToken, &answer),
      200);
  // Both sign-ins of this seller count, hence 2.
  EXPECT_EQ(answer, "expired 2\n");
  for (const std::string& dead : {cookies, other}) {
    EXPECT_NE(seller(neworder, dead, true).find(kSignInTitle), std::string::npos);
    EXPECT_NE(seller("/seller_api/Index/shop", dead).find(kSignInTitle), std::string::npos);
    // The staff page is checked as well, since it was not among the pages tried above.
    EXPECT_NE(seller("/seller_api/Index/staff", dead).find(kSignInTitle), std::string::npos);
  }
  // A new sign-in works again.
  EXPECT_EQ(seller("/seller_api/Index/shop", signIn(seller_, password_)), std::to_string(shop_));
}

TEST_F(MallService, StaffRegistrationAndLookup) {
  const std::string cookies = signIn(seller_, password_);
  ASSERT_NE(cookies, "");
  // A shop with no registered staff gets this sentence rather than an empty answer.
  EXPECT_EQ(seller("/seller_api/Index/staff", cookies),
            "商铺" + std::to_string(shop_) + "还没有注册的商城员工");

  const std::string first = uniqueMobile(), second = uniqueMobile();
  // "1" means a new member was registered.
  EXPECT_EQ(seller(plregPath(first, "张小明"), cookies, true), "1");
  // A GBK nickname (not valid UTF-8) is taken as GBK.
  EXPECT_EQ(seller(plregPath(second, text::toGbk("李小红")), cookies, true), "1");
  const std::string firstId = seller("/seller_api/Index/staff?username=" + first, cookies);
  const std::string secondId = seller("/seller_api/Index/staff?username=" + second, cookies);
  ASSERT_TRUE(isDigits(firstId)) << firstId;
  ASSERT_TRUE(isDigits(secondId)) << secondId;
  EXPECT_NE(firstId, secondId);

  // Registering a number again changes nothing.
  EXPECT_EQ(seller(plregPath(first, "别的名字"), cookies, true), "0");
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + first, cookies), firstId);

  // A count line, then one line per member in registration order: the nickname, two blanks, the
  // mobile and the id.
  EXPECT_EQ(seller("/seller_api/Index/staff", cookies),
            "商铺" + std::to_string(shop_) + "的商城员工共2人：\n张小明  手机" + first +
                "  商城ID：" + firstId + "\n李小红  手机" + second + "  商城ID：" + secondId);

  // Unknown and empty numbers give an empty answer.
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + uniqueMobile(), cookies), "");
  EXPECT_EQ(seller("/seller_api/Index/staff?username=", cookies), "");
  // A registration without a usable mobile number registers nobody.
  EXPECT_NE(seller(plregPath("12a45678901", "无效"), cookies, true), "1");
  EXPECT_EQ(seller("/seller_api/Index/staff?username=12a45678901", cookies), "");
}

// A seller registers members to their own shop: the shop is the session's,
// and a registration naming another shop registers nobody.
TEST_F(MallService, RegistrationKeepsToTheSessionsShop) {
  const std::string cookies = signIn(seller_, password_);
  ASSERT_NE(cookies, "");
  const std::string otherSeller = "s" + uniqueSuffix();
  const int otherShop = store().putSeller(otherSeller, password_);
  ASSERT_GT(otherShop, 0);
  const std::string otherCookies = signIn(otherSeller, password_);
  ASSERT_NE(otherCookies, "");

  const std::string mobile = uniqueMobile();
  // Another seller's shop, and the constant 8 the registration once sent.
  for (const int shop : {otherShop, 8}) {
    if (shop == shop_) continue;
    const std::string station = "&milkstation=" + std::to_string(shop);
    httplib::Client client(cloudDeployment().mallBase);
    // httplib is used directly because the check needs the status and the exact body.
    auto res = client.Post(plregPath(mobile, "外人", station).c_str(),
                           httplib::Headers{{"Cookie", cookies}}, "", "text/plain");
    ASSERT_TRUE(res) << station;
    EXPECT_EQ(res->status, 403) << station;
    EXPECT_EQ(res->body, "只能注册本商铺的会员") << station;
  }
  EXPECT_EQ(seller("/seller_api/Index/staff", otherCookies),
            "商铺" + std::to_string(otherShop) + "还没有注册的商城员工");
  // Nobody was registered: the number is still free for the shop.
  EXPECT_EQ(seller(plregPath(mobile, "本店员工", ""), cookies, true), "1");
  const std::string id = seller("/seller_api/Index/staff?username=" + mobile, cookies);
  ASSERT_TRUE(isDigits(id)) << id;
  EXPECT_EQ(seller("/seller_api/Index/staff", cookies), "商铺" + std::to_string(shop_) +
                                                            "的商城员工共1人：\n本店员工  手机" +
                                                            mobile + "  商城ID：" + id);
}

// A mobile number looks up a member of the session's shop only: no seller
// learns who is a member of another shop.
TEST_F(MallService, StaffLookupSeesOnlyTheSessionsShop) {
  const std::string cookies = signIn(seller_, password_);
  const std::string otherSeller = "s" + uniqueSuffix();
  const int otherShop = store().putSeller(otherSeller, password_);
  ASSERT_GT(otherShop, 0);
  const std::string otherCookies = signIn(otherSeller, password_);
  ASSERT_NE(cookies, "");
  ASSERT_NE(otherCookies, "");

  const std::string ours = uniqueMobile(), theirs = uniqueMobile();
  ASSERT_EQ(seller(plregPath(ours, "本店"), cookies, true), "1");
  std::string theirId;
  // The admin answer is the new member's id followed by a newline, as the comparison below relies
  // on.
  ASSERT_EQ(adminPost("/admin/mall/member",
                      {{"username", theirs}, {"milkstation", std::to_string(otherShop)}},
                      cloudConfig().adminToken, &theirId),
            200);
  const std::string ourId = seller("/seller_api/Index/staff?username=" + ours, cookies);
  ASSERT_TRUE(isDigits(ourId)) << ourId;
  // The other shop's own session finds its member.
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + theirs, otherCookies) + "\n", theirId);
  // This seller's session gets nothing for the other shop's member.
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + theirs, cookies), "");
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + ours, otherCookies), "");
}

TEST_F(MallService, EveryPageIsCheckedForSessionMethodAndParametersFirst) {
  const std::string cookies = signIn(seller_, password_);
  ASSERT_NE(cookies, "");
  // Calls with httplib so the status can be read. The cookie header is sent only when non-empty,
  // and status is -1 when no answer came.
  auto call = [&](const std::string& path, const std::string& cookie, bool post, int* status) {
    httplib::Client client(cloudDeployment().mallBase);
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    auto res = post ? client.Post(path.c_str(), headers, "", "text/plain")
                    : client.Get(path.c_str(), headers);
    *status = res ? res->status : -1;
    return res ? res->body : std::string();
  };
  const std::string mobile = uniqueMobile();
  struct Case {
    std::string path;
    bool post;
    bool session;
    int status;
    // An empty body in a case means the answer must be the sign-in page.
    std::string body;  // "" = the sign-in page
  } cases[] = {
      // Without a session, known or unknown, every page is the sign-in page.
      {"/seller_api/Index/nosuchpage", false, false, 200, ""},
      {"/seller_api/index/plreg?username=" + mobile, true, false, 200, ""},
      {"/seller_api/", false, false, 200, ""},
      // With one: a page that doesn't exist, or not by this method, is 404.
      {"/seller_api/Index/nosuchpage", false, true, 404, "没有这个页面"},
      {"/seller_api/Index", false, true, 404, "没有这个页面"},
      {"/seller_api/index/plreg?username=" + mobile, false, true, 404, "没有这个页面"},
      // A registration without its mobile number says so and registers nobody.
      {"/seller_api/index/plreg?nickname=x&milkstaff=1", true, true, 400, "缺少参数username"},
      // The page itself runs once all is there.
      {"/seller_api/INDEX/SHOP/extra", false, true, 200, std::to_string(shop_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.post ? " POST" : " GET") + (c.session ? " with session" : ""));
    int status = 0;
    const std::string body = call(c.path, c.session ? cookies : "", c.post, &status);
    EXPECT_EQ(status, c.status);
    if (c.body.empty()) {
      EXPECT_NE(body.find(kSignInTitle), std::string::npos) << body;
    } else {
      EXPECT_EQ(body, c.body);
    }
  }
  int status = 0;
  // Neither the POST without a session nor the GET with one registered the mobile used above.
  EXPECT_EQ(call("/seller_api/Index/staff?username=" + mobile, cookies, false, &status), "");
}

TEST_F(MallService, ApprovedShopApplicationOpensASellerWhoCanSignIn) {
  // makeTestAccount is given the application's password, which the row inserted below also holds.
  const std::string account = makeTestAccount("secret9");
  {
    auto conn = cloudAdmin().adminConnection("hrdb");
    ASSERT_TRUE(conn->isOpen()) << conn->error();
    ASSERT_TRUE(
        conn->run("INSERT INTO `shop` (`vip`,`shopname`,`tel`,`login`,`password`) VALUES "
                  "('普通会员（手续费8%）','测试奶站','13900000000','" +
                  account + "','secret9')"))
        << conn->error();
  }
  auto start = [&] {
    auto conn = cloudAdmin().adminConnection("hrdb");
    std::vector<MysqlConnection::Row> rows;
    conn->run("SELECT `start` FROM `shop` WHERE `login`='" + account + "'", &rows);
    // Returns `start` of the one row for the account, or "<no row>" when there is not exactly one
    // row or the value is NULL.
    return rows.size() == 1 && rows[0][0] ? *rows[0][0] : "<no row>";
  };
  // An application that has not been approved cannot sign in.
  EXPECT_EQ(signIn(account, "secret9"), "");

  // The application's password is the station's: the relay reads the
  // application but not it; the operator's command line shows it.
  const Deployment& d = cloudDeployment();
  RelayClient relay(http_, d.relayBase, d.relayKey);
  signRelayIn(relay, account, "secret9");
  const std::string byLogin = "`login`='" + account + "'";
  // The readable fields come back joined by "*&*".
  EXPECT_EQ(relay.query("hrdb", "shop", "`login`, `start`", byLogin).text, account + "*&*0");
  // Any query that names or implies the password, including "*", must fail.
  for (const char* fields : {"`password`", "*", "`login`, `password`"}) {
    const RelayRead read = relay.query("hrdb", "shop", fields, byLogin);
    EXPECT_FALSE(read.ok) << fields << ": " << read.text;
  }
  const ProgramRun shown =
      runCloud("show-application --config '" + cloudConfig().path + "' --login " + account);
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  // The operator's tool prints each field as key=value, the password included, with "approved=no"
  // before approval.
  EXPECT_EQ(shown.output, "login=" + account +
                              "\nshopname=测试奶站\ntel=13900000000\nlevel=普通会员（手续费8%）"
                              "\napproved=no\npassword=secret9\n");
  const ProgramRun none = runCloud("show-application --config '" + cloudConfig().path +
                                   "' --login none" + uniqueSuffix());
  // An unknown login exits with 1 and prints no password.
  EXPECT_EQ(none.exitCode, 1) << none.output;
  EXPECT_EQ(none.output.find("secret9"), std::string::npos);

  std::string answer;
  ASSERT_EQ(
      adminPost("/admin/shop/approve", {{"login", account}}, cloudConfig().adminToken, &answer),
      200);
  // The approval answer carries "shop=<id>" on a line, but never the password.
  EXPECT_EQ(answer.find("secret9"), std::string::npos) << answer;
  const std::string shop = text::textBetween(answer, "shop=", "\n");
  ASSERT_TRUE(isDigits(shop)) << answer;
  // Approval sets `start` to "1", and the seller can then sign in and sees that shop id.
  EXPECT_EQ(start(), "1");
  const std::string cookies = signIn(account, "secret9");
  ASSERT_NE(cookies, "");
  EXPECT_EQ(seller("/seller_api/Index/shop", cookies), shop);

  // Approving again keeps the shop.
  ASSERT_EQ(
      adminPost("/admin/shop/approve", {{"login", account}}, cloudConfig().adminToken, &answer),
      200);
  // A second approval of the same login answers with the same shop.
  EXPECT_EQ(text::textBetween(answer, "shop=", "\n"), shop);
  // An unknown login is 404; the token is the default, the right one.
  EXPECT_EQ(adminPost("/admin/shop/approve", {{"login", "none" + uniqueSuffix()}}), 404);
}

TEST_F(MallService, AdminActionsRefuseAWrongOrMissingToken) {
  const std::string account = makeTestAccount("secret8");
  {
    auto conn = cloudAdmin().adminConnection("hrdb");
    ASSERT_TRUE(
        conn->run("INSERT INTO `shop` (`login`,`password`) VALUES ('" + account + "','secret8')"));
  }
  const std::string cookies = signIn(seller_, password_);
  const std::string mobile = uniqueMobile();
  // A wrong token and no token at all must each be refused by all three actions.
  for (const std::string& token : {std::string("wrong"), std::string()}) {
    SCOPED_TRACE("token '" + token + "'");
    EXPECT_EQ(adminPost("/admin/shop/approve", {{"login", account}}, token), 403);
    EXPECT_EQ(adminPost("/admin/mall/expire", {{"username", seller_}}, token), 403);
    EXPECT_EQ(adminPost("/admin/mall/member", {{"username", mobile}, {"nickname", "王五"}}, token),
              403);
  }
  // Nothing the refused calls asked for happened: the application is still closed, the session
  // still works and the number is still free.
  EXPECT_EQ(signIn(account, "secret8"), "");
  EXPECT_EQ(seller("/seller_api/Index/shop", cookies), std::to_string(shop_));
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + mobile, cookies), "");

  // With the token the member is registered directly.
  std::string answer;
  ASSERT_EQ(
      adminPost(
          "/admin/mall/member",
          {{"username", mobile}, {"nickname", "王五"}, {"milkstation", std::to_string(shop_)}},
          cloudConfig().adminToken, &answer),
      200);
  // The admin answer is the looked-up id plus a newline.
  EXPECT_EQ(seller("/seller_api/Index/staff?username=" + mobile, cookies) + "\n", answer);
}

// ---- QR-image service -------------------------------------------------------

std::string readQr(const std::string& png) {
  // The PNG is written to a temporary folder, and zbarimg prints the decoded text raw with stderr
  // discarded.
  TempDir dir;
  const auto file = dir / "qr.png";
  writeFileBytes(file, png);
  const std::string cmd = "zbarimg --quiet --raw '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  // This marker text can never equal a tested text, so a missing tool fails the comparison.
  if (!pipe) return "<cannot run zbarimg>";
  std::string out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ::pclose(pipe);
  // Only the one newline zbarimg ends its output with is removed. An image it cannot decode gives
  // an empty string.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int pngWidth(const std::string& png) {
  // Bytes 1 to 3 of a PNG file are "PNG", and the width is the first field of the IHDR chunk,
  // big-endian at bytes 16 to 19. Bytes 00 00 00 A0 there give 160. Anything shorter than 24
  // bytes, or not PNG, gives 0.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return 0;
  auto b = [&](int i) { return static_cast<unsigned char>(png[i]); };
  return (b(16) << 24) | (b(17) << 16) | (b(18) << 8) | b(19);
}

TEST(QrImageService, BothArgumentOrdersGiveTheTextsCode) {
  REQUIRE_CLOUD();
  const Deployment& d = cloudDeployment();
  // Query texts with "?", "=" and "*", a bare URL, and a text with a blank and Chinese.
  const std::string texts[] = {
      d.mallBase + "/shop_mobile/login/reg?milkstation=8*milkstaff=1",
      d.mallBase + "/shop_mobile/index/shop_index?shop_id=8", d.staffSiteBase,
      "奶站 送奶员",  // sent as %XX escapes by the HTTP client
  };
  HttpAccess http;
  for (const std::string& t : texts) {
    for (bool sizeFirst : {true, false}) {
      SCOPED_TRACE(t + (sizeFirst ? " (size first)" : " (text first)"));
      HttpRequest r;
      r.url = d.qrImageBase +
              (sizeFirst ? "/ewm/?size=160&text=" + t : "/ewm/?text=" + t + "&size=160");
      const std::string png = http.fetch(r);
      EXPECT_EQ(readQr(png), t);
      // For size=160 the width only has to lie between 120 and 200, not match exactly.
      EXPECT_GE(pngWidth(png), 120);
      EXPECT_LE(pngWidth(png), 200);
    }
  }
}

TEST(QrImageService, RefusesWhatIsNoText) {
  REQUIRE_CLOUD();
  // No query, size alone, an empty text, a non-numeric or too small size, bytes that are not
  // UTF-8, a 3000-character text, and an unknown parameter must each give 400.
  const std::string queries[] = {
      "",
      "?size=160",
      "?text=",
      "?size=160&text=",
      "?size=abc&text=x",
      "?text=x&size=5",
      "?text=%FF%FE&size=160",
      "?size=160&text=" + std::string(3000, 'x'),
      "?foo=1&text=x",
  };
  httplib::Client client(cloudDeployment().qrImageBase);
  for (const std::string& q : queries) {
    // The trace is cut to 40 characters so the 3000-character case stays readable.
    SCOPED_TRACE(q.substr(0, 40));
    auto res = client.Get(("/ewm/" + q).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
  }
}

// ---- staff site -------------------------------------------------------------

TEST(StaffSite, ServesPicturesByNumberOnly) {
  REQUIRE_CLOUD();
  const std::string& siteDir = cloudConfig().staffSiteDir;
  ASSERT_FALSE(siteDir.empty()) << "[cloud] staff_site_dir is not set";
  const fs::path dir = fs::path(siteDir) / "uploads" / "lxdz";
  fs::create_directories(dir);
  // A nine-digit number from 900000000 up, different for each test process.
  const std::string id = std::to_string(900000000 + ::getpid() % 100000000);
  const std::string jpeg = "\xFF\xD8\xFF\xE0 a picture \xFF\xD9";
  // A short made-up picture; the test checks only that the same bytes come back.
  writeFileBytes(dir / (id + ".jpg"), jpeg);
  // A file beside the pictures that no name may reach.
  writeFileBytes(dir / (id + ".txt"), "private");

  httplib::Client client(cloudDeployment().staffSiteBase);
  auto res = client.Get(("/uploads/lxdz/" + id + ".jpg").c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, jpeg);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/jpeg");

  // A number that differs by one more digit names no file, so the answer is 404.
  res = client.Get(("/uploads/lxdz/" + id + "1.jpg").c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  for (const std::string& bad :
       std::vector<std::string>{id + ".txt", id + "a.jpg", "..%2F..%2Fdeployment.ini",
                                "%2E%2E%2F" + id + ".jpg", ".jpg"}) {
    SCOPED_TRACE(bad);
    res = client.Get(("/uploads/lxdz/" + bad).c_str());
    ASSERT_TRUE(res);
    EXPECT_NE(res->status, 200);
    EXPECT_NE(res->body, "private");
  }
  // The pictures are removed before the front-page check, so that check does not depend on them.
  fs::remove(dir / (id + ".jpg"));
  fs::remove(dir / (id + ".txt"));

  res = client.Get("/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("配送员"), std::string::npos);
}

// ---- IP-location pages ------------------------------------------------------

TEST(IpLookup, PagesCarryTheMarkersTheStationReads) {
  REQUIRE_CLOUD();
  const CloudConfig& c = cloudConfig();
  // The place as the pages show it: the region and city run together, then a blank and the ISP.
  const std::string place = c.ipRegion + c.ipCity + " " + c.ipIsp;
  HttpAccess http;
  HttpRequest r;
  r.url = c.deployment.ipLookupBase;
  HttpReply reply;
  const std::string front = http.fetchWithStatus(r, &reply);
  EXPECT_EQ(reply.statusCode, 200);
  const std::string inner =
      text::textBetween(front, "<iframe src=#引号", "#引号 rel=#引号nofollow#引号 width");
  ASSERT_EQ(inner.rfind("http://", 0), 0u) << front;

  r.url = inner;
  const std::string page = http.fetchWithStatus(r);
  // The lookup goes over loopback, so the page reports 127.0.0.1.
  EXPECT_EQ(text::textBetween(page, "您的IP地址是：", "</title>"), "127.0.0.1");
  EXPECT_EQ(text::textBetween(page, "来自：", "\r\n</p>"), place);

  r.url = c.deployment.ipLookupBase + "/where";
  EXPECT_EQ(
      text::textBetween(http.fetchWithStatus(r), "所在地理位置：<code>", "</code></p><p>GeoIP:"),
      place);

  r.url = c.deployment.ipLookupBase + "/service/getIpInfo2.php?ip=myip";
  // The JSON answer must carry the same configured fields one by one.
  const auto json = nlohmann::json::parse(http.fetchWithStatus(r));
  EXPECT_EQ(json["data"]["ip"], "127.0.0.1");
  EXPECT_EQ(json["data"]["country"], c.ipCountry);
  EXPECT_EQ(json["data"]["region"], c.ipRegion);
  EXPECT_EQ(json["data"]["city"], c.ipCity);
  EXPECT_EQ(json["data"]["isp"], c.ipIsp);
}

}  // namespace

namespace {

// The order pages: each behind the session, each shop seeing and changing
// only its own orders, list answers in whole groups of items.
TEST_F(MallService, OrderPagesKeepToTheSessionsShop) {
  std::string body;
  ASSERT_EQ(
      adminPost("/admin/mall/goods", {{"username", seller_}, {"name", "鲜牛奶"}, {"price", "2.5"}},
                cloudConfig().adminToken, &body),
      200);
  // The goods action answers with the new goods id and white space around it, which is trimmed
  // off.
  const std::string goods = text::trim(body);
  ASSERT_EQ(adminPost("/admin/mall/order",
                      {{"username", seller_},
                       {"goods", goods},
                       {"first", "1725120000"},
                       {"last", "1725897600"},
                       {"consignee", "周<br />晓燕"}},
                      cloudConfig().adminToken, &body),
            200);
  // The order action answers "<id> <number>".
  const auto placed = text::splitNonEmpty(text::trim(body), " ");
  ASSERT_EQ(placed.size(), 2u);
  const std::string id = placed[0], number = placed[1];
  // Orders of a goods item of another shop are refused.
  EXPECT_EQ(adminPost("/admin/mall/order", {{"username", seller_}, {"goods", "1"}},
                      cloudConfig().adminToken),
            400);
  EXPECT_EQ(adminPost("/admin/mall/order", {{"username", seller_}}, "wrong"), 403);

  const std::string cookies = signIn(seller_, password_);
  // Each page goes with its method: true for POST.
  const std::vector<std::pair<std::string, bool>> pages = {
      {"/seller_api/order/neworder?shopid=" + std::to_string(shop_), true},
      {"/seller_api/Order/index?status=1", true},
      {"/seller_api/Order/show_order/id/" + id, true},
      {"/seller_api/order/update_staff?orderid=" + id + "&staffid=1", false},
  };
  for (const auto& [path, post] : pages) {
    SCOPED_TRACE(path);
    // Without a cookie every page is the sign-in page, and with the session none is.
    EXPECT_NE(seller(path, "", post).find(kSignInTitle), std::string::npos);
    EXPECT_EQ(seller(path, cookies, post).find(kSignInTitle), std::string::npos);
  }
  EXPECT_EQ(seller("/seller_api/order/neworder?shopid=" + std::to_string(shop_), cookies, true),
            number);
  // Eight items each, every one closed by the separator, which can't occur
  // inside an item.
  const std::string list = seller("/seller_api/Order/index?status=1", cookies, true);
  auto items = text::splitKeepEmpty(list, "<br />");
  // Splitting eight closed items keeps the empty piece after the last separator, hence nine
  // pieces.
  ASSERT_EQ(items.size(), 9u) << list;
  EXPECT_EQ(items[0], id);
  // The consignee's "<br />" was sent with the order and comes back as a blank, so the separator
  // cannot occur inside an item.
  EXPECT_EQ(items[3], "周 晓燕");
  EXPECT_EQ(items[7], "0");
  items = text::splitKeepEmpty(seller("/seller_api/Order/show_order/id/" + id, cookies, true),
                               "<br />");
  // Ten items plus the empty piece after the last separator.
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 10),
            (std::vector<std::string>{id, number, goods, "鲜牛奶", "1", "0.10", "1725120000",
                                      "1725897600", "0", "1"}));

  // Another seller sees none of it and changes nothing.
  const std::string other = "s" + uniqueSuffix();
  ASSERT_GT(store().putSeller(other, "pw2"), 0);
  const std::string theirs = signIn(other, "pw2");
  // The other seller's order list and order page are both empty.
  EXPECT_EQ(seller("/seller_api/Order/index?status=0", theirs, true), "");
  EXPECT_EQ(seller("/seller_api/Order/show_order/id/" + id, theirs, true), "");
  HttpRequest r;
  r.url = cloudDeployment().mallBase + "/seller_api/Order/batchupdate";
  r.method = HttpMethod::Post;
  r.cookies = theirs;
  r.body = "id=" + id + "&transport_num=5";
  EXPECT_EQ(http_.request(r), "0");
  // The other seller's update answers "0", and so does this seller's with "+or+1" added to the id.
  r.body = "id=" + id + "+or+1&transport_num=5";
  r.cookies = cookies;
  EXPECT_EQ(http_.request(r), "0");
  r.body = "id=" + id + "&transport_num=5";
  EXPECT_EQ(http_.request(r), "1");
  // After the update the order is listed under status 4, at the front of the list.
  EXPECT_EQ(seller("/seller_api/Order/index?status=4", cookies, true).substr(0, id.size()), id);

  // Stop dates: asked through the admin action, approved, then read back.
  ASSERT_EQ(adminPost("/admin/mall/stop",
                      {{"username", seller_},
                       {"id", id},
                       {"from", "1725292800"},
                       {"to", "1725465600"},
                       {"asked", "1725206400"}},
                      cloudConfig().adminToken),
            200);
  r.url = cloudDeployment().mallBase + "/seller_api/Order/stoporder";
  r.body = "id=" + id + "&agree=1";
  r.cookies = theirs;
  // Another seller cannot answer the stop request, and the owner can answer it only once.
  EXPECT_EQ(http_.request(r), "0");
  r.cookies = cookies;
  EXPECT_EQ(http_.request(r), "1");
  EXPECT_EQ(http_.request(r), "0");  // answered already
  // With cx=1 the page reads the stop dates back rather than answering the request.
  r.body = "cx=1&id=" + id;
  EXPECT_EQ(http_.request(r), "2024-9-2*2024-9-3|2024-9-5");

  // Sold lines for the statistics: nine items each.
  r.url = cloudDeployment().mallBase + "/seller_api/goods/allgoods";
  r.body = "startdate=1725120000&enddate=1725206400";
  items = text::splitKeepEmpty(http_.request(r), "<br />");
  // Nine items plus the empty piece after the last separator; item 2 is the goods id.
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[2], goods);
  EXPECT_EQ(items[7], "1");
  r.body = "startdate=1800000000";
  // A start stamp after every order gives an empty answer.
  EXPECT_EQ(http_.request(r), "");
}

}  // namespace

namespace {

// What customers and sellers type (nicknames, customer names, addresses,
// goods names) comes back in the seller answers exactly as typed, as plain
// text a browser never runs; the goods page, the one page that is HTML,
// shows it escaped.
TEST_F(MallService, TypedTextIsNeverMarkup) {
  const std::string script = "<script>alert(1)</script>";
  const std::string picture = "<img src=x onerror=alert(2)>奶";
  const std::string cookies = signIn(seller_, password_);
  ASSERT_NE(cookies, "");
  const std::string mobile = uniqueMobile();
  // The nickname is script markup, sent with every byte escaped.
  ASSERT_EQ(seller(plregPath(mobile, script), cookies, true), "1");
  std::string body;
  ASSERT_EQ(
      adminPost("/admin/mall/goods", {{"username", seller_}, {"name", picture}, {"price", "2"}},
                cloudConfig().adminToken, &body),
      200);
  const std::string goods = text::trim(body);
  ASSERT_EQ(adminPost("/admin/mall/order",
                      {{"username", seller_},
                       {"goods", goods},
                       {"consignee", "<b>周</b>"},
                       {"address", "\"路\" & <i>号</i>"}},
                      cloudConfig().adminToken),
            200);

  httplib::Client client(cloudDeployment().mallBase);
  const httplib::Headers session = {{"Cookie", cookies}};
  struct Page {
    std::string path;
    bool post;
    // Each text must appear in the answer exactly as typed.
    std::vector<std::string> typed;  // found in the answer as typed
  } pages[] = {
      {"/seller_api/Index/staff", false, {script}},
      {"/seller_api/Order/index?status=1", true, {"<b>周</b>", "\"路\" & <i>号</i>", picture}},
      {"/seller_api/goods/index", true, {picture}},
      {"/seller_api/goods/allgoods?startdate=" +
           std::to_string(DayStamp::of(SystemClock().now()).addDays(1).seconds),
       true,
       {picture}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.path);
    auto res = p.post ? client.Post(p.path.c_str(), session, "", "text/plain")
                      : client.Get(p.path.c_str(), session);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Every seller answer is plain UTF-8 text with nosniff.
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    for (const std::string& t : p.typed)
      EXPECT_NE(res->body.find(t), std::string::npos) << res->body;
  }

  // The goods page is HTML. The goods name must appear with its markup escaped inside the heading,
  // and never as a raw tag.
  auto page = client.Get("/shop/goods/detail/id/" + goods);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->body.find("<img src=x"), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("<h1>&lt;img src=x onerror=alert(2)&gt;奶</h1>"), std::string::npos)
      << page->body;
}

}  // namespace
