#include "mall_store.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>
#include <mutex>

#include "accounts.h"
#include "cloud_context.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "data/text.h"

namespace {

// Shop numbers start at 8, the number the station program registers its
// staff under, so the first shop opened on a fresh mall is the one they find.
const char* kMallSchema[] = {
    "CREATE DATABASE IF NOT EXISTS `mall` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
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
    // Mall ids are five digits and more, so they are not mistaken for the
    // station's own staff numbers.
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
};

std::string randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  while (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
  }
  return text::toLowerAscii(text::toHex(raw));
}

bool isLowerHex(const std::string& s, std::size_t length) {
  if (s.size() != length) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

long toLong(const std::optional<std::string>& v) {
  return v && isDigits(*v) && v->size() < 12 ? std::stol(*v) : 0;
}

}  // namespace

bool initMallSchema(MysqlConnection& admin, std::string* error) {
  for (const char* sql : kMallSchema) {
    if (!admin.run(sql)) {
      if (error) *error = admin.error() + " [" + std::string(sql).substr(0, 80) + "]";
      return false;
    }
  }
  return true;
}

// Administrator connections to "mall", kept for reuse. The mall's tables are
// not the relay's business, so the relay's database user has no rights here.
struct MallStore::Pool {
  std::mutex mutex;
  std::vector<std::unique_ptr<MysqlConnection>> free;
};

// One borrowed connection. A statement that fails drops the connection
// rather than returning it, so a broken one is never handed out again.
class MallStore::Conn {
 public:
  explicit Conn(MallStore& store) : store_(store), conn_(store.take()) {}
  ~Conn() {
    if (conn_ && ok_) store_.giveBack(std::move(conn_));
  }
  bool open() const { return conn_ && conn_->isOpen(); }
  bool run(const std::string& sql, std::vector<MysqlConnection::Row>* rows = nullptr,
           unsigned long long* affected = nullptr) {
    if (!open()) {
      fail("no database connection");
      return false;
    }
    if (conn_->run(sql, rows, affected)) return true;
    fail(conn_->error());
    return false;
  }
  std::string q(const std::string& v) const { return "'" + conn_->escape(v) + "'"; }
  const std::string& error() const { return error_; }

 private:
  void fail(const std::string& message) {
    ok_ = false;
    error_ = message;
    std::fprintf(stderr, "station-cloud: mall: %s\n", message.c_str());
  }

  MallStore& store_;
  std::unique_ptr<MysqlConnection> conn_;
  bool ok_ = true;
  std::string error_;
};

MallStore::MallStore(CloudContext& ctx) : ctx_(ctx), pool_(std::make_unique<Pool>()) {}
MallStore::~MallStore() = default;

std::unique_ptr<MysqlConnection> MallStore::take() {
  {
    std::lock_guard lock(pool_->mutex);
    if (!pool_->free.empty()) {
      auto conn = std::move(pool_->free.back());
      pool_->free.pop_back();
      return conn;
    }
  }
  return ctx_.adminConnection("mall");
}

void MallStore::giveBack(std::unique_ptr<MysqlConnection> conn) {
  if (!conn->isOpen()) return;
  std::lock_guard lock(pool_->mutex);
  if (pool_->free.size() < 8) pool_->free.push_back(std::move(conn));
}

int MallStore::putSeller(const std::string& username, const std::string& password, int shopId,
                         std::string* error) {
  Conn c(*this);
  auto failed = [&] {
    if (error) *error = c.error();
    return 0;
  };
  if (username.empty() || username.size() > 64) {
    if (error) *error = "seller name empty or too long";
    return 0;
  }
  const std::string hash = hashPassword(password, ctx_.config().pbkdf2Iterations);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `shop_id` FROM `seller` WHERE `username`=" + c.q(username), &rows)) {
    return failed();
  }
  if (!rows.empty()) {
    if (!c.run("UPDATE `seller` SET `password`=" + c.q(hash) +
               " WHERE `username`=" + c.q(username))) {
      return failed();
    }
    return static_cast<int>(toLong(rows[0][0]));
  }
  rows.clear();  // run() appends to the rows it is given
  if (!c.run("INSERT INTO `seller` (`shop_id`,`username`,`password`) VALUES (" +
             (shopId > 0 ? std::to_string(shopId) : std::string("NULL")) + "," + c.q(username) +
             "," + c.q(hash) + ")") ||
      !c.run("SELECT `shop_id` FROM `seller` WHERE `username`=" + c.q(username), &rows) ||
      rows.empty()) {
    return failed();
  }
  return static_cast<int>(toLong(rows[0][0]));
}

