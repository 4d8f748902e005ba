/*
 * Keeps the mall's member table: it creates the table, registers members by mobile number, finds a
 * member within one shop and lists a shop's delivery staff. Each method opens its own
 * StoreConnection on the shared context and builds its SQL as text, quoting strings through c.q
 * and writing numbers with std::to_string. A failed statement never raises an error to the caller;
 * it comes back as 0 or an empty list.
 */
#include "member_store.h"

#include "store_connection.h"

// IF NOT EXISTS makes a second run harmless, and the unique key on username is what
// registerMember's INSERT IGNORE depends on to refuse a taken number.
bool MemberStore::createTables(MysqlConnection& admin, std::string* error) {
  // Mall ids are five digits and more, so they are not mistaken for the
  // station's own staff numbers.
  return runSchema(admin,
                   {
                       "CREATE TABLE IF NOT EXISTS `mall`.`member` ("
                       " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `username` VARCHAR(32) NOT NULL,"
                       " `nickname` VARCHAR(100) NOT NULL DEFAULT '',"
                       " `salt` VARCHAR(32) NOT NULL DEFAULT '',"
                       " `password` VARCHAR(64) NOT NULL DEFAULT '',"
                       " `milkstation` INT NOT NULL DEFAULT 0,"
                       " `milkstaff` TINYINT NOT NULL DEFAULT 0,"
                       " `staff` INT NOT NULL DEFAULT 0,"
                       " `reg_type` VARCHAR(16) NOT NULL DEFAULT 'mobile',"
                       " `regdate` BIGINT NOT NULL DEFAULT 0,"
                       " `lastdate` BIGINT NOT NULL DEFAULT 0,"
                       " UNIQUE KEY `username` (`username`), KEY `milkstation` (`milkstation`)"
                       ") ENGINE=InnoDB AUTO_INCREMENT=10001 DEFAULT CHARSET=utf8mb4",
                   },
                   error);
}

// INSERT IGNORE leaves the table untouched when the username already exists, so affected stays 0,
// and the SELECT then returns the existing member's id. For example, registering the same mobile
// twice gives the first member's id and *created false, even if the second call named another
// station.
long MemberStore::registerMember(const MallMember& m, bool* created) {
  StoreConnection c(ctx_);
  unsigned long long affected = 0;
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("INSERT IGNORE INTO `member` (`username`,`nickname`,`salt`,`password`,"
             "`milkstation`,`milkstaff`,`staff`,`reg_type`,`regdate`,`lastdate`) VALUES (" +
                 c.q(m.username) + "," + c.q(m.nickname) + "," + c.q(m.salt) + "," +
                 c.q(m.password) + "," + std::to_string(m.milkstation) + "," +
                 (m.milkstaff ? "1" : "0") + "," + std::to_string(m.staff) + "," + c.q(m.regType) +
                 "," + std::to_string(m.regdate) + "," + std::to_string(m.lastdate) + ")",
             nullptr, &affected) ||
      !c.run("SELECT `id` FROM `member` WHERE `username`=" + c.q(m.username), &rows) ||
      rows.empty()) {
    return 0;
  }
  // *created is written only on success; on failure it keeps whatever the caller put there.
  if (created) *created = affected == 1;
  return storedNumber(rows[0][0]);
}

// An empty mobile returns 0 without a query. Because username is unique, a number registered at
// shop 3 also yields 0 when asked for shop 5.
long MemberStore::memberId(const std::string& mobile, int shopId) {
  if (mobile.empty()) return 0;
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `id` FROM `member` WHERE `username`=" + c.q(mobile) +
                 " AND `milkstation`=" + std::to_string(shopId),
             &rows) ||
      rows.empty()) {
    return 0;
  }
  return storedNumber(rows[0][0]);
}

// Only id, username and nickname are read; milkstation and milkstaff are filled from the query's
// own condition, and the other fields keep their defaults. A failed query gives the same empty
// list as a shop with no staff.
std::vector<MallMember> MemberStore::shopStaff(int shopId) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  std::vector<MallMember> out;
  if (!c.run("SELECT `id`,`username`,`nickname` FROM `member` WHERE `milkstaff`=1 AND "
             "`milkstation`=" +
                 std::to_string(shopId) + " ORDER BY `id`",
             &rows)) {
    return out;
  }
  for (const auto& r : rows) {
    MallMember m;
    m.id = storedNumber(r[0]);
    m.username = r[1].value_or("");
    m.nickname = r[2].value_or("");
    m.milkstation = shopId;
    m.milkstaff = true;
    out.push_back(std::move(m));
  }
  return out;
}
