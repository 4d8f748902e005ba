// Shared state of station-cloud: its settings and database access. Nothing
// a request needs lives only in this process's memory (several instances
// serve one database): what is kept here is a pool of connections and a
// cache of station tokens checked in the last few seconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "data/deployment.h"
#include "data/mysql_connection.h"

// Settings of station-cloud. The service addresses, keys and secrets are the
// program's own deployment settings (the same file); the rest is the
// "[cloud]" section of that file.
struct CloudConfig {
  std::string path;  // the deployment file
  Deployment deployment;
  std::string bindAddress = "127.0.0.1";
  int port = 18980;
  std::string dbHost = "127.0.0.1";
  int dbPort = 3306;  // the server's port; deployment.dbPort is what stations use
  std::string dbAdminUser = "cloudadmin";
  std::string dbAdminPasswordFile;  // the administrator's password lives in its own 0600 file
  std::string dbAdminPassword;
  std::string relayDbUser = "relay";
  std::string relayDbPassword;
  // Off (the default), the relay runs a command only for a signed-in
  // station: the request names its station token, and the command runs as
  // that station's own database user, which reaches its own rows only. On,
  // a request without a token runs as the shared relay user above, which
  // reaches every station's rows: for installations whose program cannot
  // send the token yet.
  bool relayLegacy = false;
  // How long a station token lasts after its last use.
  int stationTokenHours = 24;
  // The key the stations' relay database users' passwords are derived from
  // (HMAC-SHA256 over the account name); empty = relay_db_password.
  std::string stationDbSecret;
  // Idle relay connections kept in all, and how long one may stay idle.
  int poolMaxIdle = 64;
  int poolIdleSeconds = 60;
  std::string adminToken;  // guards the /admin/ actions
  // Who "station-cloud db-health" signs in as (a user with no rights: the
  // status it reads needs none); its password in a 0600 file.
  std::string dbHealthUser = "healthcheck";
  std::string dbHealthPasswordFile;
  std::string dbHealthPassword;
  std::string iniVersion = "2.1.1";
  std::string iniText = "修复已知问题，提升稳定性";
  std::string iniUrl;   // download address of the update package
  int tlsPort = 0;      // HTTPS listener of the download service; 0 = none
  std::string tlsCert;  // its certificate and key, PEM files
  std::string tlsKey;
  std::string downloadDir;  // the folder "/download/" serves (update packages)
  // The vendor's Ed25519 private key (PEM file, 0600) that signs the
  // packages; empty = no signatures are served.
  std::string updateSigningKey;
  std::string notice = "今日配送请注意天气变化，按时送达。";
  int pbkdf2Iterations = 20000;
  int wxPollSeconds = 20;    // longest wait of the WeChat QR status long poll
  int qrPort = 0;            // own listener of the QR-image service "/ewm/"; 0 = none
  std::string staffSiteDir;  // files of the staff site: "uploads/lxdz/<id>.jpg"
  // Own listener of the staff site; 0 = its pages are served on the main
  // listener, without the picture upload (whose path the mall's shares).
  int staffSitePort = 0;
  std::string mallDir;       // files of the mall: "public/uploads/images/shop<N>/"
  int mallSessionDays = 30;  // how long a mall seller's sign-in lasts
  // What the IP-location pages and service say about any address.
  std::string ipCountry = "中国";
  std::string ipRegion = "江苏省";
  std::string ipCity = "无锡市";
  std::string ipIsp = "电信";

  // Reads the deployment file (and the password file it names). A setting
  // that is not what it should be (a port that is no port number, a count
  // that is no whole number) is an error, said in *error.
  bool load(const std::string& file, std::string* error = nullptr);
};

// A TCP port number, 1 to 65535, written in decimal digits only.
std::optional<int> parsePort(const std::string& value);

class CloudContext {
 public:
  explicit CloudContext(CloudConfig config);
  ~CloudContext();

  const CloudConfig& config() const { return config_; }

  // Who a database connection signs in as: the shared relay user (rows of
  // every station's data, for the legacy relay only), a station's own relay
  // user (its rows only) or the administrator (schema, accounts, the mall).
  enum class DbUser { Relay, Station, Admin };

  // A pooled connection, borrowed until the lease ends; it then goes back
  // to the pool unless it was closed (the server went away). A connection
  // given back is reset by the pool's own thread before it is lent again,
  // so no session state of its earlier use reaches the next, and the request
  // that used it does not wait for the reset. One the server has closed
  // since is seen at the next lease (without a round trip) and replaced by a
  // new connection.
  class Lease {
   public:
    Lease(CloudContext* owner, DbUser who, std::string station, std::string db,
          std::unique_ptr<MysqlConnection> conn);
    Lease(Lease&&) = default;
    ~Lease();
    MysqlConnection* operator->() { return conn_.get(); }
    MysqlConnection& operator*() { return *conn_; }
    explicit operator bool() const { return conn_ && conn_->isOpen(); }

    // Runs one statement in autocommit mode (never inside a transaction the
    // caller opened: a retry would repeat only its last statement) with the
    // write retry rules of dbFailure(): a statement the server says it did
    // not apply is run again on a fresh connection, a few times; one whose
    // reply was lost is run again only when `idempotent` (a read), else
    // outcomeUnknown() tells the caller it may or may not have happened.
    bool runRetrying(std::string_view sql, std::vector<MysqlConnection::Row>* rows = nullptr,
                     unsigned long long* affected = nullptr, bool idempotent = false);
    // The last runRetrying failed after the statement was sent, with no
    // answer: it may have been applied.
    bool outcomeUnknown() const { return unknown_; }

