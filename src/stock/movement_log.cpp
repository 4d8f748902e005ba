/*
 * Writes single ledger and stock movements to the cloud log tables through the relay and reads
 * them back for a date range. Values are built into SQL text directly: ids are checked to be all
 * digits, texts go through sqlQuote, and times are formatted by sqlTime from the workstation
 * clock. Reads return nothing on a relay failure and parse each row into fixed fields, with
 * num::readWhole for amounts. totalsPerStaff then folds ledger rows into per-staff sums without
 * another read.
 */
#include "stock/movement_log.h"

#include <algorithm>
#include <cstdio>

#include "data/clock.h"
#include "data/numbers.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"

namespace movement_log {
namespace {

std::string day(const LocalDateTime& t) { return sqlTime(t.date()); }

// "`logged`>='<from> 00:00:00' and `logged`<'<day after to> 00:00:00'".
std::string period(const LocalDateTime& from, const LocalDateTime& to) {
  // The upper bound is exclusive at midnight after `to`, so the whole last day is included; from 1
  // June to 3 June selects logged >= 1 June 00:00:00 and < 4 June 00:00:00.
  return "`logged`>=" + sqlQuote(day(from)) + " and `logged`<" + sqlQuote(day(to.addDays(1)));
}

// The rows of a log read, every field in its place (empty ones too).
std::optional<std::vector<std::vector<std::string>>> readLog(AppContext& app, const char* table,
                                                             const char* fields, std::size_t count,
                                                             const std::string& condition) {
  const RelayRead read = app.relay().query("hrdb", table, fields, condition);
  if (!read.ok) return std::nullopt;
  // count gives rows() the number of fields per row, and callers index r[0] to r[count-1]
  // directly.
  return RelayClient::rows(read.text, count);
}

}  // namespace

std::string sqlTime(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string operatorName(AppContext& app) {
  const std::string& name = app.session().staff.name;
  return name.empty() ? "超级管理员" : name;
}

bool logLedgerMove(AppContext& app, const std::string& staffId, const std::string& name, Movement m,
                   long long n) {
  const std::string& uid = app.session().uid;
  // The uid goes into the statement unquoted, so both it and the staff id must be all digits;
  // otherwise nothing is sent and false is returned.
  if (!isDigits(uid) || !isDigits(staffId)) return false;
  return app.relay().insert(
      "hrdb", "recovery_log",
      "`shop_id`, `staff_id`, `staff_name`, `movement`, `amount`, `operator`, `logged`",
      uid + ", " + sqlQuote(staffId) + ", " + sqlQuote(name) + ", " +
          sqlQuote(BottleLedger::dayKey(m)) + ", " + std::to_string(n) + ", " +
          sqlQuote(operatorName(app)) + ", " + sqlQuote(sqlTime(app.clock().now())));
}

bool logStockSave(AppContext& app, const std::string& productId, const std::string& name,
                  long long received, long long issued) {
  // The product id is inserted unquoted, hence the digit check; the stock log is keyed by the
  // session user in `milkname` rather than by uid.
  if (!isDigits(productId)) return false;
  return app.relay().insert(
      "hrdb", "stock_log",
      "`milkname`, `product_id`, `product_name`, `received`, `issued`, `operator`, `logged`",
      sqlQuote(app.session().user) + ", " + productId + ", " + sqlQuote(name) + ", " +
          std::to_string(received) + ", " + std::to_string(issued) + ", " +
          sqlQuote(operatorName(app)) + ", " + sqlQuote(sqlTime(app.clock().now())));
}

std::optional<std::vector<LedgerMove>> ledgerMoves(AppContext& app, const LocalDateTime& from,
                                                   const LocalDateTime& to) {
  const std::string& uid = app.session().uid;
  if (!isDigits(uid)) return std::nullopt;
  auto rows = readLog(
      app, "recovery_log", "`logged`, `staff_id`, `staff_name`, `movement`, `amount`, `operator`",
      6, "`shop_id`=" + uid + " and " + period(from, to) + " order by `logged`, `log_id`");
  if (!rows) return std::nullopt;
  std::vector<LedgerMove> moves;
  for (const auto& r : *rows) {
    moves.push_back({r[0], r[1], r[2], r[3], num::readWhole(r[4]), r[5]});
  }
  return moves;
}

std::optional<std::vector<StockMove>> stockMoves(AppContext& app, const LocalDateTime& from,
                                                 const LocalDateTime& to) {
  auto rows = readLog(app, "stock_log",
                      "`logged`, `product_id`, `product_name`, `received`, `issued`, `operator`", 6,
                      "`milkname`=" + sqlQuote(app.session().user) + " and " + period(from, to) +
                          " order by `logged`, `log_id`");
  if (!rows) return std::nullopt;
  std::vector<StockMove> moves;
  for (const auto& r : *rows) {
    moves.push_back({r[0], r[1], r[2], num::readWhole(r[3]), num::readWhole(r[4]), r[5]});
  }
  return moves;
}

std::vector<StaffPeriod> totalsPerStaff(const std::vector<LedgerMove>& moves) {
  std::vector<StaffPeriod> out;
  for (const LedgerMove& m : moves) {
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const StaffPeriod& p) { return p.staffId == m.staffId; });
    // The name kept is that of the staff member's first movement in the list.
    if (it == out.end()) it = out.insert(out.end(), StaffPeriod{m.staffId, m.name});
    // A movement key outside the four still creates the staff entry, with its totals left at zero.
    if (m.movement == "lp") it->bottlesTaken += m.amount;
    if (m.movement == "hp") it->bottlesReturned += m.amount;
    if (m.movement == "lx") it->cratesTaken += m.amount;
    if (m.movement == "hx") it->cratesReturned += m.amount;
  }
  return out;
}

}  // namespace movement_log
