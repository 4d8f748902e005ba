#include "cloud_context.h"

#include <charconv>

#include "data/atomic_file.h"
#include "data/ini_reader.h"
#include "data/relay_client.h"
#include "data/text.h"

CloudContext::CloudContext(CloudConfig config) : config_(std::move(config)) {}

CloudContext::Lease::Lease(CloudContext* owner, DbUser who, std::string db,
                           std::unique_ptr<MysqlConnection> conn)
    : owner_(owner), who_(who), db_(std::move(db)), conn_(std::move(conn)) {}

CloudContext::Lease::~Lease() {
  if (owner_ && conn_ && conn_->isOpen()) owner_->giveBack({who_, db_}, std::move(conn_));
}

CloudContext::Lease CloudContext::connection(DbUser who, const std::string& db) {
  std::unique_ptr<MysqlConnection> pooled;
  {
    std::lock_guard lock(poolMutex_);
    auto& free = pool_[{who, db}];
    if (!free.empty()) {
      pooled = std::move(free.back());
      free.pop_back();
    }
  }
  // The reset clears what the last use left in the session and shows a
  // connection the server has closed; that one is replaced by a new one.
  if (pooled && pooled->resetSession()) return Lease(this, who, db, std::move(pooled));
  return who == DbUser::Relay
             ? Lease(this, who, db, connectAs(config_.relayDbUser, config_.relayDbPassword, db))
             : Lease(this, who, db, adminConnection(db));
}

void CloudContext::giveBack(const PoolKey& key, std::unique_ptr<MysqlConnection> conn) {
  std::lock_guard lock(poolMutex_);
  auto& free = pool_[key];
  if (free.size() < 8) free.push_back(std::move(conn));
}

std::unique_ptr<MysqlConnection> CloudContext::adminConnection(const std::string& db) {
  return connectAs(config_.dbAdminUser, config_.dbAdminPassword, db);
}

// A new connection; the caller checks isOpen() and error().
std::unique_ptr<MysqlConnection> CloudContext::connectAs(const std::string& user,
                                                         const std::string& password,
                                                         const std::string& db) const {
  auto conn = std::make_unique<MysqlConnection>();
  MysqlParams p;
  p.host = config_.dbHost;
  p.port = config_.dbPort;
  p.user = user;
  p.password = password;
  p.database = db;
  conn->connect(p);
  return conn;
}

void CloudContext::issueWxToken(const std::string& token, const std::string& openid) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(tokenMutex_);
  for (auto it = wxTokens_.begin(); it != wxTokens_.end();) {
    it = now - it->second.issued > std::chrono::minutes(5) ? wxTokens_.erase(it) : std::next(it);
  }
  wxTokens_[token] = {openid, now};
}

bool CloudContext::redeemWxToken(const std::string& token, const std::string& openid) {
  std::lock_guard lock(tokenMutex_);
  auto it = wxTokens_.find(token);
  if (it == wxTokens_.end()) return false;
  const bool ok = it->second.openid == openid &&
                  std::chrono::steady_clock::now() - it->second.issued <= std::chrono::minutes(5);
  wxTokens_.erase(it);
  return ok;
}

bool isStationDatabaseName(const std::string& db) {
  if (db == "hrdb" || db == "wz") return true;
  if (db.size() <= 3 || db.size() > 64 || db.compare(0, 3, "lx_") != 0) return false;
  for (char c : db.substr(3)) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<int> parsePort(const std::string& value) {
  int port = 0;
  const char* end = value.data() + value.size();
  auto [at, ec] = std::from_chars(value.data(), end, port);
  if (value.empty() || ec != std::errc() || at != end || port < 1 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

bool CloudConfig::load(const std::string& file, std::string* error) {
  auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  path = file;
  if (!deployment.load(file)) return failed("cannot read the settings file " + file);
  bool missing = false;
  auto bytes = files::readWhole(file, &missing);
  if (!bytes) return missing || failed("cannot read the settings file " + file);
  auto keys = readIniSection(*bytes, "cloud");
  std::string bad;  // the first setting that is not what it should be
  auto text = [&](const char* key, std::string& member) {
    auto it = keys.find(key);
    if (it != keys.end()) member = it->second;
  };
  // Whole numbers from 0 up; a value that is no such number is an error, not
  // a silent default.
  auto number = [&](const char* key, int& member) {
    auto it = keys.find(key);
    if (it == keys.end()) return;
    const std::string& v = it->second;
    int n = 0;
    auto [at, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (!isDigits(v) || ec != std::errc() || at != v.data() + v.size()) {
      if (bad.empty()) bad = std::string(key) + "=" + v + " is not a whole number";
      return;
    }
    member = n;
  };
  auto port = [&](const char* key, int& member, bool zeroIsNone) {
    auto it = keys.find(key);
    if (it == keys.end()) return;
    if (zeroIsNone && it->second == "0") {
      member = 0;
    } else if (auto p = parsePort(it->second)) {
      member = *p;
    } else if (bad.empty()) {
      bad = std::string(key) + "=" + it->second + " is not a port number (1 to 65535)";
    }
  };
  text("bind_address", bindAddress);
  port("port", this->port, false);
  text("db_host", dbHost);
  port("db_port", dbPort, false);
  text("db_admin_user", dbAdminUser);
  text("db_admin_password_file", dbAdminPasswordFile);
  text("relay_db_user", relayDbUser);
  text("relay_db_password", relayDbPassword);
  text("admin_token", adminToken);
  text("ini_version", iniVersion);
  text("ini_text", iniText);
  text("ini_url", iniUrl);
  port("tls_port", tlsPort, true);
  text("tls_cert", tlsCert);
  text("tls_key", tlsKey);
  text("download_dir", downloadDir);
  text("update_signing_key", updateSigningKey);
  text("notice", notice);
  number("pbkdf2_iterations", pbkdf2Iterations);
  number("wx_poll_seconds", wxPollSeconds);
  port("qr_port", qrPort, true);
  text("staff_site_dir", staffSiteDir);
  port("staff_site_port", staffSitePort, true);
  text("mall_dir", mallDir);
  number("mall_session_days", mallSessionDays);
  text("ip_country", ipCountry);
  text("ip_region", ipRegion);
  text("ip_city", ipCity);
  text("ip_isp", ipIsp);
  if (!bad.empty()) return failed("in [cloud] of " + file + ": " + bad);
  if (!dbAdminPasswordFile.empty()) {
    auto pw = files::readWhole(dbAdminPasswordFile);
    if (!pw) return failed("cannot read the administrator's password file " + dbAdminPasswordFile);
    dbAdminPassword = ::text::trim(*pw);
  }
  return true;
}
