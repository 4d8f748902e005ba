// The reports of the milk orders: the headings of the ordinary-order grid
// and the statistics grid, and the handout sheets.
//
// A heading is taken when a query fills its grid, from the choices that
// query ran with, so a report never shows figures under dates or a staff
// member that were typed afterwards. The staff member in a title is the one
// whose id is in the box (from the staff cache), never whoever was picked
// last; the workbook carries the same title as the printed report.
//
// The handout sheets of a day: one report per delivery staff member who has
// something to deliver, with the ordinary orders added up per product, the
// mall orders per customer, what the person owes in bottles and crates when
// the ledger has a row for them, and blanks to sign.
#pragma once

#include <string>
#include <vector>

#include "data/clock.h"
#include "station/report.h"

class AppContext;

namespace orderreports {

// The name of the staff member with this 工号 in the staff cache, or the id
// itself when no row has it.
std::string staffNameById(AppContext& app, const std::string& id);
// The same by the mall staff id.
std::string staffNameByMallId(AppContext& app, const std::string& mallId);

// The ordinary-order grid: company + "普通订单(" + name + ")" when
// "员工编号：" is ticked and the box holds an id, else company +
// "普通订单(全站)"; the start day, or start "至" end when "结束日期：" is
// ticked.
ReportHeading ordinaryHeading(AppContext& app, bool staffTicked, const std::string& staffBox,
                              const LocalDateTime& start, bool endTicked, const LocalDateTime& end);
// The statistics grid: company + "商城订单(" + name + ")" when the box
// holds a mall staff id, else company + "商城订单(全站)"; dates as above.
ReportHeading mallHeading(AppContext& app, const std::string& staffBox, const LocalDateTime& start,
                          bool endTicked, const LocalDateTime& end);

struct HandoutSheets {
  bool ok = false;
  std::string message;         // why nothing could be made (ok false), or a warning
  std::vector<Report> sheets;  // empty when nobody has anything to deliver
};
// The sheets of `day` for every staff member, or for the one with this 工号.
// A failed read of the orders makes no sheets (a failure is never "nothing
// to deliver"); a failed read of the ledger is written on the sheets.
HandoutSheets buildHandoutSheets(AppContext& app, const LocalDateTime& day,
                                 const std::string& staffId);

}  // namespace orderreports
