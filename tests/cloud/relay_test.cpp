// The data relay end to end: RelayClient over real HTTP to station-cloud,
// which runs the commands on the real MariaDB server.
#include <gtest/gtest.h>

#include "cloud_context.h"
#include "data/http_access.h"
#include "data/rc4.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "services.h"
#include "support/cloud_env.h"

namespace {

TEST(Rc4, MatchesRfc6229KeystreamAtOffsetZero) {
  struct Case {
    const char* keyHex;
    const char* streamHex;
  } cases[] = {
      {"0102030405", "B2396305F03DC027CCC3524A0A1118A8"},
      {"01020304050607", "293F02D47F37C9B633F2AF5285FEB46B"},
      {"0102030405060708", "97AB8A1BF0AFB96132F2F67258DA15A8"},
      {"0102030405060708090A0B0C0D0E0F10", "9AC7CC9A609D1EF7B2932899CDE41B97"},
      {"0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20",
       "EAA6BD25880BF93D3F5D1E4CA2611D91"},
  };
  for (const auto& c : cases) {
    std::string key = text::fromHex(c.keyHex);
    EXPECT_EQ(text::toHex(rc4(key, std::string(16, '\0'))), c.streamHex) << c.keyHex;
  }
}

TEST(RelayCommand, QuotingRules) {
  using RC = RelayCommand;
  EXPECT_EQ(RC::condition("`id`='5'"), " WHERE `id`='5'");
  EXPECT_EQ(RC::condition("WHERE `id`=5"), "WHERE `id`=5");
  EXPECT_EQ(RC::condition(" where `id`=5"), " where `id`=5");
  EXPECT_EQ(RC::condition(""), "");
  // "where" inside a value still counts: nothing is added.
  EXPECT_EQ(RC::condition("`name`='somewhere'"), "`name`='somewhere'");
  EXPECT_EQ(RC::table("staff"), "`staff`");
  EXPECT_EQ(RC::table("`staff`"), "`staff`");
  EXPECT_EQ(RC::fieldList("`id`, `name`"), "`id`, `name`");
  EXPECT_EQ(RC::fieldList("*"), "`*`");
  EXPECT_EQ(RC::valueList("'a','b'"), "'a','b'");
  EXPECT_EQ(RC::valueList("5"), "'5'");
  EXPECT_EQ(RC::query(42, "hrdb", "staff", "*", "`id`=1"),
            "42| |QUE| |hrdb| |`staff`| |`*`| | WHERE `id`=1| |");
  EXPECT_EQ(RC::insert(7, "hrdb", "shop", "`vip`", "'1'"),
            "7| |UPD| |hrdb| |i| |`shop`| |`vip`| |'1'| |");
  EXPECT_EQ(RC::update(7, "wz", "eruyi_user", "`a`='1'", ""),
            "7| |UPD| |wz| |u| |`eruyi_user`| |`a`='1'| || |");
  EXPECT_EQ(RC::remove(7, "hrdb", "staff", "`id`=3"),
            "7| |UPD| |hrdb| |d| |`staff`| | WHERE `id`=3| |");
  EXPECT_EQ(RC::execute(7, "hrdb", "SELECT 1"), "7| |SQL| |hrdb| |SELECT 1| |");
}

TEST(RelayClient, WriteSucceedsExactlyOnTheNumberOne) {
  struct Case {
    const char* body;
    bool ok;
  } cases[] = {{"1", true},   {"  1", true}, {"1\n", true}, {"01", true}, {"0", false},
               {"", false},   {"11", false}, {"2", false},  {"错误：Duplicate entry", false},
               {"-1", false}, {" x1", false}};
  for (const auto& c : cases) EXPECT_EQ(RelayClient::isWriteSuccess(c.body), c.ok) << c.body;
}

TEST(RelayClient, EncodesUpperCaseHexAndNonceStaysInRange) {
  HttpAccess http;
  RelayClient relay(http, "http://127.0.0.1:1", "#201909010835#");
  // Checked against an independent RC4 computation of the same command.
  EXPECT_EQ(relay.encode("1| |QUE| |hrdb| |"), "F119F1892D146D182703F7DABED40C7459");
  for (int i = 0; i < 200; ++i) {
    int n = RelayClient::nonce();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 9999);
  }
}

