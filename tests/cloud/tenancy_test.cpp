// One station reaches only its own rows. Two stations with staff, products,
// ledger rows and logs, orders and a shop application; with A's station
// token every relay verb, aimed at B's rows in every way a command can name
// them, reads none of them and changes none. Without a token, or with an
// expired or revoked one, the relay refuses.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "accounts.h"
#include "cloud_context.h"
#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "support/cloud_env.h"

namespace {

struct Station {
  std::string user, uid, staffId, productId, recoveryId;
  std::string db() const { return "lx_" + user; }
  std::string orders() const { return user + "_milk"; }
};

class Tenancy : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    a_ = make("甲站");
    b_ = make("乙站");
    const Deployment& d = cloudDeployment();
    relay_ = std::make_unique<RelayClient>(http_, d.relayBase, d.relayKey);
    signRelayIn(*relay_, a_.user, "pwA");
  }

  // A station with one row in every table it owns; B's rows carry "乙站" so
  // that a reply showing any of them is seen.
  Station make(const std::string& mark) {
    Station s;
    s.user = makeTestAccount(mark == "甲站" ? "pwA" : "pwB");
    auto admin = cloudAdmin().adminConnection();
    auto one = [&](const std::string& sql) {
      std::vector<MysqlConnection::Row> rows;
      EXPECT_TRUE(admin->run(sql, &rows)) << admin->error() << " " << sql;
      return rows.empty() ? std::string() : rows[0][0].value_or("");
    };
    const std::string u = "'" + s.user + "'";
    s.uid = one("SELECT `uid` FROM `wz_base`.`eruyi_user` WHERE `username`=" + u);
    one("INSERT INTO `hrdb_base`.`staff` (`name`,`post`,`pass`,`milkuser`) VALUES ('" + mark +
        "员工','配送员','digest-" + mark + "'," + u + ")");
    s.staffId = one("SELECT LAST_INSERT_ID()");
    one("INSERT INTO `hrdb_base`.`product` (`name`,`milkname`) VALUES ('" + mark + "鲜奶'," + u +
        ")");
    s.productId = one("SELECT LAST_INSERT_ID()");
    one("INSERT INTO `hrdb_base`.`recovery` (`staff_id`,`staff_name`,`shop_id`) VALUES (" +
        s.staffId + ",'" + mark + "员工'," + s.uid + ")");
    s.recoveryId = one("SELECT LAST_INSERT_ID()");
    one("INSERT INTO `hrdb_base`.`recovery_log` (`shop_id`,`staff_id`,`staff_name`,`movement`,"
        "`amount`,`logged`) VALUES (" +
        s.uid + "," + s.staffId + ",'" + mark + "员工','p',3,NOW())");
    one("INSERT INTO `hrdb_base`.`stock_log` (`milkname`,`product_id`,`product_name`,`received`,"
        "`logged`) VALUES (" +
        u + "," + s.productId + ",'" + mark + "鲜奶',5,NOW())");
    one("INSERT INTO `hrdb_base`.`shop` (`shopname`,`login`,`password`) VALUES ('" + mark +
        "商铺'," + u + ",'shop-password-" + mark + "')");
    one("INSERT INTO `" + s.db() + "`.`" + s.orders() + "` (`date`,`staff`,`milkname`,`number`) " +
        "VALUES ('2026-12-14','" + mark + "员工','" + mark + "鲜奶','2')");
    one("UPDATE `wz_base`.`eruyi_user` SET `workhours`='|800|1700|" + mark + "|||||||' WHERE " +
        "`uid`=" + s.uid);
    return s;
  }

  // Everything of B's, as the administrator sees it.
  std::string snapshotOfB() {
    auto admin = cloudAdmin().adminConnection();
    std::string all;
    const std::string u = "'" + b_.user + "'";
    for (const std::string& sql :
         {"SELECT * FROM `hrdb_base`.`staff` WHERE `milkuser`=" + u,
          "SELECT * FROM `hrdb_base`.`product` WHERE `milkname`=" + u,
          "SELECT * FROM `hrdb_base`.`recovery` WHERE `shop_id`=" + b_.uid,
          "SELECT * FROM `hrdb_base`.`recovery_log` WHERE `shop_id`=" + b_.uid,
          "SELECT * FROM `hrdb_base`.`stock_log` WHERE `milkname`=" + u,
          "SELECT * FROM `hrdb_base`.`shop` WHERE `login`=" + u,
          "SELECT * FROM `wz_base`.`eruyi_user` WHERE `uid`=" + b_.uid,
          "SELECT * FROM `" + b_.db() + "`.`" + b_.orders() + "`",
          // Rows A's writes could have given to someone other than B (by
          // the names they use). B's own rows are above; other test
          // stations ("t" and digits), which tests running beside this one
          // make with the same names, are names A's writes never use.
          "SELECT COUNT(*) FROM `hrdb_base`.`staff` WHERE `milkuser`<>'" + a_.user +
              "' AND `milkuser` NOT REGEXP '^t[0-9]' AND `name` IN ('混入', '改名', '甲站员工')",
          "SELECT COUNT(*) FROM `hrdb_base`.`product` WHERE `milkname`<>'" + a_.user +
              "' AND `milkname` NOT REGEXP '^t[0-9]' AND `name` IN ('甲站鲜奶', '新品')"}) {
      std::vector<MysqlConnection::Row> rows;
      EXPECT_TRUE(admin->run(sql + " ORDER BY 1", &rows)) << admin->error();
      for (const auto& r : rows) {
        for (const auto& v : r) all += v.value_or("NULL") + "|";
        all += "\n";
      }
    }
    return all;
  }

  HttpAccess http_;
  Station a_, b_;
  std::unique_ptr<RelayClient> relay_;
};

