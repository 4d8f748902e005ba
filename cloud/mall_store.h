// The mall service's own data, in the database "mall": the sellers (one per
// shop, signing in with the station account's name and password), their
// sign-in sessions, and the mall's members (customers and delivery staff,
// registered by mobile number).
//
// Still to come with the order and goods endpoints: tables for the shop's
// goods (number, name, price, state, deposit, place, six picture
// references), orders (id, order number, customer name, telephone, area,
// address, delivery staff member's mall id, status, stop requests and stop
// dates) and their lines (goods number, quantity, deposit, first and last
// delivery date, buyer id), all keyed by the shop id.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CloudContext;
class MysqlConnection;

// Creates the database "mall" and its tables; safe to run again. Called by
// initSchema with the administrator's connection.
bool initMallSchema(MysqlConnection& admin, std::string* error = nullptr);

struct MallMember {
  long id = 0;           // the member's mall id
  std::string username;  // mobile number
  std::string nickname;
  std::string salt;  // as the registration sent them
  std::string password;
  int milkstation = 0;     // shop id of the station the member belongs to
  bool milkstaff = false;  // a delivery staff member of that station
  int staff = 0;
  std::string regType = "mobile";
  long long regdate = 0;  // seconds, as sent
  long long lastdate = 0;
};

// The two cookies of a seller's session: "PHPSESSID" names it and
// "seller_auth" proves it. Only digests of both are stored.
struct SellerSession {
  std::string sid;
  std::string auth;
};

class MallStore {
 public:
  explicit MallStore(CloudContext& ctx);
  ~MallStore();
  MallStore(const MallStore&) = delete;
  MallStore& operator=(const MallStore&) = delete;

  // Creates the seller, or gives an existing seller of that name the new
  // password (its shop stays). shopId 0 takes the next free shop number.
  // Returns the shop id, 0 on failure (for example a shop id in use).
  int putSeller(const std::string& username, const std::string& password, int shopId = 0,
                std::string* error = nullptr);
  // The seller's shop id when the password is right, else 0.
  int checkSeller(const std::string& username, const std::string& password);

  // A new session for the shop, lasting [cloud] mall_session_days.
  std::optional<SellerSession> openSession(int shopId);
  // The shop id of a live session, else 0.
  int sessionShop(const std::string& sid, const std::string& auth);
  // Ends every session of the seller; the number ended, -1 on failure.
  long expireSessions(const std::string& username);

  // Opens the shop applied for by the station account: the seller gets the
  // application's login and password and a shop id, then the application is
  // marked approved ("start" = "1"). Returns the shop id; 0 when there is no
  // application for the login or on failure.
  int approveShop(const std::string& login, std::string* error = nullptr);

  // Registers the member unless the mobile number is taken (then nothing
  // changes). Returns the member's id, 0 on failure; *created tells which.
  long registerMember(const MallMember& member, bool* created = nullptr);
  // The mall id of the member with this mobile number, 0 when there is none.
  long memberId(const std::string& mobile);
  // The delivery staff members of a shop, in order of registration.
  std::vector<MallMember> shopStaff(int shopId);

 private:
  class Conn;
  std::unique_ptr<MysqlConnection> take();
  void giveBack(std::unique_ptr<MysqlConnection> conn);

  CloudContext& ctx_;
  struct Pool;
  std::unique_ptr<Pool> pool_;
};