   private:
    CloudContext* owner_;
    DbUser who_;
    std::string station_;
    std::string db_;
    std::unique_ptr<MysqlConnection> conn_;
    bool unknown_ = false;
  };
  Lease connection(DbUser who, const std::string& db);
  Lease relayConnection(const std::string& db) { return connection(DbUser::Relay, db); }
  // A connection as the station's own relay user (see stationDbUser).
  Lease stationConnection(const std::string& account, const std::string& db);
  // Idle pooled connections (all kinds), once those given back are reset.
  std::size_t idleConnections();
  // A connection of its own as the administrator, for one-off work (schema,
  // accounts, sign-in).
  std::unique_ptr<MysqlConnection> adminConnection(const std::string& db = {});

  // Access tokens handed out by the mall's login check after a confirmed
  // scan. A WeChat sign-in must bring one, issued for the same open id in the
  // last few minutes, and each is good once: an open id alone signs nobody in.
  // They are kept (by digest) in the database, so any instance of the
  // service redeems what another issued. False when it could not be stored.
  bool issueWxToken(const std::string& token, const std::string& openid);
  bool redeemWxToken(const std::string& token, const std::string& openid);

  // Station tokens checked lately (by digest), so the relay need not look
  // every command's token up (station_tokens.h).
  struct KnownStation {
    std::string uid, account;
    std::chrono::steady_clock::time_point checked;
  };
  std::optional<KnownStation> knownStation(const std::string& digest,
                                           std::chrono::steady_clock::time_point notBefore);
  void rememberStation(const std::string& digest, const std::string& uid,
                       const std::string& account, std::chrono::steady_clock::time_point checked);
  void forgetStationToken(const std::string& digest);
  void forgetStation(const std::string& account);

 private:
  friend class Lease;
  // Who, for which station (empty but for DbUser::Station), which database.
  using PoolKey = std::tuple<DbUser, std::string, std::string>;
  struct Idle {
    std::unique_ptr<MysqlConnection> conn;
    std::chrono::steady_clock::time_point since;
  };
  Lease lease(const PoolKey& key);
  void giveBack(const PoolKey& key, std::unique_ptr<MysqlConnection> conn);
  // The pool's thread: resets the connections given back and keeps them idle.
  void resetGivenBack();
  // Keeps a reset connection idle, within the limits; hands back the one to
  // close, if any (caller holds the lock).
  std::unique_ptr<MysqlConnection> keepIdle(const PoolKey& key,
                                            std::unique_ptr<MysqlConnection> conn);
  // Takes out of the pool what has been idle too long (caller holds the lock).
  void sweepIdle(std::chrono::steady_clock::time_point now,
                 std::vector<std::unique_ptr<MysqlConnection>>& closing);
  std::unique_ptr<MysqlConnection> connectAs(const std::string& user, const std::string& password,
                                             const std::string& db) const;

  CloudConfig config_;
  std::mutex poolMutex_;
  std::mutex tokenMutex_;
  std::map<std::string, KnownStation> knownStations_;
  std::map<PoolKey, std::vector<Idle>> pool_;
  std::size_t idleCount_ = 0;
  // Given back, waiting for their reset; and per key how many are on their
  // way back (waiting or being reset), which a lease waits for rather than
  // opening a new connection.
  struct GivenBack {
    PoolKey key;
    std::unique_ptr<MysqlConnection> conn;
  };
  std::deque<GivenBack> toReset_;
  std::map<PoolKey, int> onTheWay_;
  std::condition_variable resetWork_, poolChanged_;
  std::thread resetter_;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point lastSweep_{};
};

// What a failed statement's error number says about it, for the retry
// rules. NotApplied: the server refused it as a whole before it took effect
// and says so (1213: a deadlock, or a Galera certification conflict, rolled
// it back; 1047: a Galera node outside the primary component runs nothing),
// so running it again cannot apply it twice. Unknown: the client lost the
// connection after sending it (2006, 2013 and the other client errors): it
// may have been applied. Refused: any other server error (a duplicate key, a
// syntax error): not applied, and running it again gives the same answer.
enum class DbFailure { NotApplied, Unknown, Refused };
DbFailure dbFailure(unsigned int errorNumber);
// A failed connect sent no statement: every failure but a refused sign-in
// (1045, 1044: bad password, no rights) may be tried again.
bool connectMayBeRetried(unsigned int errorNumber);

// The database user a station's relay commands run as: "rl_" + account. Its
// password is derived from the cloud's secret, so every instance of the
// service can sign in as it and nothing needs storing; the station's own
// password (which the cloud keeps only hashed) is not needed.
std::string stationDbUser(const std::string& account);
std::string stationDbPassword(const CloudConfig& config, const std::string& account);
// The database user names that stand for a station: the views of the shared
// tables show such a user its own rows only.
inline constexpr const char* kStationDbUserPrefix = "rl_";

// A database name the relay may touch: "hrdb", "wz" or "lx_" + letters,
// digits and "_".
bool isStationDatabaseName(const std::string& db);
