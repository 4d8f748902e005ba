// The order table over the real relay and the real direct connection: the
// bulk insert (GBK, escaping, chunks in one transaction, refusals before any
// statement) and the single-row writes that name the row's staff and day.
#include "orders/order_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/mysql_connection.h"
#include "orders/order_entry.h"
#include "orders_fixture.h"
#include "support/temp_dir.h"

namespace {

using orderstest::day;

class OrderTableTest : public orderstest::OrdersTest {
 protected:
  OrderRow row(const std::string& staff, const std::string& product, const std::string& name,
               long long number, DayStamp d = day(2024, 6, 2)) {
    return {d.text(), staff, product, name, "瓶", number};
  }
};

TEST_F(OrderTableTest, BulkInsertStoresEveryValueAsGivenThroughGbk) {
  // "乗" and "嘰" end in the byte of "\" in GBK: only an escaping that knows
  // the character set leaves them whole.
  const std::vector<OrderRow> rows = {
      row("11", "1", "鲜牛奶", 0),
      row("11", "2", "乗嘰'\\\"%_", 99999),
      {day(2024, 6, 2).text(), "12", "3", "早餐奶", "盒\\'", 7},
  };
  const BulkInsert r = OrderTable(*app_).bulkInsert(rows);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.rows, 3);
  using V = std::vector<std::vector<std::string>>;
  EXPECT_EQ(stored(), (V{{"1717257600", "11", "1", "鲜牛奶", "瓶", "0"},
                         {"1717257600", "11", "2", "乗嘰'\\\"%_", "瓶", "99999"},
                         {"1717257600", "12", "3", "早餐奶", "盒\\'", "7"}}));
  // The shared progress counter went to the end and no further, and the
  // step ended (a step left running would keep the progress window open).
  EXPECT_EQ(app_->progress().total(), 3);
  EXPECT_EQ(app_->progress().done(), 3);
  EXPECT_FALSE(app_->progress().running());
  // The relay reads them back the same.
  const OrderRead back = OrderTable(*app_).readStaffDay("11", day(2024, 6, 2));
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(back.rows[1].milkname, "乗嘰'\\\"%_");
}

TEST_F(OrderTableTest, BulkInsertRefusesBeforeAnyStatementAndWritesNothing) {
  struct Case {
    OrderRow bad;
    std::string says;
  } cases[] = {
      {row("11", "1", "牛奶😀", 1), "第2行：“牛奶😀”含有GBK无法表示的字符“😀”"},
      // Code page 936 has them, the server's GBK does not: the euro sign
      // and a character of the user-defined areas.
      {row("11", "1", "欧元€奶", 1), "第2行：“欧元€奶”含有GBK无法表示的字符“€”"},
      {row("11", "1", "自造\uE000字", 1), "第2行：“自造\uE000字”含有GBK无法表示的字符“\uE000”"},
      {{day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "瓶€", 1},
       "第2行：“瓶€”含有GBK无法表示的字符“€”"},
      {row("11a", "1", "鲜牛奶", 1), "第2行：配送员编号只能是数字"},
      {row("11", "", "鲜牛奶", 1), "第2行：乳品编号只能是数字"},
      {row("11", "1", "鲜牛奶", 100000), "第2行：数量应为0到99999的整数"},
      {row("11", "1", "鲜牛奶", -1), "第2行：数量应为0到99999的整数"},
      {{"171725760", "11", "1", "鲜牛奶", "瓶", 1}, "第2行：订单日期不对"},
  };
  for (const Case& c : cases) {
    const BulkInsert r = OrderTable(*app_).bulkInsert({row("12", "1", "鲜牛奶", 1), c.bad});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.says);
  }
  EXPECT_EQ(count(), 0);

  // Nothing to insert is done at once, without a connection.
  auto dead = deadContext();
  EXPECT_TRUE(OrderTable(*dead).bulkInsert({}).ok);
  const BulkInsert unreachable = OrderTable(*dead).bulkInsert({row("11", "1", "鲜牛奶", 1)});
  EXPECT_FALSE(unreachable.ok);
  EXPECT_EQ(unreachable.error.rfind("无法连接订单数据库：", 0), 0u) << unreachable.error;
  // A wrong station password is refused by the server.
  app_->session().password = "not-the-password";
  EXPECT_FALSE(OrderTable(*app_).bulkInsert({row("11", "1", "鲜牛奶", 1)}).ok);
  EXPECT_EQ(count(), 0);
}

// The station signed in with its own settings for the direct connection.
class DirectConnection : public OrderTableTest {
 protected:
  std::unique_ptr<AppContext> contextWith(const std::function<void(Deployment&)>& change) {
    Deployment d = cloudDeployment();
    change(d);
    auto app = context("超级管理员", &d);
    app->staffCache().replace(*app_->staffCache().snapshot());
    app->productCache().replace(*app_->productCache().snapshot());
    app->session().orderEntryAllowed = true;
    return app;
  }
};

