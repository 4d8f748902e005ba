// The station's order table, "<account>_milk" in the station's own database
// "lx_" + account: single rows through the data relay, many rows at once over
// a direct connection to the database server.
//
// Every value between apostrophes goes through sqlQuote (the relay) or the
// client library's escaping for the connection's character set (the direct
// connection); ids and quantities are digits before any statement is built.
// Rows of the order table belong to the station by their database, so a
// change by id also names the staff member and day the row was read for: a
// stale or typed id never changes another day's or another member's row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/day_time.h"
#include "orders/order_row.h"

class AppContext;
class MysqlConnection;

// The outcome of a read of order rows.
struct OrderRead {
  bool ok = false;
  std::string error;  // why the read failed
  std::vector<StoredOrder> rows;
  int malformed = 0;  // reply rows without seven columns: the read failed
};

// The outcome of a bulk insert.
struct BulkInsert {
  bool ok = false;
  std::string error;   // for the user: why nothing was written
  long long rows = 0;  // rows written (all of them or none)
};

class OrderTable {
 public:
  explicit OrderTable(AppContext& app);

  // "lx_" + account and account + "_milk".
  std::string database() const;
  std::string table() const;

  // Every row of a day; one staff member's rows of a day.
  OrderRead readDay(DayStamp day);
  OrderRead readStaffDay(const std::string& staff, DayStamp day);
  // A read of any condition (the caller builds it with sqlQuote), the
  // reply as the relay sent it.
  struct Reply {
    bool ok = false;
    std::string text, error;
  };
  Reply query(const std::string& fields, const std::string& condition);

  // One row through the relay; the row must pass orderRowProblem.
  bool insert(const OrderRow& row);
  // The quantity of row `id`, which was read for `staff` on `day`.
  bool updateNumber(const std::string& id, const std::string& staff, DayStamp day,
                    long long number);
  // Deletes row `id`, which was read for `staff` on `day`.
  bool remove(const std::string& id, const std::string& staff, DayStamp day);

  // The rows over the direct connection: the deployment's database host and
  // port, user "lx_" + account with the station password, character set GBK
  // (set as the client library's option, so its escaping knows it). Every row
  // is checked first, and a name or unit that the server's GBK cannot hold
  // (the server itself decodes each one before any row is written) is
  // refused with the value and its characters named, so nothing is stored
  // as "?" and no statement fails on it; any refusal writes nothing. Large lists go in
  // several statements inside one transaction, so a failure leaves nothing
  // half-written. An empty list is true with nothing done. While the
  // statements run, the context's database wait hook keeps the windows
  // painted; with `countRows` the shared progress counter follows the rows
  // written as a step of its own (a caller that counts its own parts, such
  // as the load test's days, passes false).
  BulkInsert bulkInsert(const std::vector<OrderRow>& rows, bool countRows = true);

  // The most bytes of one INSERT statement of the bulk insert (the server's
  // packet limit is far above it).
  static constexpr std::size_t kStatementBytes = 1 << 20;

 private:
  AppContext& app_;
};

// The GBK bytes of a text, or nothing when GBK cannot hold one of its
// characters.
std::optional<std::string> exactGbk(std::string_view utf8);