TEST(RelayClient, RowsKeepOnlyRowsWithAllFields) {
  auto rows = RelayClient::rows("1*&*张三*&*站长<br>2*&**&*配送员<br><br>3*&*李四*&*会计", 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "张三");
  EXPECT_EQ(rows[1][0], "3");
}

TEST(SqlSafe, EscapesQuotesAndBackslashesAndChecksDigits) {
  EXPECT_EQ(sqlQuote("特's"), "'特\\'s'");
  EXPECT_EQ(sqlQuote("a\\b"), "'a\\\\b'");
  EXPECT_EQ(sqlQuote("1' OR '1'='1"), "'1\\' OR \\'1\\'=\\'1'");
  EXPECT_TRUE(isDigits("0123"));
  for (const char* bad : {"", "12a", "1 ", "-1", "1;DROP", "１２"}) EXPECT_FALSE(isDigits(bad)) << bad;
}

class RelayOverCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    account_ = makeTestAccount();
    const Deployment& d = cloudDeployment();
    relay_ = std::make_unique<RelayClient>(http_, d.relayBase, d.relayKey);
  }
  std::string db() const { return "lx_" + account_; }
  std::string table() const { return account_ + "_milk"; }

  HttpAccess http_;
  std::string account_;
  std::unique_ptr<RelayClient> relay_;
};

TEST_F(RelayOverCloud, EveryVerbRoundTripsChineseText) {
  RelayClient& r = *relay_;
  const std::string cols = "`date`,`staff`,`product`,`milkname`,`company`,`number`";
  ASSERT_TRUE(r.insert(db(), table(), cols,
                       "'1567267200','5','1'," + sqlQuote("鲜牛奶") + ",'袋','12'"));
  ASSERT_TRUE(r.insert(db(), table(), cols, "'1567267200','5','2','纯牛奶','瓶','3'"));

  std::string reply = r.query(db(), table(), "`product`, `milkname`, `number`",
                              "`staff`='5' order by `product`")
                          .text;
  EXPECT_EQ(reply, "1*&*鲜牛奶*&*12<br>2*&*纯牛奶*&*3");

  ASSERT_TRUE(r.update(db(), table(), "`number`='20'", "`product`='1'"));
  EXPECT_EQ(r.query(db(), table(), "`number`", "`product`='1'").text, "20");

  ASSERT_TRUE(r.remove(db(), table(), "`product`='2'"));
  EXPECT_EQ(r.query(db(), table(), "`product`", "").text, "1");

  ASSERT_TRUE(r.execute(db(), "UPDATE `" + table() + "` SET `company`='盒' WHERE `id`>0; "));
  EXPECT_EQ(r.query(db(), table(), "`company`", "").text, "盒");

  // Empty read: no rows at all, and not a failure.
  const RelayRead none = r.query(db(), table(), "`id`", "`staff`='nobody'");
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.text, "");
  auto pieces = r.queryPieces(db(), table(), "`date`, `company`", "");
  ASSERT_TRUE(pieces);
  EXPECT_EQ(*pieces, (std::vector<std::string>{"1567267200*&*盒"}));
}

TEST_F(RelayOverCloud, QuotedValuesAreStoredIntactAndInjectionStaysLiteral) {
  RelayClient& r = *relay_;
  const std::string cols = "`date`,`staff`,`product`,`milkname`,`company`,`number`";
  for (std::string name : {"特's", "a\\b", "x\"y", "<br>in*&*data"}) {
    ASSERT_TRUE(r.insert(db(), table(), cols,
                         "'1','9','7'," + sqlQuote(name) + ",'袋','1'"))
        << name;
  }
  std::string reply = r.query(db(), table(), "`milkname`", "`staff`='9' order by `id`").text;
  // The separators inside data come back escaped, so the rows stay four.
  EXPECT_EQ(reply, "特's<br>a\\b<br>x\"y<br>&lt;br&gt;in*&amp;*data");

  // A hostile value in a condition is a literal: it matches nothing.
  EXPECT_EQ(r.query(db(), table(), "`id`", "`staff`=" + sqlQuote("1' OR '1'='1")).text, "");
  EXPECT_FALSE(r.query(db(), table(), "`id`", "`staff`='9'").text.empty());
}

