// The mall's sellers and their sign-in sessions, in the database "mall".
// A seller is one shop, signing in with the station account's name and
// password; a session is the pair of cookies a sign-in hands out.
#pragma once

#include <optional>
#include <string>

class CloudContext;
class MysqlConnection;

// The two cookies of a seller's session: "PHPSESSID" names it and
// "seller_auth" proves it. Only digests of both are stored.
struct SellerSession {
  std::string sid;
  std::string auth;
};

class SellerStore {
 public:
  explicit SellerStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the tables of sellers and sessions; safe to run again.
  static bool createTables(MysqlConnection& admin, std::string* error);

  // Creates the seller, or gives an existing seller of that name the new
  // password (its shop stays). shopId 0 takes the next free shop number.
  // Returns the shop id, 0 on failure (for example a shop id in use).
  int putSeller(const std::string& username, const std::string& password, int shopId = 0,
                std::string* error = nullptr);
  // The shop id of a seller, 0 when there is none (or on failure).
  int shopOf(const std::string& username);
  // The seller's shop id when the password is right, else 0.
  int checkSeller(const std::string& username, const std::string& password);

  // A new session for the shop, lasting [cloud] mall_session_days; nothing
  // on failure (also when no random session id can be had).
  std::optional<SellerSession> openSession(int shopId);
  // The shop id of a live session, else 0.
  int sessionShop(const std::string& sid, const std::string& auth);
  // The seller name (the station account) of a shop; empty when there is
  // none or on failure.
  std::string shopSeller(int shopId);
  // Ends every session of the seller; the number ended, -1 on failure.
  long expireSessions(const std::string& username);

  // Opens the shop applied for by the station account: the seller gets the
  // application's login and password and a shop id, then the application is
  // marked approved ("start" = "1"). Returns the shop id; 0 when there is no
  // application for the login or on failure.
  int approveShop(const std::string& login, std::string* error = nullptr);

 private:
  CloudContext& ctx_;
};
