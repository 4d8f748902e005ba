#include "cloud_context.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "data/atomic_file.h"
#include "data/ini_reader.h"
#include "data/relay_client.h"
#include "data/text.h"

CloudContext::CloudContext(CloudConfig config) : config_(std::move(config)) {}

CloudContext::~CloudContext() {
  {
    std::lock_guard lock(poolMutex_);
    stopping_ = true;
  }
  resetWork_.notify_all();
  if (resetter_.joinable()) resetter_.join();
}

CloudContext::Lease::Lease(CloudContext* owner, DbUser who, std::string station, std::string db,
                           std::unique_ptr<MysqlConnection> conn)
    : owner_(owner),
      who_(who),
      station_(std::move(station)),
      db_(std::move(db)),
      conn_(std::move(conn)) {}

CloudContext::Lease::~Lease() {
  if (owner_ && conn_ && conn_->isOpen()) owner_->giveBack({who_, station_, db_}, std::move(conn_));
}

DbFailure dbFailure(unsigned int errorNumber) {
  constexpr unsigned kDeadlock = 1213;       // ER_LOCK_DEADLOCK, also wsrep certification
  constexpr unsigned kWsrepNotReady = 1047;  // ER_UNKNOWN_COM_ERROR from a non-primary node
  if (errorNumber == kDeadlock || errorNumber == kWsrepNotReady) return DbFailure::NotApplied;
  if (errorNumber >= 2000) return DbFailure::Unknown;  // client side: the answer never came
  return DbFailure::Refused;
}

bool connectMayBeRetried(unsigned int errorNumber) {
  return errorNumber != 1045 && errorNumber != 1044 && errorNumber != 1049;
}

namespace {
// How often a statement or connect the server did not apply is tried in
// all, and the pause before each next try (a certification conflict clears
// as soon as the other writer has committed; a node that left the cluster is
// replaced by the proxy within its check interval).
constexpr int kTries = 4;
constexpr std::chrono::milliseconds kPause[] = {
    std::chrono::milliseconds(20), std::chrono::milliseconds(100), std::chrono::milliseconds(400)};
}  // namespace

bool CloudContext::Lease::runRetrying(std::string_view sql, std::vector<MysqlConnection::Row>* rows,
                                      unsigned long long* affected, bool idempotent) {
  unknown_ = false;
  for (int attempt = 1;; ++attempt) {
    if (!conn_ || !conn_->isOpen()) return false;
    if (conn_->run(sql, rows, affected)) return true;
    const DbFailure kind = dbFailure(conn_->errorNumber());
    const bool retry = kind == DbFailure::NotApplied || (kind == DbFailure::Unknown && idempotent);
    if (kind == DbFailure::Unknown && !idempotent) unknown_ = true;
    if (!retry || attempt >= kTries || !owner_) {
      // A client-side error leaves the connection unusable: it does not go
      // back to the pool.
      if (conn_->errorNumber() >= 2000) conn_->close();
      return false;
    }
    std::this_thread::sleep_for(kPause[attempt - 1]);
    // A fresh connection: the old one may be to a node that left the
    // cluster, or be broken. Its failure (said by error()) ends the tries.
    conn_->close();
    Lease fresh = owner_->lease({who_, station_, db_});
    conn_ = std::move(fresh.conn_);
    fresh.owner_ = nullptr;
  }
}

CloudContext::Lease CloudContext::connection(DbUser who, const std::string& db) {
  return lease({who, std::string(), db});
}

CloudContext::Lease CloudContext::stationConnection(const std::string& account,
                                                    const std::string& db) {
  return lease({DbUser::Station, account, db});
}

CloudContext::Lease CloudContext::lease(const PoolKey& key) {
  const auto& [who, station, db] = key;
  std::unique_ptr<MysqlConnection> pooled;
  std::vector<std::unique_ptr<MysqlConnection>> closing;  // closed after the lock is let go
  {
    std::unique_lock lock(poolMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSweep_ > std::chrono::seconds(5)) sweepIdle(now, closing);
    for (;;) {
      auto it = pool_.find(key);
      if (it != pool_.end() && !it->second.empty()) {
        pooled = std::move(it->second.back().conn);
        it->second.pop_back();
        --idleCount_;
        if (it->second.empty()) pool_.erase(it);
        break;
      }
      // One of this key's connections is being reset: it is back in a
      // moment, sooner than a new one would be open.
      if (!onTheWay_.contains(key) ||
          poolChanged_.wait_for(lock, std::chrono::seconds(2)) == std::cv_status::timeout) {
        break;
      }
    }
  }
  closing.clear();
  if (pooled && pooled->idleAndOpen()) return Lease(this, who, station, db, std::move(pooled));
  std::unique_ptr<MysqlConnection> fresh;
  // A connect that failed sent no statement, so it is tried again a few
  // times: a proxy in front of a cluster refuses or drops connections for a
  // moment while it moves off a node that went away.
  for (int attempt = 1;; ++attempt) {
    switch (who) {
      case DbUser::Relay:
        fresh = connectAs(config_.relayDbUser, config_.relayDbPassword, db);
        break;
      case DbUser::Station:
        fresh = connectAs(stationDbUser(station), stationDbPassword(config_, station), db);
        break;
      case DbUser::Admin:
        fresh = adminConnection(db);
        break;
    }
    if (fresh->isOpen() || attempt >= kTries || !connectMayBeRetried(fresh->errorNumber())) break;
    std::this_thread::sleep_for(kPause[attempt - 1]);
  }
  return Lease(this, who, station, db, std::move(fresh));
}