TEST_F(RelayOverCloud, FailuresReadAsFalseAndErrorsNeverAsOne) {
  RelayClient& r = *relay_;
  // A bad statement answers an error text: a write reports false.
  EXPECT_FALSE(r.update(db(), table(), "`nosuchcolumn`='1'", ""));
  EXPECT_FALSE(r.insert(db(), "nosuchtable", "`a`", "'1'"));
  // The relay's user has row rights only: no schema changes, no other databases.
  EXPECT_FALSE(r.execute(db(), "DROP TABLE `" + table() + "`"));
  EXPECT_FALSE(r.execute("mysql", "SELECT 1"));
  // A read the relay refuses is a failure, never a row of its error text.
  const RelayRead refused = r.query("mysql", "user", "`User`", "");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "");
  EXPECT_EQ(refused.error.rfind("错误", 0), 0u);
  EXPECT_FALSE(r.queryPieces("mysql", "user", "`User`", ""));
  // The table is still there.
  EXPECT_TRUE(r.insert(db(), table(), "`staff`", "'1'"));

  // A relay that can't be reached, or a server that answers with an error
  // status: a failed read, a false write.
  HttpAccess http;
  RelayClient dead(http, "http://127.0.0.1:1", cloudDeployment().relayKey);
  RelayClient notFound(http, cloudDeployment().relayBase + "/nowhere", cloudDeployment().relayKey);
  for (RelayClient* failing : {&dead, &notFound}) {
    EXPECT_FALSE(failing->query(db(), table(), "`id`", "").ok);
    EXPECT_FALSE(failing->insert(db(), table(), "`staff`", "'1'"));
  }
}

TEST_F(RelayOverCloud, MalformedRequestsGetErrorTextsAndServiceGoesOn) {
  const Deployment& d = cloudDeployment();
  auto get = [&](const std::string& query) {
    HttpRequest req;
    req.url = d.relayBase + "/rc4.php?" + query;
    return http_.request(req);
  };
  RelayClient wrongKey(http_, d.relayBase, "#000000000000#");
  const std::string good = RelayCommand::query(1, db(), table(), "`id`", "");
  for (const std::string& reply : {
           get("act=decode&b64=no&data=ZZZZ"),                             // not hex
           get("act=decode&b64=no&data=ABC"),                              // odd length
           get("act=decode&b64=no&data="),                                 // nothing
           get("act=decode&b64=yes&data=" + relay_->encode(good)),         // wrong mode
           wrongKey.send(good).error,                                      // wrong key
           relay_->send("1| |DROP| |hrdb| |").error,                       // unknown verb
           relay_->send("1| |QUE| |hrdb| |`staff`| |").error,              // fields missing
           relay_->send("1| |UPD| |hrdb| |x| |`staff`| |a| |b| |").error,  // unknown write kind
           relay_->send("abc| |QUE| |hrdb| |`staff`| |`id`| || |").error,  // nonce not digits
           relay_->send("1| |QUE| |hrdb| |`staff`| |`id`| |").error,       // no trailing field
       }) {
    EXPECT_EQ(reply.rfind("错误", 0), 0u) << reply;
    EXPECT_FALSE(RelayClient::isWriteSuccess(reply));
  }
  // The service still answers properly afterwards.
  EXPECT_TRUE(relay_->insert(db(), table(), "`staff`", "'1'"));
}

TEST_F(RelayOverCloud, SurplusSeparatorsBelongToTheFreeTextField) {
  // A "|"-joined value with a blank piece contains the relay's separator; the
  // relay joins it back into the assignments.
  const std::string value = "|800|1700|公司| |e@x|区|||";
  ASSERT_TRUE(relay_->update(db(), table(), "`milkname`=" + sqlQuote(value), "`id`>0"));
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`, `milkname`", "'3'," + sqlQuote(value)));
  EXPECT_EQ(relay_->query(db(), table(), "`milkname`", "`staff`='3'").text, value);
}

}  // namespace
