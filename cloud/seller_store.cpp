/*
 * Keeps the mall's sellers and their sign-in sessions in two tables. Each method opens its own
 * StoreConnection, builds its statements from quoted values and reads shop ids back through
 * storedNumber. Passwords are stored as hashPassword output and checked with verifyPassword.
 * Session values are stored only as SHA-256 digests, so a lookup hashes what the caller gives and
 * compares digests. The other methods need the tables that createTables makes, and approveShop is
 * built on putSeller.
 */
#include "seller_store.h"

#include <openssl/crypto.h>

#include <vector>

#include "accounts.h"
#include "cloud_context.h"
#include "data/text.h"
#include "replies.h"
#include "store_connection.h"

namespace {

// True only for exactly length characters from 0-9 and a-f. Upper-case hex is refused, which
// matches the lower-case text that randomHex hands out.
bool isLowerHex(const std::string& s, std::size_t length) {
  if (s.size() != length) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool SellerStore::createTables(MysqlConnection& admin, std::string* error) {
  // Shop numbers start at 8, the number the station program registers its
  // staff under, so the first shop opened on a fresh mall is the one they
  // find.
  return runSchema(admin,
                   {
                       "CREATE TABLE IF NOT EXISTS `mall`.`seller` ("
                       " `shop_id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                       " `username` VARCHAR(64) NOT NULL,"
                       " `password` VARCHAR(200) NOT NULL,"
                       " `created` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                       " UNIQUE KEY `username` (`username`)"
                       ") ENGINE=InnoDB AUTO_INCREMENT=8 DEFAULT CHARSET=utf8mb4",
                       "CREATE TABLE IF NOT EXISTS `mall`.`seller_session` ("
                       " `sid_hash` CHAR(64) NOT NULL PRIMARY KEY,"
                       " `auth_hash` CHAR(64) NOT NULL,"
                       " `shop_id` INT NOT NULL,"
                       " `expires` DATETIME NOT NULL,"
                       " KEY `shop_id` (`shop_id`), KEY `expires` (`expires`)"
                       ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
                   },
                   error);
}

int SellerStore::putSeller(const std::string& username, const std::string& password, int shopId,
                           std::string* error) {
  // Sets the error text when the caller asked for it, and yields 0, so every failure leaves with
  // one return.
  auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return 0;
  };
  if (username.empty() || username.size() > 64) return failed("seller name empty or too long");
  // Hashing comes first, so a failed salt ends the call before the database is touched.
  const std::string hash = hashPassword(password, ctx_.config().pbkdf2Iterations);
  if (hash.empty()) return failed("no random salt for the password");
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `shop_id` FROM `seller` WHERE `username`=" + c.q(username), &rows)) {
    return failed(c.error());
  }
  // For a name that already exists only the password is replaced: the shopId argument is ignored
  // and the stored shop id is returned.
  if (!rows.empty()) {
    if (!c.run("UPDATE `seller` SET `password`=" + c.q(hash) +
               " WHERE `username`=" + c.q(username))) {
      return failed(c.error());
    }
    return static_cast<int>(storedNumber(rows[0][0]));
  }
  // NULL lets AUTO_INCREMENT choose the number (8 on a fresh table). A shop id that another seller
  // holds breaks the primary key, and a name inserted in the meantime breaks the unique key;
  // either way the INSERT fails. On success the new id is read back by name.
  if (!c.run("INSERT INTO `seller` (`shop_id`,`username`,`password`) VALUES (" +
             (shopId > 0 ? std::to_string(shopId) : std::string("NULL")) + "," + c.q(username) +
             "," + c.q(hash) + ")") ||
      !c.run("SELECT `shop_id` FROM `seller` WHERE `username`=" + c.q(username), &rows) ||
      rows.empty()) {
    return failed(c.error());
  }
  return static_cast<int>(storedNumber(rows[0][0]));
}

int SellerStore::shopOf(const std::string& username) {
  if (username.empty() || username.size() > 64) return 0;
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `shop_id` FROM `seller` WHERE `username`=" + c.q(username), &rows) ||
      rows.empty()) {
    return 0;
  }
  return static_cast<int>(storedNumber(rows[0][0]));
}

