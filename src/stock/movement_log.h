// The logs behind the ledger and the stock: every bottle or crate movement
// and every stock save is also written as a row of its own in the cloud
// (`recovery_log`, `stock_log` of "hrdb"), with who made it and when by the
// workstation's clock, so a period can be reported on later: the owed counts
// and totals say how much, the logs say who moved what when.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stock/bottle_ledger.h"

class AppContext;
struct LocalDateTime;

namespace movement_log {

// "2024-06-01 09:30:05": how a time is stored in the logs.
std::string sqlTime(const LocalDateTime& t);
// Who is signed in: the staff member's name, or "超级管理员" for the account
// holder.
std::string operatorName(AppContext& app);

// Writes one ledger movement of n for a staff member; false when it was not
// stored.
bool logLedgerMove(AppContext& app, const std::string& staffId, const std::string& name, Movement m,
                   long long n);
// Writes one saved stock entry of a product; false when it was not stored.
bool logStockSave(AppContext& app, const std::string& productId, const std::string& name,
                  long long received, long long issued);

struct LedgerMove {
  std::string time;  // as sqlTime writes it
  std::string staffId, name;
  std::string movement;  // the day key: "lp", "hp", "lx" or "hx"
  long long amount = 0;
  std::string operatorName;
};

struct StockMove {
  std::string time;
  std::string productId, name;
  long long received = 0, issued = 0;
  std::string operatorName;
};

// The station's movements from the start of day `from` to the end of day
// `to` (local dates), oldest first; nothing when the read failed.
std::optional<std::vector<LedgerMove>> ledgerMoves(AppContext& app, const LocalDateTime& from,
                                                   const LocalDateTime& to);
std::optional<std::vector<StockMove>> stockMoves(AppContext& app, const LocalDateTime& from,
                                                 const LocalDateTime& to);

// What each staff member took and returned over a list of movements, in the
// order they first appear.
struct StaffPeriod {
  std::string staffId, name;
  long long bottlesTaken = 0, bottlesReturned = 0, cratesTaken = 0, cratesReturned = 0;
};
std::vector<StaffPeriod> totalsPerStaff(const std::vector<LedgerMove>& moves);

}  // namespace movement_log
