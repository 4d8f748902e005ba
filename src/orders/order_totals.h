// "订单查询" of the ordinary-orders page: the orders of one day or of a
// range of days, of every delivery staff member or of one, added up into one
// line per product, the quantities the station prepares and hands out.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/clock.h"

class AppContext;

// The page's choices.
struct TotalsFilter {
  bool staffTicked = false;  // "员工编号："
  std::string staff;         // the staff box "编辑框1"
  bool endTicked = false;    // "结束日期："
  LocalDateTime start;       // "日期框起始_订单"; always applies
  LocalDateTime end;         // "日期框结束_订单"; only when endTicked
};

// The condition a filter asks for.
struct TotalsCondition {
  enum Kind {
    Query,    // `text` is the relay condition
    NoQuery,  // staff ticked with an empty staff box: no request, no lines
    Refused,  // `text` says why (a staff id that is not digits, an end before the start)
  } kind = NoQuery;
  std::string text;
};
// With staff S and days D1, D2 (every value quoted: the date column is text
// and its index serves only a comparison with text):
//   staff ticked, S given, end ticked:  `staff`=S and `date`>=D1 and `date`<=D2
//   staff ticked, S given:              `staff`=S and `date`=D1
//   end ticked:                         `date`>=D1 and `date`<=D2
//   neither:                            `date`=D1
//   staff ticked, S empty:              no query
TotalsCondition totalsCondition(const TotalsFilter& filter);

// The columns the totals read, in this order.
inline constexpr const char* kTotalsFields =
    "`staff`, `date`, `product`, `milkname`, `company`, `number`";

struct TotalLine {
  std::string product, milkname, company;
  long long total = 0;
};

struct OrderTotals {
  // One line per product, in the order each product first occurs in the
  // reply; name and unit are those of that first row.
  std::vector<TotalLine> lines;
  long long rows = 0;         // reply rows added up
  long long stoppedRows = 0;  // rows left out: their staff member is stopped that day
  int stoppedStaffDays = 0;   // distinct staff member and day of those rows
  int malformed = 0;          // reply rows without six columns
  // The first row whose quantity is not one an order may hold (0 to
  // kMaxQuantity), as "staff, day, product, quantity"; such a reply is not
  // added up (the lines are empty) and `outOfRange` counts those rows. A
  // sum that would not fit in long long is refused the same way.
  int outOfRange = 0;
  std::string firstOutOfRange;
  bool overflow = false;
  // Whether the reply could be added up.
  bool ok() const { return outOfRange == 0 && !overflow; }
  // What is said when it could not.
  std::string refusal() const;
};

// Adds up a reply of kTotalsFields rows (rows at "<br>", columns at "*&*",
// empty columns kept). A quantity is read as a whole number (a text that is
// not a number reads as 0) and must be one an order may hold. A row whose staff member and day form
// a key of `stopped` (StopDays::key) is left out and counted.
OrderTotals sumOrders(std::string_view reply,
                      const std::unordered_set<std::string>* stopped = nullptr);

// sumOrders for each staff member of the reply apart, by the staff column
// as it stands in the reply.
std::map<std::string, OrderTotals> sumOrdersByStaff(
    std::string_view reply, const std::unordered_set<std::string>* stopped = nullptr);

// The end date that ticking "结束日期：" puts in its box: the start date plus
// one month, less that date's day of the month: the last day of the start
// date's month.
LocalDateTime endOfMonth(const LocalDateTime& start);

// QueryOrderTotals: refuses when the staff or product cache is empty, builds
// the condition, reads the rows through the relay and adds them up, leaving
// out the staff members stopped on their day.
struct TotalsResult {
  enum Kind {
    Done,
    NoQuery,  // nothing asked (staff ticked, no staff id): no lines
    Refused,  // `message` says why; nothing was read
    Failed,   // the read failed, or its rows could not be added up; `message` says so
  } kind = Failed;
  std::string message;
  OrderTotals totals;
};
// Progress (percent, caption) as the query goes: 20, 80, 90.
using TotalsProgress = std::function<void(int percent, const std::string& caption)>;
TotalsResult queryOrderTotals(AppContext& app, const TotalsFilter& filter,
                              const TotalsProgress& progress = {});