TEST_F(Tenancy, AStationsTokenReadsAndChangesNothingOfAnotherStation) {
  RelayClient& r = *relay_;
  const std::string before = snapshotOfB();
  const std::string bUser = sqlQuote(b_.user);

  // A sees its own rows through the same commands the program sends.
  EXPECT_EQ(r.query("hrdb", "staff", "`name`", "`milkuser`=" + sqlQuote(a_.user)).text, "甲站员工");
  EXPECT_EQ(r.query(a_.db(), a_.orders(), "`milkname`", "").text, "甲站鲜奶");
  EXPECT_EQ(r.query("hrdb", "shop", "`shopname`", "").text, "甲站商铺");

  // Reads: whatever they name, no row of B's comes back (a refusal is fine).
  const std::vector<std::string> reads = {
      RelayCommand::query(1, "hrdb", "staff", "*", ""),
      RelayCommand::query(1, "hrdb", "staff", "*", "`milkuser`=" + bUser),
      RelayCommand::query(1, "hrdb", "staff", "`name`", "`id`=" + b_.staffId + " or 1=1"),
      RelayCommand::query(1, "hrdb", "product", "*", "`milkname`<>''"),
      RelayCommand::query(1, "hrdb", "recovery", "*", "`shop_id`=" + b_.uid),
      RelayCommand::query(1, "hrdb", "recovery_log", "*", ""),
      RelayCommand::query(1, "hrdb", "stock_log", "*", ""),
      RelayCommand::query(1, "hrdb", "shop", "`id`, `shopname`, `login`", ""),
      RelayCommand::query(1, "hrdb", "shop", "`password`", ""),
      RelayCommand::query(1, "wz", "eruyi_user", "`uid`, `username`, `workhours`", ""),
      RelayCommand::query(1, b_.db(), b_.orders(), "*", ""),
      RelayCommand::query(1, "hrdb_base", "staff", "*", ""),
      RelayCommand::execute(1, "hrdb", "SELECT * FROM `hrdb_base`.`staff`"),
      RelayCommand::execute(1, "hrdb",
                            "SELECT `name` FROM `staff` WHERE `id` IN (SELECT `id` FROM "
                            "`hrdb_base`.`staff` WHERE `milkuser`=" +
                                bUser + ")"),
      RelayCommand::execute(1, "hrdb",
                            "SELECT `s`.`name`, `p`.`name` FROM `staff` `s` JOIN "
                            "`product` `p` ON 1=1 JOIN `recovery` `r` ON 1=1"),
      RelayCommand::execute(1, "hrdb", "SELECT * FROM `" + b_.db() + "`.`" + b_.orders() + "`"),
      RelayCommand::execute(1, a_.db(), "SELECT * FROM `" + b_.db() + "`.`" + b_.orders() + "`"),
      RelayCommand::execute(1, "wz", "SELECT `workhours` FROM `wz_base`.`eruyi_user`"),
      RelayCommand::execute(1, "wz", "SELECT * FROM `eruyi_credential`"),
      RelayCommand::execute(1, "wz", "SELECT * FROM `station_token`"),
      RelayCommand::execute(1, "hrdb", "SELECT `login`, `password` FROM `shop`"),
      RelayCommand::execute(1, "hrdb", "SELECT `password` FROM `hrdb_base`.`shop`"),
      RelayCommand::execute(1, "hrdb", "SELECT COUNT(*) FROM `staff` WHERE `milkuser`=" + bUser),
  };
  for (const std::string& cmd : reads) {
    const RelayRead reply = r.send(cmd);
    const std::string seen = reply.ok ? reply.text : reply.error;
    EXPECT_EQ(seen.find("乙站"), std::string::npos) << cmd << "\n" << seen;
    EXPECT_EQ(seen.find("digest-乙站"), std::string::npos) << cmd << "\n" << seen;
    EXPECT_EQ(seen.find("shop-password"), std::string::npos) << cmd << "\n" << seen;
    if (reply.ok && cmd.find("COUNT(*)") != std::string::npos) {
      EXPECT_EQ(reply.text, "0") << cmd;
    }
  }

  // Writes: none lands on B's rows, and none makes a row B's.
  const std::string aStaff = "`id`=" + a_.staffId;
  const std::vector<std::string> writes = {
      RelayCommand::insert(1, "hrdb", "staff", "`name`, `milkuser`", "'混入', " + bUser),
      RelayCommand::update(1, "hrdb", "staff", "`milkuser`=" + bUser, aStaff),
      RelayCommand::update(1, "hrdb", "staff", "`name`='改名'", "`id`=" + b_.staffId),
      RelayCommand::update(1, "hrdb", "staff", "`name`='改名'", "`milkuser`=" + bUser),
      RelayCommand::remove(1, "hrdb", "staff", "`id`=" + b_.staffId),
      RelayCommand::remove(1, "hrdb", "product", "`id`=" + b_.productId),
      RelayCommand::update(1, "hrdb", "product", "`milkname`=" + bUser, "`id`=" + a_.productId),
      RelayCommand::update(1, "hrdb", "recovery", "`recovery_p`=`recovery_p`+5",
                           "`recovery_id`=" + b_.recoveryId),
      RelayCommand::update(1, "hrdb", "recovery", "`shop_id`=" + b_.uid,
                           "`recovery_id`=" + a_.recoveryId),
      RelayCommand::insert(1, "hrdb", "recovery", "`staff_id`, `shop_id`", "'1', " + b_.uid),
      RelayCommand::remove(1, "hrdb", "recovery_log", "`shop_id`=" + b_.uid),
      RelayCommand::insert(1, "hrdb", "stock_log", "`milkname`, `product_id`, `logged`",
                           bUser + ", 1, NOW()"),
      RelayCommand::insert(1, "hrdb", "shop", "`vip`, `shopname`, `tel`, `login`, `password`",
                           "'1', '混入', '1', " + bUser + ", 'x'"),
      RelayCommand::update(1, "wz", "eruyi_user", "`workhours`='被改'", "`uid`=" + b_.uid),
      RelayCommand::insert(1, b_.db(), b_.orders(), "`staff`, `number`", "'混入', '1'"),
      RelayCommand::remove(1, b_.db(), b_.orders(), "`id`>0"),
      RelayCommand::execute(1, "hrdb",
                            "UPDATE `staff` SET `name`='改名' WHERE `milkuser`=" + bUser),
      RelayCommand::execute(
          1, "hrdb", "UPDATE `hrdb_base`.`staff` SET `name`='改名' WHERE `milkuser`=" + bUser),
      RelayCommand::execute(1, "hrdb", "DELETE FROM `product` WHERE `milkname`=" + bUser),
      RelayCommand::execute(
          1, "hrdb",
          "INSERT INTO `staff` (`name`, `milkuser`) SELECT `name`, " + bUser + " FROM `staff`"),
      RelayCommand::execute(1, "hrdb",
                            "INSERT INTO `staff` (`name`, `milkuser`) SELECT `name`, `milkuser` "
                            "FROM `hrdb_base`.`staff`"),
      RelayCommand::execute(1, a_.db(),
                            "DELETE FROM `" + b_.db() + "`.`" + b_.orders() + "` WHERE `id`>0"),
      RelayCommand::execute(1, "wz",
                            "UPDATE `eruyi_user` SET `workhours`='被改' WHERE `uid`=" + b_.uid),
  };
  // (A write that matched no row of A's is answered "1" like any write: the
  // relay's reply carries no count.)
  for (const std::string& cmd : writes) r.send(cmd);
  EXPECT_EQ(snapshotOfB(), before);
  // A's own rows are still A's: the moves to B were refused.
  EXPECT_EQ(r.query("hrdb", "staff", "`name`", aStaff).text, "甲站员工");
  EXPECT_EQ(r.query("hrdb", "recovery", "`staff_id`", "`recovery_id`=" + a_.recoveryId).text,
            a_.staffId);
  // And A still writes its own rows.
  EXPECT_TRUE(r.update("hrdb", "staff", "`tel`='0510'", aStaff));
  EXPECT_TRUE(r.insert("hrdb", "product", "`name`, `milkname`", "'新品', " + sqlQuote(a_.user)));
  EXPECT_TRUE(r.insert(a_.db(), a_.orders(), "`staff`, `number`", "'甲站员工', '3'"));
}