void CloudContext::giveBack(const PoolKey& key, std::unique_ptr<MysqlConnection> conn) {
  {
    std::lock_guard lock(poolMutex_);
    if (stopping_ || config_.poolMaxIdle <= 0) return;  // closed as `conn` goes
    toReset_.push_back({key, std::move(conn)});
    ++onTheWay_[key];
    if (!resetter_.joinable()) resetter_ = std::thread([this] { resetGivenBack(); });
  }
  resetWork_.notify_one();
}

void CloudContext::resetGivenBack() {
  std::unique_lock lock(poolMutex_);
  for (;;) {
    resetWork_.wait(lock, [this] { return stopping_ || !toReset_.empty(); });
    if (stopping_) {
      auto dropped = std::move(toReset_);
      onTheWay_.clear();
      lock.unlock();
      poolChanged_.notify_all();
      return;  // `dropped` closes its connections
    }
    GivenBack back = std::move(toReset_.front());
    toReset_.pop_front();
    lock.unlock();
    // The reset clears what the last use left in the session and shows a
    // connection the server has closed; that one is not kept.
    const bool reset = back.conn->resetSession();
    lock.lock();
    std::unique_ptr<MysqlConnection> closing =
        reset ? keepIdle(back.key, std::move(back.conn)) : std::move(back.conn);
    if (auto it = onTheWay_.find(back.key); it != onTheWay_.end() && --it->second <= 0) {
      onTheWay_.erase(it);
    }
    poolChanged_.notify_all();
    lock.unlock();
    closing.reset();
    lock.lock();
  }
}

std::unique_ptr<MysqlConnection> CloudContext::keepIdle(const PoolKey& key,
                                                        std::unique_ptr<MysqlConnection> conn) {
  std::unique_ptr<MysqlConnection> closing;
  const std::size_t limit = static_cast<std::size_t>(std::max(config_.poolMaxIdle, 0));
  auto& free = pool_[key];
  if (free.size() >= 8 || limit == 0) return conn;
  if (idleCount_ >= limit) {
    // Full: the connection idle longest makes room, so the stations at work
    // keep theirs. Each list is oldest first.
    auto oldest = pool_.end();
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
      if (!it->second.empty() &&
          (oldest == pool_.end() || it->second.front().since < oldest->second.front().since)) {
        oldest = it;
      }
    }
    closing = std::move(oldest->second.front().conn);
    oldest->second.erase(oldest->second.begin());
    if (oldest->second.empty() && oldest->first != key) pool_.erase(oldest);
    --idleCount_;
  }
  free.push_back({std::move(conn), std::chrono::steady_clock::now()});
  ++idleCount_;
  return closing;
}

void CloudContext::sweepIdle(std::chrono::steady_clock::time_point now,
                             std::vector<std::unique_ptr<MysqlConnection>>& closing) {
  lastSweep_ = now;
  const auto limit = std::chrono::seconds(config_.poolIdleSeconds);
  for (auto it = pool_.begin(); it != pool_.end();) {
    auto& list = it->second;
    // Each list is in the order the connections came back: oldest first.
    std::size_t stale = 0;
    while (stale < list.size() && now - list[stale].since > limit) ++stale;
    for (std::size_t i = 0; i < stale; ++i) closing.push_back(std::move(list[i].conn));
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(stale));
    idleCount_ -= stale;
    it = list.empty() ? pool_.erase(it) : std::next(it);
  }
}