TEST_F(DirectConnection, IsEncryptedAndChecksTheServerWhenTheDeploymentNamesACa) {
  ASSERT_FALSE(cloudDeployment().dbSslCa.empty());
  // Each row notes whether its session was encrypted.
  auto c = db();
  ASSERT_TRUE(c->run("CREATE TRIGGER `note_tls` BEFORE INSERT ON " + table() +
                     " FOR EACH ROW SET NEW.`company` = IF((SELECT `VARIABLE_VALUE` FROM "
                     "information_schema.`SESSION_STATUS` WHERE `VARIABLE_NAME`='Ssl_cipher') "
                     "<> '', 'tls', 'plain')"))
      << c->error();
  const BulkInsert r = OrderTable(*app_).bulkInsert({row("11", "1", "鲜牛奶", 1)});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(
      stored(),
      (std::vector<std::vector<std::string>>{{"1717257600", "11", "1", "鲜牛奶", "tls", "1"}}));

  // A server whose certificate the named CA did not sign is not talked to.
  TempDir dir;
  const std::string otherCa = (dir / "other-ca.pem").string();
  ASSERT_TRUE(writeSelfSignedCertificate(otherCa, (dir / "other-key.pem").string()));
  auto app = contextWith([&](Deployment& d) { d.dbSslCa = otherCa; });
  const BulkInsert refused = OrderTable(*app).bulkInsert({row("12", "1", "鲜牛奶", 2)});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error.rfind("无法连接订单数据库：", 0), 0u) << refused.error;
  EXPECT_EQ(count(), 1);
}

TEST_F(DirectConnection, AServerThatStopsAnsweringIsGivenUpOn) {
  auto c = db();
  ASSERT_TRUE(c->run("CREATE TRIGGER `stall` BEFORE INSERT ON " + table() +
                     " FOR EACH ROW SET @slept = SLEEP(4)"))
      << c->error();
  auto app = contextWith([](Deployment& d) { d.dbTimeoutSeconds = 1; });
  const BulkInsert r = OrderTable(*app).bulkInsert({row("11", "1", "鲜牛奶", 1)});
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(OrderTableTest, LargeListsGoInChunksAndAFailedChunkLeavesNothing) {
  // Enough rows for several statements of at most kStatementBytes.
  const std::string longName(150, 'n');
  std::vector<OrderRow> rows;
  for (int i = 0; i < 12000; ++i)
    rows.push_back(row(std::to_string(100 + i % 30), std::to_string(1 + i % 50), longName, i % 50));
  ASSERT_GT(rows.size() * (longName.size() + 40), 2 * OrderTable::kStatementBytes);
  const BulkInsert r = OrderTable(*app_).bulkInsert(rows);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(count(), 12000);

  // The server refuses the last row (a trigger stands for any failure on the
  // way): the chunks before it are rolled back with it.
  auto c = db();
  ASSERT_TRUE(c->run("CREATE TRIGGER `refuse_last` BEFORE INSERT ON " + table() +
                     " FOR EACH ROW IF NEW.`staff`='99999' THEN SIGNAL SQLSTATE '45000' SET "
                     "MESSAGE_TEXT='refused'; END IF"))
      << c->error();
  rows.push_back(row("99999", "1", "鲜牛奶", 1));
  const BulkInsert failed = OrderTable(*app_).bulkInsert(rows);
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error.find("refused"), std::string::npos) << failed.error;
  EXPECT_EQ(count(), 12000);
}

TEST_F(OrderTableTest, AWaitHookRunsWhileTheServerWorksOnAStatement) {
  // The connection as the program's window thread uses it: the hook is
  // called again and again while the server sleeps, and the answer is whole.
  MysqlParams params;
  params.host = cloudConfig().dbHost;
  params.port = cloudConfig().dbPort;
  params.user = cloudConfig().dbAdminUser;
  params.password = cloudConfig().dbAdminPassword;
  MysqlConnection conn;
  int calls = 0;
  conn.setWaitHook([&] { ++calls; });
  ASSERT_TRUE(conn.connect(params)) << conn.error();
  std::vector<MysqlConnection::Row> rows;
  ASSERT_TRUE(conn.run("SELECT SLEEP(0.3), 'a''b'", &rows)) << conn.error();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "0");
  EXPECT_EQ(rows[0][1], "a'b");
  EXPECT_GE(calls, 5);  // 300 ms in slices of 25 ms
  EXPECT_FALSE(conn.run("SELECT `no_such_column`"));
  EXPECT_NE(conn.error().find("no_such_column"), std::string::npos) << conn.error();
  ASSERT_TRUE(conn.run("SELECT 1", &rows));
  EXPECT_EQ(rows[0][0], "1");

  // The bulk insert takes the context's hook: the progress counter shows its
  // rows while the (slow) server writes them.
  auto c = db();
  ASSERT_TRUE(c->run("CREATE TRIGGER `slow_insert` BEFORE INSERT ON " + table() +
                     " FOR EACH ROW SET @slept = SLEEP(0.15)"))
      << c->error();
  int hookCalls = 0;
  long total = 0;
  std::string what;
  app_->setDatabaseWaitHook([&] {
    ++hookCalls;
    total = app_->progress().total();
    what = app_->progress().what();
  });
  const BulkInsert r =
      OrderTable(*app_).bulkInsert({row("11", "1", "鲜牛奶", 1), row("12", "1", "鲜牛奶", 2)});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GE(hookCalls, 5);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(what, "正在写入订单");
  EXPECT_FALSE(app_->progress().running());
  EXPECT_EQ(count(), 2);
}