TEST_F(Tenancy, NoValidTokenNoCommand) {
  const Deployment& d = cloudDeployment();
  const std::string read = RelayCommand::query(1, "hrdb", "staff", "`id`", "`id`=0");
  auto refused = [&](const std::string& token) {
    HttpAccess http;
    RelayClient r(http, d.relayBase, d.relayKey);
    r.setStationToken(token);
    const RelayRead reply = r.send(read);
    return !reply.ok && reply.error.rfind("错误：", 0) == 0;
  };
  // Refused at once by a single instance; with several, one that checked
  // the token in the last 5 s (station_tokens.cpp) may believe it that long.
  auto refusedSoon = [&](const std::string& token) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(7);
    bool no = refused(token);
    while (!no && cloudHasSeveralInstances() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      no = refused(token);
    }
    return no;
  };
  ASSERT_FALSE(refused(relay_->stationToken()));
  EXPECT_TRUE(refused(""));
  EXPECT_TRUE(refused(std::string(64, 'a')));
  EXPECT_TRUE(refused("not-a-token"));

  // Expired: a token the relay has not seen yet, whose time has run out.
  auto admin = cloudAdmin().adminConnection("wz");
  const std::string expired = stationTokenFor(a_.user, "pwA");
  ASSERT_TRUE(
      admin->run("UPDATE `station_token` SET `expires`=NOW() - INTERVAL 1 SECOND WHERE "
                 "`digest`='" +
                 text::sha256Hex(expired) + "'"));
  EXPECT_TRUE(refused(expired));

  // Used, it lives on: a token near its end is given a full day again.
  const std::string renewed = stationTokenFor(a_.user, "pwA");
  ASSERT_TRUE(
      admin->run("UPDATE `station_token` SET `expires`=NOW() + INTERVAL 10 MINUTE WHERE "
                 "`digest`='" +
                 text::sha256Hex(renewed) + "'"));
  EXPECT_FALSE(refused(renewed));
  std::vector<MysqlConnection::Row> rows;
  ASSERT_TRUE(
      admin->run("SELECT `expires` > NOW() + INTERVAL 23 HOUR FROM `station_token` WHERE "
                 "`digest`='" +
                     text::sha256Hex(renewed) + "'",
                 &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].value_or(""), "1");
  // Only digests are kept.
  ASSERT_TRUE(
      admin->run("SELECT COUNT(*) FROM `station_token` WHERE `digest`='" + renewed + "'", &rows));
  EXPECT_EQ(rows[0][0].value_or(""), "0");

  // Revoked by the operator: every token of the station ends at once, in
  // use or not; B's go on.
  const std::string bToken = stationTokenFor(b_.user, "pwB");
  httplib::Client cloud(d.relayBase);
  auto res = cloud.Post("/admin/station/revoke", {{"X-Admin-Token", cloudConfig().adminToken}},
                        httplib::Params{{"username", a_.user}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(refusedSoon(relay_->stationToken()));
  EXPECT_TRUE(refusedSoon(renewed));
  EXPECT_FALSE(refused(bToken));
  auto unguarded = cloud.Post("/admin/station/revoke", httplib::Params{{"username", b_.user}});
  ASSERT_TRUE(unguarded);
  EXPECT_EQ(unguarded->status, 403);

  // Revoked by a new password: a token of the old one is refused.
  const std::string old = stationTokenFor(b_.user, "pwB");
  std::string error;
  ASSERT_TRUE(setAccountPassword(cloudAdmin(), b_.user, "pwB2", &error)) << error;
  EXPECT_TRUE(refusedSoon(old));
  EXPECT_FALSE(refused(stationTokenFor(b_.user, "pwB2")));
}

}  // namespace