int SellerStore::checkSeller(const std::string& username, const std::string& password) {
  if (username.empty() || username.size() > 64) return 0;
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  // A row whose password is NULL counts as no seller.
  if (!c.run("SELECT `shop_id`,`password` FROM `seller` WHERE `username`=" + c.q(username),
             &rows) ||
      rows.empty() || !rows[0][1]) {
    return 0;
  }
  return verifyPassword(password, *rows[0][1]) ? static_cast<int>(storedNumber(rows[0][0])) : 0;
}

std::optional<SellerSession> SellerStore::openSession(int shopId) {
  const auto sid = randomHex(16), auth = randomHex(32);
  if (!sid || !auth) return std::nullopt;
  SellerSession s{*sid, *auth};
  // A zero or negative setting falls back to 30 days.
  const int days = ctx_.config().mallSessionDays > 0 ? ctx_.config().mallSessionDays : 30;
  StoreConnection c(ctx_);
  // Sessions that ran out are cleared here, the only place new ones appear.
  if (!c.run("DELETE FROM `seller_session` WHERE `expires` < NOW()") ||
      !c.run("INSERT INTO `seller_session` (`sid_hash`,`auth_hash`,`shop_id`,`expires`) VALUES (" +
             c.q(text::sha256Hex(s.sid)) + "," + c.q(text::sha256Hex(s.auth)) + "," +
             std::to_string(shopId) + ", NOW() + INTERVAL " + std::to_string(days) + " DAY)")) {
    return std::nullopt;
  }
  return s;
}

int SellerStore::sessionShop(const std::string& sid, const std::string& auth) {
  // sid comes from 16 random bytes and auth from 32, so they must be 32 and 64 hex characters.
  // Anything else returns 0 without a query.
  if (!isLowerHex(sid, 32) || !isLowerHex(auth, 64)) return 0;
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `shop_id`,`auth_hash` FROM `seller_session` WHERE `sid_hash`=" +
                 c.q(text::sha256Hex(sid)) + " AND `expires` > NOW()",
             &rows) ||
      rows.empty() || !rows[0][1]) {
    return 0;
  }
  const std::string expected = *rows[0][1];
  const std::string given = text::sha256Hex(auth);
  // CRYPTO_memcmp compares only the given length in constant time, so the sizes are checked first.
  if (expected.size() != given.size() ||
      CRYPTO_memcmp(expected.data(), given.data(), given.size()) != 0) {
    return 0;
  }
  return static_cast<int>(storedNumber(rows[0][0]));
}

std::string SellerStore::shopSeller(int shopId) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `username` FROM `seller` WHERE `shop_id`=" + std::to_string(shopId), &rows) ||
      rows.empty()) {
    return {};
  }
  // A NULL name reads as empty.
  return rows[0][0].value_or("");
}

long SellerStore::expireSessions(const std::string& username) {
  StoreConnection c(ctx_);
  unsigned long long affected = 0;
  // The join by shop id removes every session of the seller's shop. An unknown name deletes
  // nothing and returns 0.
  if (!c.run("DELETE `s` FROM `seller_session` `s` JOIN `seller` `u` ON `u`.`shop_id`=`s`.`shop_id`"
             " WHERE `u`.`username`=" +
                 c.q(username),
             nullptr, &affected)) {
    return -1;
  }
  return static_cast<long>(affected);
}

int SellerStore::approveShop(const std::string& login, std::string* error) {
  std::string password;
  {
    StoreConnection c(ctx_);
    std::vector<MysqlConnection::Row> rows;
    // When a login has applied more than once, the newest application (the highest id) supplies
    // the password.
    if (!c.run("SELECT `password` FROM `hrdb`.`shop` WHERE `login`=" + c.q(login) +
                   " ORDER BY `id` DESC LIMIT 1",
               &rows)) {
      if (error) *error = c.error();
      return 0;
    }
    if (rows.empty() || !rows[0][0]) {
      if (error) *error = "no shop application for this login";
      return 0;
    }
    password = *rows[0][0];
  }
  // The seller first: an application marked approved always has its shop.
  const int shopId = putSeller(login, password, 0, error);
  if (shopId == 0) return 0;
  StoreConnection c(ctx_);
  // Every application of the login is marked, not only the one read. If this fails, the seller
  // already exists; running the call again only resets the password and returns the same shop.
  if (!c.run("UPDATE `hrdb`.`shop` SET `start`='1' WHERE `login`=" + c.q(login))) {
    if (error) *error = c.error();
    return 0;
  }
  return shopId;
}
