// A database made before the shared tables stood behind views (tables in
// "hrdb" and "wz", one relay user for all) is migrated by init-schema: every
// row of three stations is still there, each reachable by its own station
// only; running it again changes nothing. The test brings its own database
// (support/own_cloud.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts.h"
#include "data/http_access.h"
#include "data/relay_client.h"
#include "support/cloud_env.h"
#include "support/own_cloud.h"

namespace {

// Each pair is a database and table that init-schema puts behind a view; the rows themselves live
// in the same table in the database named with "_base" appended, e.g. `hrdb_base`.`staff` behind
// `hrdb`.`staff`.
const char* kViewed[][2] = {{"hrdb", "staff"},        {"hrdb", "product"},   {"hrdb", "recovery"},
                            {"hrdb", "recovery_log"}, {"hrdb", "stock_log"}, {"hrdb", "shop"},
                            {"wz", "eruyi_user"}};

// Renders every listed table as a "table:" heading followed by one line per row, ordered by the
// first column, with each value followed by "|" and SQL NULL written as "NULL". With suffix "" it
// reads `hrdb`/`wz`; with "_base" it reads the base tables.
std::string dump(MysqlConnection& admin, const std::string& suffix) {
  std::string all;
  for (const auto& t : kViewed) {
    std::vector<MysqlConnection::Row> rows;
    const std::string sql =
        std::string("SELECT * FROM `") + t[0] + suffix + "`.`" + t[1] + "` ORDER BY 1";
    // EXPECT rather than ASSERT: a failed query leaves rows empty, so the dump still returns and
    // the comparison that follows fails visibly.
    EXPECT_TRUE(admin.run(sql, &rows)) << admin.error() << " " << sql;
    all += std::string(t[1]) + ":\n";
    for (const auto& r : rows) {
      for (const auto& v : r) all += v.value_or("NULL") + "|";
      all += "\n";
    }
  }
  return all;
}

TEST(SchemaMigration, RowsOfThreeStationsMoveBehindTheViewsAndStayTheirs) {
  OwnCloud own;
  ASSERT_TRUE(own.start(false)) << own.log();
  // This first run builds the current layout, which the loop below takes apart again to stand for
  // a database made before the views.
  ASSERT_TRUE(own.cloud({"init-schema", "--config", own.config()})) << own.log();
  MysqlConnection admin;
  ASSERT_TRUE(own.connectAdmin(admin)) << admin.error();
  auto run = [&](const std::string& sql) {
    EXPECT_TRUE(admin.run(sql)) << admin.error() << " " << sql;
  };
  // The layout before the views: the tables themselves in "hrdb" and "wz",
  // no token table, no station users.
  for (const auto& t : kViewed) {
    // Each view is dropped and its base table moved back under the same name, so the old tables
    // hold exactly what the base tables held.
    run(std::string("DROP VIEW `") + t[0] + "`.`" + t[1] + "`");
    run(std::string("RENAME TABLE `") + t[0] + "_base`.`" + t[1] + "` TO `" + t[0] + "`.`" + t[1] +
        "`");
  }
  run("DROP TABLE `wz`.`station_token`");

  const std::vector<std::string> stations = {"mga", "mgb", "mgc"};
  for (const std::string& s : stations) {
    run("INSERT INTO `wz`.`eruyi_user` (`username`,`name`,`workhours`) VALUES ('" + s + "','" + s +
        "站','|800|1700|" + s + "|||||||')");
    // LAST_INSERT_ID() is the uid just given to this station's eruyi_user row, so the credential
    // belongs to that station.
    run("INSERT INTO `wz`.`eruyi_credential` (`uid`,`password`) VALUES (LAST_INSERT_ID(),'" +
        hashPassword("pw" + s, 1000) + "')");
    run("CREATE DATABASE `lx_" + s + "`");
    run("CREATE TABLE `lx_" + s + "`.`" + s +
        "_milk` (`id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `date` VARCHAR(16) NOT NULL "
        "DEFAULT '', `staff` VARCHAR(100) NOT NULL DEFAULT '', `number` VARCHAR(20) NOT NULL "
        "DEFAULT '')");
    run("INSERT INTO `lx_" + s + "`.`" + s + "_milk` (`date`,`staff`,`number`) VALUES " +
        "('2026-12-14','" + s + "员工','2')");
    for (int i = 0; i < 3; ++i) {
      const std::string n = s + std::to_string(i);
      run("INSERT INTO `hrdb`.`staff` (`name`,`milkuser`) VALUES ('" + n + "员工','" + s + "')");
      run("INSERT INTO `hrdb`.`product` (`name`,`milkname`) VALUES ('" + n + "奶','" + s + "')");
      // shop_id is the station's uid, looked up by username, so each recovery and recovery_log row
      // is tied to its station in the same way the staff and product rows are tied by station
      // name.
      run("INSERT INTO `hrdb`.`recovery` (`staff_id`,`staff_name`,`shop_id`) SELECT " +
          std::to_string(i) + ",'" + n + "',`uid` FROM `wz`.`eruyi_user` WHERE `username`='" + s +
          "'");
      run("INSERT INTO `hrdb`.`recovery_log` (`shop_id`,`staff_id`,`movement`,`amount`,`logged`) "
          "SELECT `uid`,'1','p'," +
          std::to_string(i + 1) + ",NOW() FROM `wz`.`eruyi_user` WHERE `username`='" + s + "'");
      run("INSERT INTO `hrdb`.`stock_log` (`milkname`,`product_id`,`received`,`logged`) VALUES ('" +
          s + "',1," + std::to_string(i) + ",NOW())");
    }
    run("INSERT INTO `hrdb`.`shop` (`shopname`,`login`,`password`) VALUES ('" + s + "铺','" + s +
        "','secret')");
  }
  // The reference state, read from the plain tables before any migration.
  const std::string before = dump(admin, "");

  ASSERT_TRUE(own.cloud({"init-schema", "--config", own.config()})) << own.log();
  // After migration the base tables hold exactly the rows the old tables held: nothing lost,
  // duplicated or altered.
  EXPECT_EQ(dump(admin, "_base"), before);
  // The views show the administrator every row, as the tables did.
  EXPECT_EQ(dump(admin, ""), before);
  // A second run on an already migrated database must leave every row as it was.
  ASSERT_TRUE(own.cloud({"init-schema", "--config", own.config()})) << own.log();
  EXPECT_EQ(dump(admin, "_base"), before);

  // Each station signs in and reaches its own rows only.
  ASSERT_TRUE(own.serve()) << own.log();
  const Deployment d = own.deployment();
  for (const std::string& s : stations) {
    HttpAccess http;
    RelayClient relay(http, d.relayBase, d.relayKey);
    relay.setStationToken(stationTokenFor(d, s, "pw" + s));
    // The view shows this station only its three staff rows, which the relay joins with "<br>".
    EXPECT_EQ(relay.query("hrdb", "staff", "`name`", "").text,
              s + "0员工<br>" + s + "1员工<br>" + s + "2员工");
    EXPECT_EQ(RelayClient::rows(relay.query("hrdb", "recovery", "`staff_name`", "").text, 1).size(),
              3u);
    EXPECT_EQ(relay.query("hrdb", "shop", "`shopname`", "").text, s + "铺");
    EXPECT_EQ(relay.query("lx_" + s, s + "_milk", "`staff`", "").text, s + "员工");
    const std::string other = s == "mga" ? "mgb" : "mga";
    // Each station is refused another station's own database: mga tries mgb's, the others try
    // mga's.
    EXPECT_FALSE(relay.query("lx_" + other, other + "_milk", "`staff`", ""));
    // Writes through the view still reach the station's own eruyi_user row.
    EXPECT_TRUE(relay.update("wz", "eruyi_user", "`workhours`='|900|1800|" + s + "|||||||'",
                             "`username`='" + s + "'"));
  }
}

}  // namespace