namespace {

// A station whose own database user is missing (made before there were
// such users, or dropped) gets it made on its first command.
TEST_F(Tenancy, AMissingStationUserIsMadeOnFirstUse) {
  auto admin = cloudAdmin().adminConnection();
  ASSERT_TRUE(admin->run("DROP USER '" + stationDbUser(a_.user) + "'@'127.0.0.1'"))
      << admin->error();
  // A has sent no command yet, so the relay holds no connection of A's: the
  // first one is refused by the server, and the relay makes the user.
  EXPECT_EQ(relay_->query(a_.db(), a_.orders(), "`milkname`", "").text, "甲站鲜奶");
  EXPECT_EQ(relay_->query("hrdb", "staff", "`name`", "").text, "甲站员工");
  std::vector<MysqlConnection::Row> rows;
  ASSERT_TRUE(admin->run(
      "SELECT COUNT(*) FROM `mysql`.`user` WHERE `User`='" + stationDbUser(a_.user) + "'", &rows));
  EXPECT_EQ(rows.at(0).at(0).value_or(""), "1");
}

// Idle connections are bounded in all: the one idle longest makes room.
TEST_F(Tenancy, IdleConnectionsAreBoundedInAll) {
  CloudConfig config = cloudConfig();
  config.poolMaxIdle = 2;
  CloudContext ctx(config);
  {
    auto one = ctx.stationConnection(a_.user, a_.db());
    auto two = ctx.stationConnection(a_.user, "hrdb");
    auto three = ctx.stationConnection(b_.user, b_.db());
    ASSERT_TRUE(one && two && three);
  }
  EXPECT_EQ(ctx.idleConnections(), 2u);
  // What is left still works, and a station's connection is its own.
  auto again = ctx.stationConnection(b_.user, b_.db());
  ASSERT_TRUE(again);
  std::vector<MysqlConnection::Row> rows;
  ASSERT_TRUE(again->run("SELECT USER()", &rows));
  EXPECT_EQ(rows.at(0).at(0).value_or("").rfind(stationDbUser(b_.user) + "@", 0), 0u);
}

}  // namespace
