#include "accounts.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string_view>
#include <utility>
#include <vector>

#include "cloud_context.h"
#include "data/text.h"
#include "mall_store.h"
#include "station_tokens.h"

namespace {

// Runs the statement; a failure is said with the server's error and the
// start of the statement. A statement that sets a password ("IDENTIFIED BY"
// and the quoted password to its end) is said without the password, also
// where the server's error quotes it.
bool run(MysqlConnection& conn, const std::string& sql, std::string* error) {
  if (conn.run(sql)) return true;
  if (!error) return false;
  constexpr std::string_view kSets = " IDENTIFIED BY ";
  const std::size_t at = sql.find(kSets);
  if (at == std::string::npos) {
    *error = conn.error() + " [" + sql.substr(0, 80) + "]";
    return false;
  }
  const std::string secret = sql.substr(at + kSets.size());
  std::string said = conn.error();
  for (const std::string& form :
       {secret, secret.size() >= 2 ? secret.substr(1, secret.size() - 2) : secret}) {
    if (!form.empty()) said = text::replaceAll(said, form, "…");
  }
  *error = said + " [" + sql.substr(0, at) + kSets.data() + "'…']";
  return false;
}

// The shared tables live in "hrdb_base" and "wz_base"; "hrdb" and "wz" show
// them through views that give a station's own database user its own rows
// only (see kOwnerViews). The program's commands name "hrdb" and "wz" as
// they always did.
const char* kDatabases[] = {
    "CREATE DATABASE IF NOT EXISTS `hrdb` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
    "CREATE DATABASE IF NOT EXISTS `wz` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
    "CREATE DATABASE IF NOT EXISTS `hrdb_base` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
    "CREATE DATABASE IF NOT EXISTS `wz_base` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
};

const char* kSharedSchema[] = {
    "CREATE TABLE IF NOT EXISTS `hrdb_base`.`staff` ("
    " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `name` VARCHAR(100) NOT NULL DEFAULT '',"
    " `post` VARCHAR(50) NOT NULL DEFAULT '',"
    " `pay` VARCHAR(50) NOT NULL DEFAULT '',"
    " `tel` VARCHAR(50) NOT NULL DEFAULT '',"
    " `address` VARCHAR(255) NOT NULL DEFAULT '',"
    " `cer` VARCHAR(50) NOT NULL DEFAULT '',"
    " `pass` VARCHAR(64) NOT NULL DEFAULT '',"
    " `milkuser` VARCHAR(64) NOT NULL DEFAULT '',"
    " `vip` VARCHAR(20) NOT NULL DEFAULT '',"
    " `shop_staff_id` VARCHAR(50) NOT NULL DEFAULT '',"
    " KEY `milkuser` (`milkuser`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS `hrdb_base`.`product` ("
    " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `name` VARCHAR(200) NOT NULL DEFAULT '',"
    " `spec` VARCHAR(100) NOT NULL DEFAULT '',"
    " `com` VARCHAR(20) NOT NULL DEFAULT '',"
    " `buy` VARCHAR(30) NOT NULL DEFAULT '',"
    " `sales` VARCHAR(30) NOT NULL DEFAULT '',"
    " `tockr` VARCHAR(30) NOT NULL DEFAULT '',"
    " `tockc` VARCHAR(30) NOT NULL DEFAULT '',"
    " `rice1` VARCHAR(30) NOT NULL DEFAULT '',"
    " `rice2` VARCHAR(30) NOT NULL DEFAULT '',"
    " `rice3` VARCHAR(30) NOT NULL DEFAULT '',"
    " `rice4` VARCHAR(30) NOT NULL DEFAULT '',"
    " `rice5` VARCHAR(30) NOT NULL DEFAULT '',"
    " `pym` VARCHAR(100) NOT NULL DEFAULT '',"
    " `bz` VARCHAR(200) NOT NULL DEFAULT '',"
    " `milkname` VARCHAR(64) NOT NULL DEFAULT '',"
    " KEY `milkname` (`milkname`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS `hrdb_base`.`recovery` ("
    " `recovery_id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `staff_id` VARCHAR(20) NOT NULL DEFAULT '',"
    " `staff_name` VARCHAR(100) NOT NULL DEFAULT '',"
    " `recovery_p` VARCHAR(20) NOT NULL DEFAULT '0',"
    " `recovery_x` VARCHAR(20) NOT NULL DEFAULT '0',"
    " `modification time` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"
    "   ON UPDATE CURRENT_TIMESTAMP,"
    " `shop_id` INT NOT NULL DEFAULT 0,"
    " KEY `shop_id` (`shop_id`), KEY `staff_id` (`staff_id`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // What each movement of the bottle ledger was, written with it: who
    // took or returned how many bottles or crates when (the workstation's
    // clock), for the period reports.
    "CREATE TABLE IF NOT EXISTS `hrdb_base`.`recovery_log` ("
    " `log_id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `shop_id` INT NOT NULL,"
    " `staff_id` VARCHAR(20) NOT NULL,"
    " `staff_name` VARCHAR(100) NOT NULL DEFAULT '',"
    " `movement` VARCHAR(4) NOT NULL,"
    " `amount` INT NOT NULL,"
    " `operator` VARCHAR(100) NOT NULL DEFAULT '',"
    " `logged` DATETIME NOT NULL,"
    " KEY `shop_logged` (`shop_id`, `logged`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // Every stock receipt and issue saved, per product.
    "CREATE TABLE IF NOT EXISTS `hrdb_base`.`stock_log` ("
    " `log_id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `milkname` VARCHAR(64) NOT NULL,"
    " `product_id` INT NOT NULL,"
    " `product_name` VARCHAR(200) NOT NULL DEFAULT '',"
    " `received` INT NOT NULL DEFAULT 0,"
    " `issued` INT NOT NULL DEFAULT 0,"
    " `operator` VARCHAR(100) NOT NULL DEFAULT '',"
    " `logged` DATETIME NOT NULL,"
    " KEY `milkname_logged` (`milkname`, `logged`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS `hrdb_base`.`shop` ("
    " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `vip` VARCHAR(50) NOT NULL DEFAULT '',"
    " `shopname` VARCHAR(200) NOT NULL DEFAULT '',"
    " `tel` VARCHAR(50) NOT NULL DEFAULT '',"
    " `login` VARCHAR(64) NOT NULL DEFAULT '',"
    " `password` VARCHAR(100) NOT NULL DEFAULT '',"
    " `start` VARCHAR(20) NOT NULL DEFAULT '0',"
    " KEY `login` (`login`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // The account table holds nothing secret: the relay may read it and
    // the program writes "workhours" through the relay.
    "CREATE TABLE IF NOT EXISTS `wz_base`.`eruyi_user` ("
    " `uid` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `username` VARCHAR(64) NOT NULL,"
    " `pic` VARCHAR(255) NOT NULL DEFAULT '',"
    " `name` VARCHAR(100) NOT NULL DEFAULT '',"
    " `fen` VARCHAR(32) NOT NULL DEFAULT '0',"
    " `diary` TEXT,"
    " `workhours` TEXT,"
    " UNIQUE KEY `username` (`username`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // The credentials of each account, out of the relay's reach: password
    // hash, linked WeChat open id, last sign-in token.
    "CREATE TABLE IF NOT EXISTS `wz`.`eruyi_credential` ("
    " `uid` INT NOT NULL PRIMARY KEY,"
    " `password` VARCHAR(200) NOT NULL,"
    " `openid` VARCHAR(64) NULL,"
    " `token` VARCHAR(64) NOT NULL DEFAULT '',"
    " UNIQUE KEY `openid` (`openid`),"
    " CONSTRAINT `credential_user` FOREIGN KEY (`uid`) REFERENCES `wz_base`.`eruyi_user` (`uid`)"
    "   ON DELETE CASCADE"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // Tokens of signed-in stations, by digest (station_tokens.h).
    "CREATE TABLE IF NOT EXISTS `wz`.`station_token` ("
    " `digest` CHAR(64) NOT NULL PRIMARY KEY,"
    " `uid` INT NOT NULL,"
    " `username` VARCHAR(64) NOT NULL,"
    " `expires` DATETIME NOT NULL,"
    " KEY `uid` (`uid`), KEY `username` (`username`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // The WeChat QR sign-in's state (wx_open_service.cpp), kept here rather
    // than in one process's memory so that every instance of the service
    // serves each step: the QR codes shown (a scan's code once confirmed),
    // the codes a confirmed scan grants, and the access tokens the mall's
    // code check hands out (by digest). Each row lasts a few minutes.
    "CREATE TABLE IF NOT EXISTS `wz`.`wx_scan` ("
    " `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " `uuid` VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,"
    " `state` VARBINARY(128) NOT NULL,"
    " `code` VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NULL,"
    " `expires` DATETIME NOT NULL,"
    " UNIQUE KEY `uuid` (`uuid`), KEY `state` (`state`), KEY `expires` (`expires`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS `wz`.`wx_grant` ("
    " `code` VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL PRIMARY KEY,"
    " `uuid` VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,"
    " `state` VARBINARY(128) NOT NULL,"
    " `openid` VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,"
    " `expires` DATETIME NOT NULL,"
    " KEY `expires` (`expires`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS `wz`.`wx_access_token` ("
    " `digest` CHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL PRIMARY KEY,"
    " `openid` VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,"
    " `expires` DATETIME NOT NULL,"
    " KEY `expires` (`expires`)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    // The sign-in token was once kept here in clear; tokens now live as
    // digests in `station_token`.
    "UPDATE `wz`.`eruyi_credential` SET `token`='' WHERE `token`<>''",
};

// Which rows of a shared table are a station's: the owner condition of its
// view. A station's database user is named "rl_" + account (USER() is the
// session's own user, which no statement can change); any other user (the
// administrator, the legacy shared relay user) sees every row, as before.
const char* kStationOfUser = "SUBSTRING(SUBSTRING_INDEX(USER(),'@',1),4)";
const char* kNotAStation = "LEFT(USER(),3)<>'rl_'";
struct OwnerView {
  const char* db;
  const char* table;
  const char* columns;  // "*" or a column list
  std::string owner;    // the condition on the owner column
};
std::vector<OwnerView> ownerViews() {
  const std::string station = kStationOfUser;
  const std::string uid =
      "(SELECT `uid` FROM `wz_base`.`eruyi_user` WHERE `username`=" + station + ")";
  return {
      {"hrdb", "staff", "*", "`milkuser`=" + station},
      {"hrdb", "product", "*", "`milkname`=" + station},
      {"hrdb", "stock_log", "*", "`milkname`=" + station},
      {"hrdb", "recovery", "*", "`shop_id`=" + uid},
      {"hrdb", "recovery_log", "*", "`shop_id`=" + uid},
      {"hrdb", "shop", "*", "`login`=" + station},
      // The secrets are not in this table; the view leaves out nothing the
      // services read, and a station's user is granted only a few columns.
      {"wz", "eruyi_user", "`uid`,`username`,`pic`,`name`,`fen`,`diary`,`workhours`",
       "`username`=" + station},
  };
}

// The columns of the account table the relay may read; of these it may
// change "workhours" only.
const char* kRelayAccountColumns = "`uid`,`username`,`pic`,`name`,`fen`,`diary`,`workhours`";
// What a station's own user may read of its account row: what the program
// asks for (its id and name, to find the row) and the settings it keeps there.
const char* kStationAccountColumns = "`uid`,`username`,`workhours`";

// The shop applications hold the station's password (its sign-in and its
// database user's): the relay may add an application and read its state,
// never the password; the operator reads it with "show-application".
const char* kRelayShopReadColumns = "`id`,`vip`,`shopname`,`tel`,`login`,`start`";
const char* kRelayShopInsertColumns = "`vip`,`shopname`,`tel`,`login`,`password`";

// Databases made before the credentials had a table of their own keep them
// in the account table: move them over, then drop them there. Safe to run
// again after a failure half-way.
bool moveCredentialsOut(MysqlConnection& conn, std::string* error) {
  std::vector<MysqlConnection::Row> rows;
  if (!conn.run("SELECT 1 FROM `information_schema`.`COLUMNS` WHERE `TABLE_SCHEMA`='wz_base' AND "
                "`TABLE_NAME`='eruyi_user' AND `COLUMN_NAME`='password'",
                &rows)) {
    if (error) *error = conn.error();
    return false;
  }
  if (rows.empty()) return true;
  return run(conn,
             "INSERT INTO `wz`.`eruyi_credential` (`uid`,`password`,`openid`,`token`) "
             "SELECT `uid`,`password`,`openid`,`token` FROM `wz_base`.`eruyi_user` "
             "ON DUPLICATE KEY UPDATE `password`=VALUES(`password`),`openid`=VALUES(`openid`),"
             "`token`=VALUES(`token`)",
             error) &&
         run(conn,
             "ALTER TABLE `wz_base`.`eruyi_user` DROP COLUMN `password`, DROP COLUMN `openid`,"
             " DROP COLUMN `token`",
             error);
}

std::string quote(MysqlConnection& conn, const std::string& v) {
  return "'" + conn.escape(v) + "'";
}

// The kind of a table ("BASE TABLE", "VIEW"), empty when there is none.
std::optional<std::string> tableKind(MysqlConnection& conn, const std::string& db,
                                     const std::string& table, std::string* error) {
  std::vector<MysqlConnection::Row> rows;
  if (!conn.run("SELECT `TABLE_TYPE` FROM `information_schema`.`TABLES` WHERE `TABLE_SCHEMA`=" +
                    quote(conn, db) + " AND `TABLE_NAME`=" + quote(conn, table),
                &rows)) {
    if (error) *error = conn.error();
    return std::nullopt;
  }
  return rows.empty() ? std::string() : rows[0][0].value_or("");
}

// A database made before the views keeps its shared tables in "hrdb" and
// "wz": each moves to the base database whole (RENAME TABLE keeps every row,
// index and foreign key), and its view takes its place afterwards. Safe to
// run again after a failure half-way: a table already moved is left alone.
bool moveTablesBehindViews(MysqlConnection& conn, std::string* error) {
  for (const OwnerView& v : ownerViews()) {
    const std::string db = v.db, table = v.table, base = db + "_base";
    const auto here = tableKind(conn, db, table, error);
    if (!here) return false;
    if (*here != "BASE TABLE") continue;
    const auto there = tableKind(conn, base, table, error);
    if (!there) return false;
    if (!there->empty()) {
      if (error) {
        *error = std::string("both `") + db + "`.`" + table + "` and `" + base + "`.`" + table +
                 "` hold rows; move them together by hand before init-schema";
      }
      return false;
    }
    if (!run(conn,
             std::string("RENAME TABLE `") + db + "`.`" + table + "` TO `" + base + "`.`" + table +
                 "`",
             error)) {
      return false;
    }
  }
  return true;
}

// The views in front of the shared tables. MERGE keeps the owner condition
// part of each statement (so the owner's index is used); CHECK OPTION
// refuses an INSERT or UPDATE through the view that would give the row to
// another station.
bool createOwnerViews(MysqlConnection& conn, std::string* error) {
  for (const OwnerView& v : ownerViews()) {
    if (!run(conn,
             std::string("CREATE OR REPLACE ALGORITHM=MERGE SQL SECURITY DEFINER VIEW `") + v.db +
                 "`.`" + v.table + "` AS SELECT " + v.columns + " FROM `" + v.db + "_base`.`" +
                 v.table + "` WHERE " + kNotAStation + " OR " + v.owner +
                 " WITH CASCADED CHECK OPTION",
             error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool isValidAccountName(const std::string& user) {
  if (user.empty() || user.size() > 40) return false;
  // The relay adds " WHERE " only to conditions that don't contain "where",
  // so a name containing it would break every query keyed on the account.
  if (text::containsIgnoreCase(user, "where")) return false;
  if (text::toLowerAscii(user) == "lxdz") return false;
  bool letter = false;
  for (char c : user) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    letter = letter || alpha;
    if (!alpha && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return letter;
}

bool initSchema(CloudContext& ctx, std::string* error) {
  auto conn = ctx.adminConnection();
  if (!conn->isOpen()) {
    if (error) *error = conn->error();
    return false;
  }
  for (const char* sql : kDatabases) {
    if (!run(*conn, sql, error)) return false;
  }
  if (!moveTablesBehindViews(*conn, error)) return false;
  for (const char* sql : kSharedSchema) {
    if (!run(*conn, sql, error)) return false;
  }
  if (!moveCredentialsOut(*conn, error) || !createOwnerViews(*conn, error) ||
      !initMallSchema(*conn, error)) {
    return false;
  }
  const CloudConfig& cfg = ctx.config();
  const std::string relayUser = quote(*conn, cfg.relayDbUser) + "@'127.0.0.1'";
  const std::string pw = quote(*conn, cfg.relayDbPassword);
  // The shared relay user serves the legacy relay only (relay_legacy=1): it
  // reaches every station's rows, as the relay always did. Its rights are
  // set afresh each time, so rights of an earlier version (all of "wz", all
  // of "hrdb") don't linger.
  if (!run(*conn, "CREATE USER IF NOT EXISTS " + relayUser + " IDENTIFIED BY " + pw, error) ||
      !run(*conn, "ALTER USER " + relayUser + " IDENTIFIED BY " + pw, error) ||
      !run(*conn, "REVOKE ALL PRIVILEGES, GRANT OPTION FROM " + relayUser, error) ||
      !run(*conn, "GRANT SELECT, INSERT, UPDATE, DELETE ON `lx\\_%`.* TO " + relayUser, error) ||
      !run(*conn,
           std::string("GRANT SELECT (") + kRelayAccountColumns +
               "), UPDATE (`workhours`) ON `wz`.`eruyi_user` TO " + relayUser,
           error) ||
      !run(*conn,
           std::string("GRANT SELECT (") + kRelayShopReadColumns + "), INSERT (" +
               kRelayShopInsertColumns + ") ON `hrdb`.`shop` TO " + relayUser,
           error)) {
    return false;
  }
  // Rows of every other table of "hrdb", granted table by table: a right on
  // the whole database would cover the applications' passwords too.
  std::vector<MysqlConnection::Row> tables;
  if (!conn->run("SELECT `TABLE_NAME` FROM `information_schema`.`TABLES` WHERE "
                 "`TABLE_SCHEMA`='hrdb' AND `TABLE_NAME`<>'shop'",
                 &tables)) {
    if (error) *error = conn->error();
    return false;
  }
  for (const auto& t : tables) {
    const std::string name = text::replaceAll(t[0].value_or(""), "`", "``");
    if (!run(*conn, "GRANT SELECT, INSERT, UPDATE, DELETE ON `hrdb`.`" + name + "` TO " + relayUser,
             error)) {
      return false;
    }
  }
  // Every station's own relay user, with its rights set afresh (a station
  // made before there were such users gets its user here).
  std::vector<MysqlConnection::Row> accounts;
  if (!conn->run("SELECT `username` FROM `wz_base`.`eruyi_user`", &accounts)) {
    if (error) *error = conn->error();
    return false;
  }
  for (const auto& a : accounts) {
    const std::string account = a[0].value_or("");
    if (!isValidAccountName(account)) continue;
    if (!ensureStationDbUser(*conn, cfg, account, error)) return false;
  }
  return true;
}

bool ensureStationDbUser(MysqlConnection& admin, const CloudConfig& config,
                         const std::string& account, std::string* error) {
  if (!isValidAccountName(account)) {
    if (error) *error = "invalid account name";
    return false;
  }
  const std::string user = quote(admin, stationDbUser(account)) + "@'127.0.0.1'";
  const std::string pw = quote(admin, stationDbPassword(config, account));
  const std::string ownDb = "`" + text::replaceAll("lx_" + account, "_", "\\_") + "`.*";
  bool ok = run(admin, "CREATE USER IF NOT EXISTS " + user + " IDENTIFIED BY " + pw, error) &&
            run(admin, "ALTER USER " + user + " IDENTIFIED BY " + pw, error) &&
            run(admin, "REVOKE ALL PRIVILEGES, GRANT OPTION FROM " + user, error) &&
            run(admin, "GRANT SELECT, INSERT, UPDATE, DELETE ON " + ownDb + " TO " + user, error) &&
            run(admin,
                std::string("GRANT SELECT (") + kRelayShopReadColumns + "), INSERT (" +
                    kRelayShopInsertColumns + ") ON `hrdb`.`shop` TO " + user,
                error) &&
            run(admin,
                std::string("GRANT SELECT (") + kStationAccountColumns +
                    "), UPDATE (`workhours`) ON `wz`.`eruyi_user` TO " + user,
                error);
  for (const OwnerView& v : ownerViews()) {
    if (!ok) break;
    if (std::string_view(v.db) != "hrdb" || std::string_view(v.table) == "shop") continue;
    ok = run(
        admin,
        std::string("GRANT SELECT, INSERT, UPDATE, DELETE ON `hrdb`.`") + v.table + "` TO " + user,
        error);
  }
  return ok;
}

std::optional<ShopApplicationRecord> shopApplication(CloudContext& ctx, const std::string& login,
                                                     std::string* error) {
  auto conn = ctx.adminConnection("hrdb");
  if (!conn->isOpen()) {
    if (error) *error = conn->error();
    return std::nullopt;
  }
  std::vector<MysqlConnection::Row> rows;
  if (!conn->run("SELECT `login`,`shopname`,`tel`,`vip`,`start`,`password` FROM `shop` WHERE "
                 "`login`=" +
                     quote(*conn, login) + " ORDER BY `id` DESC LIMIT 1",
                 &rows)) {
    if (error) *error = conn->error();
    return std::nullopt;
  }
  if (rows.empty()) {
    if (error) *error = "no shop application for this login";
    return std::nullopt;
  }
  const auto& r = rows[0];
  ShopApplicationRecord a;
  a.login = r[0].value_or("");
  a.shopName = r[1].value_or("");
  a.tel = r[2].value_or("");
  a.level = r[3].value_or("");
  a.approved = r[4].value_or("") == "1";
  a.password = r[5].value_or("");
  return a;
}

bool accountExists(CloudContext& ctx, const std::string& user) {
  auto conn = ctx.adminConnection("wz");
  std::vector<MysqlConnection::Row> rows;
  return conn->isOpen() &&
         conn->run("SELECT `uid` FROM `eruyi_user` WHERE `username`=" + quote(*conn, user),
                   &rows) &&
         !rows.empty();
}

bool addAccount(CloudContext& ctx, const AccountSpec& s, std::string* error) {
  if (!isValidAccountName(s.user)) {
    if (error) *error = "invalid account name";
    return false;
  }
  auto conn = ctx.adminConnection();
  if (!conn->isOpen()) {
    if (error) *error = conn->error();
    return false;
  }
  const std::string db = "lx_" + s.user;
  const std::string dbUser = quote(*conn, db);
  const std::string pw = quote(*conn, s.password);
  const std::string hash = hashPassword(s.password, ctx.config().pbkdf2Iterations);
  if (hash.empty()) {
    if (error) *error = "no random salt for the password";
    return false;
  }
  const std::string openid = s.openid.empty() ? "NULL" : quote(*conn, s.openid);
  // The account rows go in last and together, so a failure on the way leaves
  // no account that can sign in without its database or its password.
  const bool ready =
      run(*conn,
          "CREATE DATABASE IF NOT EXISTS `" + db +
              "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
          error) &&
      run(*conn,
          "CREATE TABLE IF NOT EXISTS `" + db + "`.`" + s.user +
              "_milk` ("
              " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
              " `date` VARCHAR(16) NOT NULL DEFAULT '',"
              " `staff` VARCHAR(100) NOT NULL DEFAULT '',"
              " `product` VARCHAR(20) NOT NULL DEFAULT '',"
              " `milkname` VARCHAR(200) NOT NULL DEFAULT '',"
              " `company` VARCHAR(20) NOT NULL DEFAULT '',"
              " `number` VARCHAR(20) NOT NULL DEFAULT '',"
              " KEY `staff_date` (`staff`, `date`), KEY `date` (`date`)"
              ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
          error) &&
      run(*conn, "CREATE USER IF NOT EXISTS " + dbUser + "@'127.0.0.1' IDENTIFIED BY " + pw,
          error) &&
      run(*conn, "ALTER USER " + dbUser + "@'127.0.0.1' IDENTIFIED BY " + pw, error) &&
      run(*conn,
          "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + text::replaceAll(db, "_", "\\_") +
              "`.* TO " + dbUser + "@'127.0.0.1'",
          error) &&
      ensureStationDbUser(*conn, ctx.config(), s.user, error);
  if (!ready || !run(*conn, "START TRANSACTION", error)) return false;
  if (run(*conn,
          "INSERT INTO `wz`.`eruyi_user` (`username`,`pic`,`name`,`fen`,`diary`,`workhours`) "
          "VALUES (" +
              quote(*conn, s.user) + "," + quote(*conn, s.pic) + "," + quote(*conn, s.name) + "," +
              quote(*conn, s.fen) + "," + quote(*conn, s.diary) + "," + quote(*conn, s.workhours) +
              ")",
          error) &&
      run(*conn,
          "INSERT INTO `wz`.`eruyi_credential` (`uid`,`password`,`openid`) VALUES "
          "(LAST_INSERT_ID()," +
              quote(*conn, hash) + "," + openid + ")",
          error) &&
      run(*conn, "COMMIT", error)) {
    return true;
  }
  conn->run("ROLLBACK");
  return false;
}

bool setAccountPassword(CloudContext& ctx, const std::string& user, const std::string& password,
                        std::string* error) {
  if (!isValidAccountName(user)) {
    if (error) *error = "invalid account name";
    return false;
  }
  if (password.empty()) {
    if (error) *error = "the password is empty";
    return false;
  }
  auto conn = ctx.adminConnection();
  if (!conn->isOpen()) {
    if (error) *error = conn->error();
    return false;
  }
  std::vector<MysqlConnection::Row> rows;
  if (!conn->run("SELECT `uid` FROM `wz`.`eruyi_user` WHERE `username`=" + quote(*conn, user),
                 &rows)) {
    if (error) *error = conn->error();
    return false;
  }
  if (rows.empty() || !rows[0][0]) {
    if (error) *error = "no account " + user;
    return false;
  }
  const std::string hash = hashPassword(password, ctx.config().pbkdf2Iterations);
  if (hash.empty()) {
    if (error) *error = "no random salt for the password";
    return false;
  }
  // The database user first: a station whose sign-in password changed while
  // its database user kept the old one could sign in but no longer renew or
  // bulk-insert orders. ALTER USER commits on its own, so the two changes
  // cannot share a transaction; a failure of the second is reported, and
  // running the change again puts both right.
  const std::string dbUser = quote(*conn, "lx_" + user) + "@'127.0.0.1'";
  if (!run(*conn, "ALTER USER " + dbUser + " IDENTIFIED BY " + quote(*conn, password), error))
    return false;
  unsigned long long changed = 0;
  if (!conn->run("UPDATE `wz`.`eruyi_credential` SET `password`=" + quote(*conn, hash) +
                     " WHERE `uid`=" + *rows[0][0],
                 nullptr, &changed) ||
      changed != 1) {
    if (error)
      *error = "the database user has the new password but the account does not: " +
               (conn->error().empty() ? std::string("no credential row") : conn->error());
    return false;
  }
  // Whoever signed in with the old password is signed out.
  return revokeStationTokens(ctx, user, error);
}

std::string hashPassword(const std::string& password, int iterations) {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) return {};
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt,
                        iterations, EVP_sha256(), sizeof out, out) != 1) {
    return {};
  }
  return "pbkdf2_sha256$" + std::to_string(iterations) + "$" +
         text::toHex(std::string(reinterpret_cast<char*>(salt), sizeof salt)) + "$" +
         text::toHex(std::string(reinterpret_cast<char*>(out), sizeof out));
}

bool verifyPassword(const std::string& password, const std::string& stored) {
  auto parts = text::splitNonEmpty(stored, "$");
  if (parts.size() != 4 || parts[0] != "pbkdf2_sha256") return false;
  int iterations = std::atoi(parts[1].c_str());
  bool ok = false;
  std::string salt = text::fromHex(parts[2], &ok);
  if (!ok || iterations <= 0) return false;
  std::string expected = text::fromHex(parts[3], &ok);
  if (!ok || expected.empty()) return false;
  std::string out(expected.size(), '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1) {
    return false;
  }
  return CRYPTO_memcmp(out.data(), expected.data(), out.size()) == 0;
}
