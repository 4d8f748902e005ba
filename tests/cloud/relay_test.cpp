// The data relay end to end: RelayClient over real HTTP to station-cloud,
// which runs the commands on the real MariaDB server.
#include <gtest/gtest.h>

#include "cloud_context.h"
#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/rc4.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "services.h"
#include "station/account_client.h"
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
  // Only a condition that begins with the word "where" keeps its own; the
  // word inside a value or a name is no key word.
  for (const char* cond : {"`name`='somewhere'", "`login`='where1' and `x`=1", "whereabouts=1",
                           "`where`=1", "\tWHERE"}) {
    const std::string given = cond;
    const bool own = given == "\tWHERE";
    EXPECT_EQ(RC::condition(cond), own ? given : " WHERE " + given) << cond;
  }
  EXPECT_EQ(RC::condition("\n WhErE`id`=5"), "\n WhErE`id`=5");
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
  } cases[] = {{"1", true},   {"  1", true}, {"1\n", true},
               {"01", true},  {"0", false},  {"", false},
               {"11", false}, {"2", false},  {"错误：Duplicate entry", false},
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

// A row keeps its empty fields in their places and its values decoded;
// only rows of another field count are dropped.
TEST(RelayClient, RowsKeepOnlyRowsWithAllFields) {
  EXPECT_EQ(RelayClient::rows("1*&*张三*&*站长<br>2*&**&*配送员<br><br>3*&*李四<br>"
                              "4*&*A*&amp;*B*&*&lt;br&gt;",
                              3),
            (std::vector<std::vector<std::string>>{
                {"1", "张三", "站长"}, {"2", "", "配送员"}, {"4", "A*&*B", "<br>"}}));
}

TEST(SqlSafe, EscapesQuotesAndBackslashesAndChecksDigits) {
  EXPECT_EQ(sqlQuote("特's"), "'特\\'s'");
  EXPECT_EQ(sqlQuote("a\\b"), "'a\\\\b'");
  EXPECT_EQ(sqlQuote("1' OR '1'='1"), "'1\\' OR \\'1\\'=\\'1'");
  EXPECT_TRUE(isDigits("0123"));
  for (const char* bad : {"", "12a", "1 ", "-1", "1;DROP", "１２"})
    EXPECT_FALSE(isDigits(bad)) << bad;
}

// How each value is sent, by where it stands in its row: the only field,
// first, between two fields, last. Ordinary text is never changed.
struct EscapeCase {
  std::string value, alone, first, middle, last;
};
const std::vector<EscapeCase>& escapeCases() {
  static const std::vector<EscapeCase> cases = {
      {"A&B", "A&B", "A&B", "A&B", "A&B"},
      {"a*b", "a*b", "a*b", "a*b", "a*b"},
      {"&lt;", "&lt;", "&lt;", "&lt;", "&lt;"},
      {"x<br", "x<br", "x<br", "x<br", "x<br"},
      {"br>y", "br>y", "br>y", "br>y", "br>y"},
      {"**&&**", "**&&**", "**&&**", "**&&**", "**&&**"},
      {"", "", "", "", ""},
      {"<br>", "&lt;br&gt;", "&lt;br&gt;", "&lt;br&gt;", "&lt;br&gt;"},
      {"*&*", "*&amp;*", "*&amp;*", "*&amp;*", "*&amp;*"},
      {"*&*&*", "*&amp;*&amp;*", "*&amp;*&amp;*", "*&amp;*&amp;*", "*&amp;*&amp;*"},
      {"a<br>b*&*c", "a&lt;br&gt;b*&amp;*c", "a&lt;br&gt;b*&amp;*c", "a&lt;br&gt;b*&amp;*c",
       "a&lt;br&gt;b*&amp;*c"},
      // Half a separator at an edge forms one with the field separator.
      {"x*&", "x*&", "x*&amp;", "x*&amp;", "x*&"},
      {"*&", "*&", "*&amp;", "*&amp;", "*&"},
      {"&*y", "&*y", "&*y", "&amp;*y", "&amp;*y"},
      {"&*", "&*", "&*", "&amp;*", "&amp;*"},
      {"&", "&", "&", "&amp;", "&"},
      // Text that looks like an escape is sent so that it can't be taken for one.
      {"&amp;", "&amp;amp;", "&amp;amp;", "&amp;amp;", "&amp;amp;"},
      {"&lt;br&gt;", "&amp;lt;br&gt;", "&amp;lt;br&gt;", "&amp;lt;br&gt;", "&amp;lt;br&gt;"},
      {"x&#38169;", "x&amp;#38169;", "x&amp;#38169;", "x&amp;#38169;", "x&amp;#38169;"},
      {"a&lt;b", "a&lt;b", "a&lt;b", "a&lt;b", "a&lt;b"},
      {"A*&*B", "A*&amp;*B", "A*&amp;*B", "A*&amp;*B", "A*&amp;*B"},
  };
  return cases;
}

TEST(RelayReply, EscapesAValueOnlyWhereItWouldFormASeparator) {
  for (const auto& c : escapeCases()) {
    EXPECT_EQ(escapeRelayValue(c.value, false, false, false), c.alone) << c.value;
    EXPECT_EQ(escapeRelayValue(c.value, false, true, false), c.first) << c.value;
    EXPECT_EQ(escapeRelayValue(c.value, true, true, false), c.middle) << c.value;
    EXPECT_EQ(escapeRelayValue(c.value, true, false, false), c.last) << c.value;
  }
}

TEST(RelayReply, EveryJoinOfValuesSplitsBackIntoTheSameFields) {
  // Every ordered triple of the values above, in rows of three, two and one
  // field: split at the separators (empty pieces kept), the reply gives back
  // exactly the rows and fields it was made of, each as escaped; the
  // program's reading of it gives back the stored values.
  const auto& cases = escapeCases();
  for (const auto& a : cases) {
    for (const auto& b : cases) {
      for (const auto& c : cases) {
        const std::vector<MysqlConnection::Row> rows = {
            {a.value, b.value, c.value}, {c.value, a.value}, {b.value}};
        const std::vector<std::vector<std::string>> expected = {
            {a.first, b.middle, c.last}, {c.first, a.last}, {b.alone}};
        const std::string body = relayRowsReply(rows);
        std::vector<std::vector<std::string>> got;
        for (const std::string& row : text::splitKeepEmpty(body, "<br>")) {
          got.push_back(text::splitKeepEmpty(row, "*&*"));
        }
        ASSERT_EQ(got, expected) << "[" << a.value << "][" << b.value << "][" << c.value << "] -> "
                                 << body;
        std::vector<std::vector<std::string>> stored;
        for (const auto& row : rows) {
          stored.emplace_back();
          for (const auto& v : row) stored.back().push_back(*v);
        }
        std::erase_if(stored, [](const auto& row) { return row == std::vector<std::string>{""}; });
        ASSERT_EQ(RelayClient::splitReply(body), stored) << body;
      }
    }
  }
}

TEST(RelayReply, DataNeverStartsWithTheFailurePrefix) {
  using Row = MysqlConnection::Row;
  struct Case {
    std::vector<Row> rows;
    std::string body;
  } cases[] = {
      {{{"错误：库存不足", "2"}}, "&#38169;误：库存不足*&*2"},
      {{{"错误"}}, "&#38169;误"},
      // Only the opening of the reply can be mistaken for a failure.
      {{{"1", "错误：x"}, {"错误：y"}}, "1*&*错误：x<br>错误：y"},
      {{{"出错误"}}, "出错误"},
      {{{std::nullopt, "x"}}, "*&*x"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    const std::string body = relayRowsReply(c.rows);
    EXPECT_EQ(body, c.body);
    EXPECT_NE(body.rfind("错误", 0), 0u) << body;
  }
}

class RelayOverCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    account_ = makeTestAccount();
    const Deployment& d = cloudDeployment();
    relay_ = std::make_unique<RelayClient>(http_, d.relayBase, d.relayKey);
    signRelayIn(*relay_, account_, "secret1");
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
  ASSERT_TRUE(
      r.insert(db(), table(), cols, "'1567267200','5','1'," + sqlQuote("鲜牛奶") + ",'袋','12'"));
  ASSERT_TRUE(r.insert(db(), table(), cols, "'1567267200','5','2','纯牛奶','瓶','3'"));

  std::string reply =
      r.query(db(), table(), "`product`, `milkname`, `number`", "`staff`='5' order by `product`")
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

// An account or a name holding "where" is read like any other: the
// condition gets its key word unless it begins with it.
TEST_F(RelayOverCloud, AConditionOnAValueHoldingWhereIsStillACondition) {
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`,`product`,`milkname`",
                             "'21','1'," + sqlQuote("somewhere")));
  for (const std::string cond : {"`milkname`='somewhere'", "  WHERE `milkname`='somewhere'",
                                 "where`milkname`='somewhere'"}) {
    const RelayRead read = relay_->query(db(), table(), "`staff`", cond);
    EXPECT_TRUE(read.ok) << cond << ": " << read.error;
    EXPECT_EQ(read.text, "21") << cond;
  }
}

TEST_F(RelayOverCloud, ValuesWithHalfSeparatorsKeepTheirRowsAndFields) {
  RelayClient& r = *relay_;
  const std::string cols = "`staff`,`product`,`milkname`,`company`,`number`";
  // Each row: a value ending in half a separator, one starting with the other
  // half, and ordinary text with "&" and "*"; or a lone "&" in the middle.
  const std::vector<std::vector<std::string>> stored = {
      {"x*&", "&*y", "A&B"}, {"*&", "&", "a*b"}, {"<br", "br>", "错误：z"}};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ASSERT_TRUE(r.insert(db(), table(), cols,
                         "'12','" + std::to_string(i) + "'," + sqlQuote(stored[i][0]) + "," +
                             sqlQuote(stored[i][1]) + "," + sqlQuote(stored[i][2])));
  }
  const std::string reply = r.query(db(), table(), "`milkname`, `company`, `number`, `staff`",
                                    "`staff`='12' order by `product`")
                                .text;
  const auto rows = RelayClient::rows(reply, 4);
  ASSERT_EQ(rows.size(), 3u) << reply;
  // Read back exactly as stored.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::vector<std::string> expected = stored[i];
    expected.push_back("12");
    EXPECT_EQ(rows[i], expected);
  }

  // A read whose first value looks like the failure text is still data.
  const RelayRead firstRead = r.query(db(), table(), "`number`", "`staff`='12' and `product`='2'");
  EXPECT_TRUE(firstRead.ok);
  const std::string first = firstRead.text;
  EXPECT_EQ(first, "&#38169;误：z");
  EXPECT_EQ(RelayClient::rows(first, 1), (std::vector<std::vector<std::string>>{{"错误：z"}}));
}

TEST_F(RelayOverCloud, StarFieldListReadsEveryColumn) {
  ASSERT_TRUE(relay_->insert(db(), table(),
                             "`date`,`staff`,`product`,`milkname`,`company`,`number`",
                             "'1567267200','13','4','鲜牛奶','袋','6'"));
  // The program sends "*" as "`*`".
  const std::string reply = relay_->query(db(), table(), "*", "`staff`='13'").text;
  const auto rows = RelayClient::rows(reply, 7);
  ASSERT_EQ(rows.size(), 1u) << reply;
  EXPECT_TRUE(isDigits(rows[0][0]));
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 1, rows[0].end()),
            (std::vector<std::string>{"1567267200", "13", "4", "鲜牛奶", "袋", "6"}));
}

TEST_F(RelayOverCloud, SqlVerbRunsOneDataStatementAndNothingElse) {
  const std::string t = "`" + table() + "`";
  auto sql = [&](const std::string& statement) {
    // The reply's text, or the relay's error text when it refused.
    const RelayRead reply =
        relay_->send(RelayCommand::execute(RelayClient::nonce(), db(), statement));
    return reply.ok ? reply.text : reply.error;
  };
  for (const std::string& refused : {std::string("SET autocommit=0"),
                                     std::string("set names latin1"),
                                     std::string("USE wz"),
                                     std::string("SET PASSWORD = PASSWORD('x')"),
                                     std::string("CREATE TABLE `x` (`a` INT)"),
                                     "DROP TABLE " + t,
                                     std::string("GRANT ALL ON *.* TO CURRENT_USER"),
                                     std::string("SELECT 1; SELECT 2"),
                                     "SELECT 1;DELETE FROM " + t,
                                     std::string("/*!SET autocommit=0*/"),
                                     std::string("SELECT 1 /*!, SLEEP(0)*/"),
                                     std::string("-- x\nSELECT 1"),
                                     std::string("SELECT 1 # x"),
                                     "REPLACE INTO " + t + " (`staff`) VALUES ('1')",
                                     "LOCK TABLES " + t + " WRITE",
                                     std::string("DO 1"),
                                     std::string("CALL p()"),
                                     std::string("SELECTION"),
                                     std::string("SELECT 'open"),
                                     std::string(""),
                                     std::string("   ")}) {
    const std::string reply = sql(refused);
    EXPECT_EQ(reply.rfind("错误：", 0), 0u) << refused << " -> " << reply;
  }
  // Quoted text may hold what would be refused outside it; a closing ";" and
  // leading blanks are fine; "--" without a blank after it is arithmetic.
  for (const std::string& write : {
           "INSERT INTO " + t + " (`staff`,`milkname`) VALUES ('14','a;b -- /*c*/ #d')",
           "  update " + t + " SET `company`=\"x'y;\" WHERE `staff`='14';  ",
           "DELETE FROM " + t + " WHERE `staff`='none' AND `id`=1--1",
       }) {
    EXPECT_TRUE(RelayClient::isWriteSuccess(sql(write))) << write;
  }
  EXPECT_EQ(sql("SELECT `milkname`,`company` FROM `" + table() + "` WHERE `staff`='14'"),
            "a;b -- /*c*/ #d*&*x'y;");

  // The refused "SET autocommit=0" left nothing behind: a write through the
  // relay is committed, as another connection sees.
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`", "'15'"));
  auto admin = cloudAdmin().adminConnection(db());
  std::vector<MysqlConnection::Row> rows;
  ASSERT_TRUE(admin->run("SELECT COUNT(*) FROM `" + table() + "` WHERE `staff`='15'", &rows));
  EXPECT_EQ(rows.at(0).at(0).value_or(""), "1");
  // Nor did "USE wz" or "SET NAMES latin1".
  EXPECT_EQ(sql("SELECT DATABASE()"), db());
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`,`milkname`", "'16','纯牛奶'"));
  EXPECT_EQ(relay_->query(db(), table(), "`milkname`", "`staff`='16'").text, "纯牛奶");
}

// An UPDATE or DELETE without a condition of its own would change every row
// of the table: the relay refuses it, whichever verb carries it.
TEST_F(RelayOverCloud, UpdateAndDeleteWithoutAConditionAreRefused) {
  const std::string t = "`" + table() + "`";
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`,`milkname`", "'31','鲜牛奶'"));
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`,`milkname`", "'32','纯牛奶'"));
  const std::string refused[] = {
      RelayCommand::update(1, db(), table(), "`milkname`='x'", ""),
      RelayCommand::remove(1, db(), table(), ""),
      RelayCommand::execute(1, db(), "UPDATE " + t + " SET `milkname`='x'"),
      RelayCommand::execute(1, db(), "delete from " + t + ";"),
      // "where" as quoted text or inside a sub-query is no condition of the statement.
      RelayCommand::execute(1, db(), "UPDATE " + t + " SET `milkname`='a where b'"),
      RelayCommand::execute(1, db(), "UPDATE " + t + " SET `where`='x'"),
      RelayCommand::execute(1, db(),
                            "UPDATE " + t + " SET `number`=(SELECT 1 FROM DUAL WHERE 1=1)"),
      RelayCommand::execute(1, db(), "DELETE FROM " + t + " WHEREVER"),
  };
  for (const std::string& command : refused) {
    const RelayRead reply = relay_->send(command);
    EXPECT_FALSE(reply.ok) << command;
    EXPECT_EQ(reply.error, "错误：修改和删除必须带条件") << command;
  }
  EXPECT_EQ(
      relay_->query(db(), table(), "`staff`, `milkname`", "`staff` in ('31','32') order by `staff`")
          .text,
      "31*&*鲜牛奶<br>32*&*纯牛奶");

  // With a condition they run as before.
  EXPECT_TRUE(relay_->update(db(), table(), "`milkname`='酸奶'", "`staff`='31'"));
  EXPECT_TRUE(relay_->execute(db(), "delete FROM " + t + " where`staff`='32'"));
  EXPECT_EQ(relay_->query(db(), table(), "`staff`, `milkname`", "`staff` in ('31','32')").text,
            "31*&*酸奶");
}

TEST_F(RelayOverCloud, NothingACommandLeavesInTheSessionReachesTheNext) {
  auto sql = [&](const std::string& statement) {
    // The reply's text, or the relay's error text when it refused.
    const RelayRead reply =
        relay_->send(RelayCommand::execute(RelayClient::nonce(), db(), statement));
    return reply.ok ? reply.text : reply.error;
  };
  // A user variable, a named lock and the last insert id are session state
  // that a single SELECT or INSERT can set.
  const std::string lock = "'relay-" + account_ + "'";
  EXPECT_EQ(sql("SELECT @carried := 42"), "42");
  EXPECT_EQ(sql("SELECT GET_LOCK(" + lock + ", 0)"), "1");
  ASSERT_TRUE(relay_->insert(db(), table(), "`staff`", "'17'"));
  EXPECT_EQ(sql("SELECT COALESCE(@carried, 'none')"), "none");
  EXPECT_EQ(sql("SELECT IS_USED_LOCK(" + lock + ") IS NULL"), "1");
  EXPECT_EQ(sql("SELECT LAST_INSERT_ID()"), "0");
}

// A pooled connection the server has closed while it was idle (its idle
// limit, a restart, an administrator's KILL) is seen before it is lent again
// and replaced: the next command runs on a new connection, not into an error.
TEST_F(RelayOverCloud, AConnectionClosedWhileIdleIsReplacedUnseen) {
  auto connectionId = [&] {
    const RelayRead reply =
        relay_->send(RelayCommand::execute(RelayClient::nonce(), db(), "SELECT CONNECTION_ID()"));
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.text;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string before = connectionId();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(connectionId(), before);  // the same pooled connection, reset between
    auto admin = cloudAdmin().adminConnection();
    ASSERT_TRUE(admin->run("KILL CONNECTION " + before)) << admin->error();
    const std::string after = connectionId();
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    ASSERT_TRUE(relay_->insert(db(), table(), "`staff`", "'" + std::to_string(40 + round) + "'"));
  }
  EXPECT_EQ(
      relay_->query(db(), table(), "`staff`", "`staff` in ('40','41','42') order by `staff`").text,
      "40<br>41<br>42");
}

TEST_F(RelayOverCloud, AccountTableOffersOnlyWhatTheProgramUses) {
  RelayClient& r = *relay_;
  std::vector<MysqlConnection::Row> rows;
  auto admin = cloudAdmin().adminConnection("wz");
  ASSERT_TRUE(
      admin->run("SELECT `uid` FROM `eruyi_user` WHERE `username`='" + account_ + "'", &rows));
  ASSERT_EQ(rows.size(), 1u);
  const std::string uid = rows[0][0].value_or("");
  const std::string byUid = "`uid`=" + uid;

  // The program's one write: the company details in "workhours".
  const std::string hours = "|700|1900|新名称|0510-2|n@x|城西|||";
  ASSERT_TRUE(r.update("wz", "eruyi_user", "`workhours`=" + sqlQuote(hours), byUid));
  EXPECT_EQ(r.query("wz", "eruyi_user", "`workhours`", byUid).text, hours);
  // A station reads of its account row only what the program asks for.
  EXPECT_EQ(r.query("wz", "eruyi_user", "`uid`, `username`", byUid).text, uid + "*&*" + account_);
  EXPECT_FALSE(r.query("wz", "eruyi_user", "*", byUid));
  EXPECT_FALSE(r.query("wz", "eruyi_user", "`diary`", byUid));
  // Sign-in still works and hands out the new value.
  HttpAccess http;
  SystemClock clock;
  JsonReader reply, msg;
  ASSERT_TRUE(reply.parse(AccountClient(http, cloudDeployment(), clock)
                              .call("login", {{"user", account_}, {"password", "secret1"}})));
  ASSERT_TRUE(msg.parse(reply.getJson("msg")));
  EXPECT_EQ(msg.getText("workhours"), hours);

  // Credentials can't be read, and nothing else of an account can be changed.
  for (const std::string& reply : {
           r.query("wz", "eruyi_user", "`password`", byUid).error,
           r.query("wz", "eruyi_credential", "`password`", byUid).error,
           r.query("wz", "eruyi_credential", "`openid`, `token`", "").error,
       }) {
    EXPECT_EQ(reply.rfind("错误：", 0), 0u) << reply;
  }
  EXPECT_FALSE(r.update("wz", "eruyi_user", "`username`='taken'", byUid));
  EXPECT_FALSE(r.update("wz", "eruyi_user", "`workhours`='x', `name`='x'", byUid));
  EXPECT_FALSE(r.update("wz", "eruyi_credential", "`password`='x'", byUid));
  EXPECT_FALSE(r.insert("wz", "eruyi_user", "`username`", "'intruder'"));
  EXPECT_FALSE(r.remove("wz", "eruyi_user", byUid));

  // Nor its own password: the station's relay user still opens with the
  // one the cloud derives after it tried.
  EXPECT_FALSE(r.execute(db(), "SET PASSWORD = PASSWORD('changed')"));
  MysqlConnection relayUser;
  MysqlParams p;
  p.host = cloudConfig().dbHost;
  p.port = cloudConfig().dbPort;
  p.user = stationDbUser(account_);
  p.password = stationDbPassword(cloudConfig(), account_);
  EXPECT_TRUE(relayUser.connect(p)) << relayUser.error();
}

TEST_F(RelayOverCloud, QuotedValuesAreStoredIntactAndInjectionStaysLiteral) {
  RelayClient& r = *relay_;
  const std::string cols = "`date`,`staff`,`product`,`milkname`,`company`,`number`";
  for (std::string name : {"特's", "a\\b", "x\"y", "<br>in*&*data"}) {
    ASSERT_TRUE(r.insert(db(), table(), cols, "'1','9','7'," + sqlQuote(name) + ",'袋','1'"))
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
  EXPECT_EQ(refused.error.rfind("错误：", 0), 0u);
  EXPECT_FALSE(r.queryPieces("mysql", "user", "`User`", ""));
  // A read the database refuses is a failure too, not rows.
  const RelayRead badColumn = r.query(db(), table(), "`nosuchcolumn`", "");
  EXPECT_FALSE(badColumn.ok);
  EXPECT_EQ(badColumn.error.rfind("错误：", 0), 0u);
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
    EXPECT_EQ(reply.rfind("错误：", 0), 0u) << reply;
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