int MallStore::checkSeller(const std::string& username, const std::string& password) {
  Conn c(*this);
  std::vector<MysqlConnection::Row> rows;
  if (username.empty() || username.size() > 64 ||
      !c.run("SELECT `shop_id`,`password` FROM `seller` WHERE `username`=" + c.q(username),
             &rows) ||
      rows.empty() || !rows[0][1]) {
    return 0;
  }
  return verifyPassword(password, *rows[0][1]) ? static_cast<int>(toLong(rows[0][0])) : 0;
}

std::optional<SellerSession> MallStore::openSession(int shopId) {
  Conn c(*this);
  SellerSession s{randomHex(16), randomHex(32)};
  const int days = ctx_.config().mallSessionDays > 0 ? ctx_.config().mallSessionDays : 30;
  // Sessions that ran out are cleared here, the only place new ones appear.
  if (!c.run("DELETE FROM `seller_session` WHERE `expires` < NOW()") ||
      !c.run("INSERT INTO `seller_session` (`sid_hash`,`auth_hash`,`shop_id`,`expires`) VALUES (" +
             c.q(text::sha256Hex(s.sid)) + "," + c.q(text::sha256Hex(s.auth)) + "," +
             std::to_string(shopId) + ", NOW() + INTERVAL " + std::to_string(days) + " DAY)")) {
    return std::nullopt;
  }
  return s;
}

int MallStore::sessionShop(const std::string& sid, const std::string& auth) {
  if (!isLowerHex(sid, 32) || !isLowerHex(auth, 64)) return 0;
  Conn c(*this);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `shop_id`,`auth_hash` FROM `seller_session` WHERE `sid_hash`=" +
                 c.q(text::sha256Hex(sid)) + " AND `expires` > NOW()",
             &rows) ||
      rows.empty() || !rows[0][1]) {
    return 0;
  }
  const std::string expected = *rows[0][1];
  const std::string given = text::sha256Hex(auth);
  if (expected.size() != given.size() ||
      CRYPTO_memcmp(expected.data(), given.data(), given.size()) != 0) {
    return 0;
  }
  return static_cast<int>(toLong(rows[0][0]));
}

long MallStore::expireSessions(const std::string& username) {
  Conn c(*this);
  unsigned long long affected = 0;
  if (!c.run("DELETE `s` FROM `seller_session` `s` JOIN `seller` `u` ON `u`.`shop_id`=`s`.`shop_id`"
             " WHERE `u`.`username`=" +
                 c.q(username),
             nullptr, &affected)) {
    return -1;
  }
  return static_cast<long>(affected);
}

int MallStore::approveShop(const std::string& login, std::string* error) {
  std::string password;
  {
    Conn c(*this);
    std::vector<MysqlConnection::Row> rows;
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
  Conn c(*this);
  if (!c.run("UPDATE `hrdb`.`shop` SET `start`='1' WHERE `login`=" + c.q(login))) {
    if (error) *error = c.error();
    return 0;
  }
  return shopId;
}

long MallStore::registerMember(const MallMember& m, bool* created) {
  Conn c(*this);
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
  if (created) *created = affected == 1;
  return toLong(rows[0][0]);
}

long MallStore::memberId(const std::string& mobile) {
  Conn c(*this);
  std::vector<MysqlConnection::Row> rows;
  if (mobile.empty() ||
      !c.run("SELECT `id` FROM `member` WHERE `username`=" + c.q(mobile), &rows) || rows.empty()) {
    return 0;
  }
  return toLong(rows[0][0]);
}

std::vector<MallMember> MallStore::shopStaff(int shopId) {
  Conn c(*this);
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
    m.id = toLong(r[0]);
    m.username = r[1].value_or("");
    m.nickname = r[2].value_or("");
    m.milkstation = shopId;
    m.milkstaff = true;
    out.push_back(std::move(m));
  }
  return out;
}
