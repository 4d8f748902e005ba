// The mall's members, in the database "mall": customers and delivery staff,
// registered by mobile number, each belonging to a station's shop.
#pragma once

#include <string>
#include <vector>

class CloudContext;
class MysqlConnection;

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

class MemberStore {
 public:
  explicit MemberStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the members' table; safe to run again.
  static bool createTables(MysqlConnection& admin, std::string* error);

  // Registers the member unless the mobile number is taken (then nothing
  // changes). Returns the member's id, 0 on failure; *created tells which.
  long registerMember(const MallMember& member, bool* created = nullptr);
  // The mall id of the shop's member with this mobile number, 0 when the
  // shop has none (a member of another shop is none of its business).
  long memberId(const std::string& mobile, int shopId);
  // The delivery staff members of a shop, in order of registration.
  std::vector<MallMember> shopStaff(int shopId);

 private:
  CloudContext& ctx_;
};
