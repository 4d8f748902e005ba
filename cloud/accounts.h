// Station accounts of the account service and the schema of the cloud
// databases, for the admin command line and the tests.
#pragma once

#include <optional>
#include <string>

class CloudContext;
struct CloudConfig;
class MysqlConnection;

struct AccountSpec {
  std::string user;  // letters, digits and "_", at least one letter
  std::string password;
  std::string name;  // display name
  std::string pic = "/uploads/avatar/default.png";
  std::string fen = "0";
  std::string diary;
  std::string workhours = "|800|1700|||||||";
  std::string openid;  // WeChat open id linked to the account, may be empty
};

// Creates the shared databases and tables (idempotent): the tables in
// "hrdb_base" and "wz_base", and in "hrdb" and "wz" the views in front of
// them that show a station's own database user its own rows only. A
// database made before the views has its tables moved behind them, every row
// kept. Sets the rights of the shared relay user (legacy relay) and of every
// station's own relay user.
bool initSchema(CloudContext& ctx, std::string* error = nullptr);
// The station's own relay user (stationDbUser), made when missing, with its
// password and rights set afresh: its order database fully, its rows of the
// shared tables through their views, of its account row the columns the
// program uses, of the shop applications its own without the password.
bool ensureStationDbUser(MysqlConnection& admin, const CloudConfig& config,
                         const std::string& account, std::string* error = nullptr);
// Adds a station account: its row in wz.eruyi_user, its database "lx_" +
// user with the order table user + "_milk", and the database user "lx_" +
// user (the station password) for the direct bulk-insert connection.
bool addAccount(CloudContext& ctx, const AccountSpec& spec, std::string* error = nullptr);
bool accountExists(CloudContext& ctx, const std::string& user);
// Changes a station's password: the sign-in password of the account and
// the password of its database user "lx_" + user, which the program's direct
// bulk-insert connection signs in with (the station password). The two are
// changed one after the other; when the second fails the error says so, and
// running the change again with the same password makes them agree.
bool setAccountPassword(CloudContext& ctx, const std::string& user, const std::string& password,
                        std::string* error = nullptr);
// A shop application as the operator sees it, password included.
struct ShopApplicationRecord {
  std::string login, shopName, tel, level;
  bool approved = false;
  std::string password;
};
// The latest application of the login; nothing (and why) when there is none.
std::optional<ShopApplicationRecord> shopApplication(CloudContext& ctx, const std::string& login,
                                                     std::string* error = nullptr);

// Letters, digits and "_" with at least one letter, up to 40 characters,
// not containing "where" and not "lxdz" in any letter case: the staff site
// keeps every station's pictures in a folder named by the account, and
// "lxdz" is the folder of the shared product pictures.
bool isValidAccountName(const std::string& user);

// Salted PBKDF2-HMAC-SHA256 in the form "pbkdf2_sha256$iterations$salt$hash";
// empty when the system's random source gives no salt.
std::string hashPassword(const std::string& password, int iterations);
bool verifyPassword(const std::string& password, const std::string& stored);