std::size_t CloudContext::idleConnections() {
  std::unique_lock lock(poolMutex_);
  poolChanged_.wait_for(lock, std::chrono::seconds(5), [this] { return onTheWay_.empty(); });
  return idleCount_;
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

bool CloudContext::issueWxToken(const std::string& token, const std::string& openid) {
  auto conn = connection(DbUser::Admin, "wz");
  if (!conn) return false;
  // Tokens nobody redeemed go as new ones come.
  conn.runRetrying("DELETE FROM `wx_access_token` WHERE `expires`<NOW() LIMIT 100");
  return conn.runRetrying("INSERT INTO `wx_access_token` (`digest`,`openid`,`expires`) VALUES ('" +
                          text::sha256Hex(token) + "','" + conn->escape(openid) +
                          "',NOW() + INTERVAL 5 MINUTE)");
}

bool CloudContext::redeemWxToken(const std::string& token, const std::string& openid) {
  auto conn = connection(DbUser::Admin, "wz");
  if (!conn) return false;
  const std::string where =
      " FROM `wx_access_token` WHERE `digest`='" + text::sha256Hex(token) + "'";
  std::vector<MysqlConnection::Row> rows;
  if (!conn.runRetrying("SELECT `openid`,`expires`>=NOW()" + where, &rows, nullptr, true) ||
      rows.empty()) {
    return false;
  }
  // Good once: the delete that takes the row away is what spends it, so two
  // instances given the same token cannot both accept it.
  unsigned long long taken = 0;
  if (!conn.runRetrying("DELETE" + where, nullptr, &taken) || taken != 1) return false;
  return rows[0][0] == openid && rows[0][1] == std::string("1");
}

std::string stationDbUser(const std::string& account) { return kStationDbUserPrefix + account; }

std::string stationDbPassword(const CloudConfig& config, const std::string& account) {
  const std::string& key =
      config.stationDbSecret.empty() ? config.relayDbPassword : config.stationDbSecret;
  const std::string message = "station relay user:" + account;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &size);
  return text::toHex(std::string(reinterpret_cast<const char*>(out), size));
}

std::optional<CloudContext::KnownStation> CloudContext::knownStation(
    const std::string& digest, std::chrono::steady_clock::time_point notBefore) {
  std::lock_guard lock(tokenMutex_);
  auto it = knownStations_.find(digest);
  if (it == knownStations_.end() || it->second.checked < notBefore) return std::nullopt;
  return it->second;
}

void CloudContext::rememberStation(const std::string& digest, const std::string& uid,
                                   const std::string& account,
                                   std::chrono::steady_clock::time_point checked) {
  std::lock_guard lock(tokenMutex_);
  // Entries a minute old are of no use any more: they are checked again.
  if (knownStations_.size() > 1024) {
    for (auto it = knownStations_.begin(); it != knownStations_.end();) {
      it = checked - it->second.checked > std::chrono::minutes(1) ? knownStations_.erase(it)
                                                                  : std::next(it);
    }
  }
  knownStations_[digest] = {uid, account, checked};
}

void CloudContext::forgetStationToken(const std::string& digest) {
  std::lock_guard lock(tokenMutex_);
  knownStations_.erase(digest);
}

void CloudContext::forgetStation(const std::string& account) {
  std::lock_guard lock(tokenMutex_);
  for (auto it = knownStations_.begin(); it != knownStations_.end();) {
    it = text::toLowerAscii(it->second.account) == text::toLowerAscii(account)
             ? knownStations_.erase(it)
             : std::next(it);
  }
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
  auto flag = [&](const char* key, bool& member) {
    auto it = keys.find(key);
    if (it == keys.end()) return;
    if (it->second == "0" || it->second == "1") {
      member = it->second == "1";
    } else if (bad.empty()) {
      bad = std::string(key) + "=" + it->second + " is neither 0 nor 1";
    }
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
  flag("relay_legacy", relayLegacy);
  number("station_token_hours", stationTokenHours);
  text("station_db_secret", stationDbSecret);
  number("pool_max_idle", poolMaxIdle);
  number("pool_idle_seconds", poolIdleSeconds);
  text("admin_token", adminToken);
  text("db_health_user", dbHealthUser);
  text("db_health_password_file", dbHealthPasswordFile);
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
  if (bad.empty() && stationTokenHours < 1) bad = "station_token_hours must be 1 or more";
  // The views of the shared tables take a user named like a station's for
  // that station: the shared relay user must not look like one.
  for (const auto& [key, user] :
       {std::pair{"relay_db_user", &relayDbUser}, std::pair{"db_admin_user", &dbAdminUser}}) {
    if (bad.empty() && user->rfind(kStationDbUserPrefix, 0) == 0) {
      bad = std::string(key) + " may not start with " + kStationDbUserPrefix;
    }
  }
  if (!bad.empty()) return failed("in [cloud] of " + file + ": " + bad);
  if (!dbHealthPasswordFile.empty()) {
    auto pw = files::readWhole(dbHealthPasswordFile);
    if (!pw) return failed("cannot read the health check's password file " + dbHealthPasswordFile);
    dbHealthPassword = ::text::trim(*pw);
  }
  if (!dbAdminPasswordFile.empty()) {
    auto pw = files::readWhole(dbAdminPasswordFile);
    if (!pw) return failed("cannot read the administrator's password file " + dbAdminPasswordFile);
    dbAdminPassword = ::text::trim(*pw);
  }
  return true;
}