TEST_F(OrderTableTest, WritesByIdReachOnlyTheRowOfItsStaffAndDay) {
  seed({row("11", "1", "鲜牛奶", 5), row("12", "1", "鲜牛奶", 6)});
  OrderTable table(*app_);
  const OrderRead read = table.readDay(day(2024, 6, 2));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.rows.size(), 2u);
  const std::string id11 = read.rows[0].id, id12 = read.rows[1].id;

  // The right staff and day: changed. Another staff member or day: untouched.
  EXPECT_TRUE(table.updateNumber(id11, "11", day(2024, 6, 2), 8));
  table.updateNumber(id12, "11", day(2024, 6, 2), 9);
  table.updateNumber(id12, "12", day(2024, 6, 3), 9);
  table.remove(id12, "11", day(2024, 6, 2));
  EXPECT_EQ(stored("1"), (std::vector<std::vector<std::string>>{
                             {"1717257600", "11", "1", "鲜牛奶", "瓶", "8"},
                             {"1717257600", "12", "1", "鲜牛奶", "瓶", "6"}}));
  // Ids and staff that are not digits never reach a statement.
  EXPECT_FALSE(table.remove(id11 + " or 1=1", "11", day(2024, 6, 2)));
  EXPECT_FALSE(table.updateNumber(id11, "11' or '1'='1", day(2024, 6, 2), 1));
  EXPECT_FALSE(table.updateNumber(id11, "11", day(2024, 6, 2), 100000));
  EXPECT_TRUE(table.remove(id11, "11", day(2024, 6, 2)));
  EXPECT_EQ(count(), 1);

  // A relay insert quotes every value.
  EXPECT_TRUE(table.insert(row("13", "2", "a'b\\c", 3)));
  EXPECT_EQ(stored("`staff`='13'")[0][3], "a'b\\c");
  EXPECT_FALSE(table.insert(row("13", "x", "鲜牛奶", 3)));
}

TEST_F(OrderTableTest, ReadsKeepEmptyColumnsAndTellFailureFromNoRows) {
  const std::string d = day(2024, 6, 2).text();
  seedRaw(d, "11", "1", "", "袋", "4");
  seedRaw(d, "11", "2", "酸牛奶", "瓶", "");
  const OrderRead read = OrderTable(*app_).readStaffDay("11", day(2024, 6, 2));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].milkname, "");
  EXPECT_EQ(read.rows[0].number, "4");
  EXPECT_EQ(read.rows[1].number, "");

  const OrderRead none = OrderTable(*app_).readStaffDay("12", day(2024, 6, 2));
  EXPECT_TRUE(none.ok);
  EXPECT_TRUE(none.rows.empty());

  auto dead = deadContext();
  const OrderRead failed = OrderTable(*dead).readStaffDay("11", day(2024, 6, 2));
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_FALSE(OrderTable(*app_).readStaffDay("1 or 1", day(2024, 6, 2)).ok);
}

TEST_F(OrderTableTest, AReplyThatDoesNotReadAsOrderRowsIsAFailedRead) {
  // The relay never sends such replies; a stand-in answers in its place.
  const std::string good = "7*&*1717257600*&*11*&*1*&*鲜牛奶*&*袋*&*5";
  struct Case {
    std::string reply;
    std::string error;
  } cases[] = {
      {good + "<br>8*&*1717257600*&*11*&*2", "服务器的回复中有1行不是订单"},
      {good + "<br>" + good + "*&*x", "服务器的回复中有1行不是订单"},
      {"<html>请先登录</html><br>x", "服务器的回复中有2行不是订单"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    RelayProxy relay(cloudDeployment());
    relay.answerAll(c.reply);
    auto app = contextBehind(relay);
    const OrderRead read = OrderTable(*app).readStaffDay("11", day(2024, 6, 2));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.rows.empty());
  }

  // A day that reads as nothing but such rows is no day without orders: no
  // renewal is offered.
  RelayProxy relay(cloudDeployment());
  relay.answerAll("<html>请先登录</html>");
  auto app = contextBehind(relay);
  OrderEntry entry(*app);
  EXPECT_EQ(entry.openStaff("11", {2024, 6, 2}, OrderEntry::Source::Picker, {"11", "刘强"}),
            OrderEntry::Opened::Failed);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"读取订单失败：服务器的回复中有1行不是订单"}));
  EXPECT_EQ(prompts_.shown().size(), 1u);
}

}  // namespace
