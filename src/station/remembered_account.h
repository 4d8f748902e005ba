// The station account remembered on this machine, so that staff members and
// the WeChat QR code can sign in without typing it. Stored after a
// successful account sign-in in a file of the station folder readable only
// by its owner ("remembered-account", mode 0600) — never in config.ini,
// never logged.
#pragma once

#include <optional>
#include <string>

struct StationAccount {
  std::string user;
  std::string password;
};

class RememberedAccount {
 public:
  explicit RememberedAccount(std::string stationFolder);

  // Both name and password, or nothing (absent, unreadable or incomplete).
  std::optional<StationAccount> load() const;
  bool save(const StationAccount& account) const;
  std::string path() const;

 private:
  std::string folder_;
};
