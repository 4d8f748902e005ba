/*
 * Builds the report headings of the ordinary and mall grids and a day's handout sheets. Staff
 * names come from the staff cache snapshot through nameWhere, falling back to the typed id.
 * buildHandoutSheets reads the ordinary orders with totalsCondition, leaves out stopped staff
 * using StopDays, reads the mall lines through buildDeliveryList and the bottle balances through
 * BottleLedger. It then groups everything into one Sheet per person before turning each Sheet into
 * a Report. A failed read of the orders or the stops ends with ok false and no sheets; only a
 * failed ledger read still gives sheets, with a note.
 */
#include "orders/order_reports.h"

#include <map>

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/text.h"
#include "orders/delivery_list.h"
#include "orders/order_table.h"
#include "orders/order_totals.h"
#include "orders/stop_days.h"
#include "station/app_context.h"
#include "stock/bottle_ledger.h"

namespace orderreports {

namespace {

// field is a pointer to member, so one search serves both the 工号 lookup and the mall id lookup.
// The first row with that value and a non-empty name wins. A blank value, an absent cache or no
// match returns the trimmed input.
std::string nameWhere(AppContext& app, const std::string& value, std::string StaffRow::*field) {
  const std::string v = text::trim(value);
  const auto all = app.staffCache().snapshot();
  if (!v.empty() && all) {
    for (const StaffRow& s : *all)
      if (s.*field == v && !s.name.empty()) return s.name;
  }
  return v;
}

// What a person owes in bottles or crates, or has over, in the ledger's
// words: "欠5瓶", "剩余5瓶".
std::string balanceText(const std::string& owed, const char* unit) {
  // "-5" gives "剩余5瓶" and "3" gives "欠3瓶". Taking substr(1) of the text drops the minus sign
  // without negating, which would overflow for the smallest long long.
  const long long n = num::readWhole(owed);
  // The digits of a negative count without its sign (LLONG_MIN too).
  return (n < 0 ? "剩余" + std::to_string(n).substr(1) : "欠" + std::to_string(n)) + unit;
}

}  // namespace

std::string staffNameById(AppContext& app, const std::string& id) {
  return nameWhere(app, id, &StaffRow::id);
}

std::string staffNameByMallId(AppContext& app, const std::string& mallId) {
  return nameWhere(app, mallId, &StaffRow::shop_staff_id);
}

ReportHeading ordinaryHeading(AppContext& app, bool staffTicked, const std::string& staffBox,
                              const LocalDateTime& start, bool endTicked,
                              const LocalDateTime& end) {
  const std::string id = text::trim(staffBox);
  // An unticked box or a blank id gives 全站, even when the box holds text.
  const std::string who = staffTicked && !id.empty() ? staffNameById(app, id) : "全站";
  return {report::companyName(app.session()) + "普通订单(" + who + ")",
          report::dateLine(start, endTicked, end)};
}

ReportHeading mallHeading(AppContext& app, const std::string& staffBox, const LocalDateTime& start,
                          bool endTicked, const LocalDateTime& end) {
  const std::string id = text::trim(staffBox);
  // The mall heading has no tick box: any non-blank text is looked up as a mall staff id.
  const std::string who = id.empty() ? "全站" : staffNameByMallId(app, id);
  return {report::companyName(app.session()) + "商城订单(" + who + ")",
          report::dateLine(start, endTicked, end)};
}

HandoutSheets buildHandoutSheets(AppContext& app, const LocalDateTime& day,
                                 const std::string& staffId) {
  HandoutSheets out;
  const std::string only = text::trim(staffId);
  // A non-digit 工号 is refused before anything is read.
  if (!only.empty() && !isDigits(only)) {
    out.message = "工号只能是数字";
    return out;
  }
  const auto staff = app.staffCache().snapshot();
  std::string mallIdOfOnly;
  // The mall id of the one member, found by 工号; it stays empty when no row matches.
  if (!only.empty() && staff) {
    for (const StaffRow& s : *staff)
      if (s.id == only) mallIdOfOnly = s.shop_staff_id;
  }

  // The ordinary orders of the day, the stopped staff left out.
  TotalsFilter filter;
  filter.staffTicked = !only.empty();
  filter.staff = only;
  // Only a start day is set, so the condition covers this single day.
  filter.start = day.date();
  const TotalsCondition condition = totalsCondition(filter);
  if (condition.kind == TotalsCondition::Refused) {
    out.message = condition.text;
    return out;
  }
  const OrderTable::Reply reply = OrderTable(app).query(kTotalsFields, condition.text);
  if (!reply.ok) {
    out.message = "读取订单失败：" + (reply.error.empty() ? "网络或服务器错误" : reply.error);
    return out;
  }
  const DayStamp stamp = DayStamp::of(day);
  // Stop keys from the day to itself; sumOrdersByStaff leaves those members out of the totals.
  const auto stopped = StopDays(app.records()).keysBetween(stamp, stamp);
  if (!stopped) {
    // Without the stop records a sheet would hand out stopped staff's milk.
    out.message = std::string(StopDays::kUnreadable) + "，没有生成交接单";
    return out;
  }
  const std::map<std::string, OrderTotals> ordinary = sumOrdersByStaff(reply.text, &*stopped);
  for (const auto& [id, totals] : ordinary) {
    // One member's unusable totals stop every sheet, with that member's refusal as the message.
    if (!totals.ok()) {
      out.message = totals.refusal();
      return out;
    }
  }

  // The mall orders of the day. A staff member without a mall id has none.
  DeliveryList mall;
  // One member without a mall id skips the mall read, and mall keeps its default lines.
  if (only.empty() || !mallIdOfOnly.empty()) {
    mall = buildDeliveryList(app, stamp, mallIdOfOnly);
    if (!mall.ok) {
      out.message = "读取商城订单失败：" + mall.message;
      return out;
    }
  }

  // Who owes what in bottles and crates.
  BottleLedger ledger(app);
  // owed may be absent; that is not an error here, only a note on each sheet.
  const auto owed = ledger.stationRows();

  // One sheet per person, in the order of the staff list; mall lines of a
  // mall id that no staff row carries get a sheet of their own.
  struct Sheet {
    std::string name, staffId, mallId;
    // Points into ordinary and mall, which both live until the function returns.
    const OrderTotals* ordinary = nullptr;
    std::vector<const DeliveryLine*> mall;
  };
  std::vector<Sheet> sheets;
  std::map<std::string, std::size_t> byId, byMallId;
  // Sheets follow the staff list's order; with one member, only that member's row makes a sheet.
  if (staff) {
    for (const StaffRow& s : *staff) {
      if (!only.empty() && s.id != only) continue;
      byId[s.id] = sheets.size();
      if (!s.shop_staff_id.empty()) byMallId[s.shop_staff_id] = sheets.size();
      sheets.push_back({s.name, s.id, s.shop_staff_id, nullptr, {}});
    }
  }
  // A member with ordinary totals but no row in the staff list gets a sheet titled by the id.
  for (const auto& [id, totals] : ordinary) {
    auto it = byId.find(id);
    if (it == byId.end()) {
      it = byId.emplace(id, sheets.size()).first;
      sheets.push_back({id, id, "", nullptr, {}});
    }
    sheets[it->second].ordinary = &totals;
  }
  // Mall lines are matched by mall id; an unknown id gets its own sheet, with no 工号.
  for (const DeliveryLine& line : mall.lines) {
    auto it = byMallId.find(line.staffId);
    if (it == byMallId.end()) {
      it = byMallId.emplace(line.staffId, sheets.size()).first;
      sheets.push_back({"商城员工ID " + line.staffId, "", line.staffId, nullptr, {}});
    }
    sheets[it->second].mall.push_back(&line);
  }

  const std::string company = report::companyName(app.session());
  const std::string date = DateTimeText(day.date());
  for (const Sheet& s : sheets) {
    const bool hasOrdinary = s.ordinary && !s.ordinary->lines.empty();
    // For all staff, a sheet with nothing to deliver is dropped; for one member it is still made,
    // with the note below.
    if (!hasOrdinary && s.mall.empty() && only.empty()) continue;
    Report r;
    r.title = company + "配送交接单(" + s.name + ")";
    r.dateLine = date;
    std::string who = "配送员：" + s.name;
    if (!s.staffId.empty()) who += "    工号：" + s.staffId;
    if (!s.mallId.empty()) who += "    商城ID：" + s.mallId;
    r.lead.push_back(who);
    if (hasOrdinary) {
      ReportSection sec;
      sec.caption = "普通订单";
      sec.header = {"产品编号", "产品名称", "单位", "数量"};
      for (const TotalLine& l : s.ordinary->lines)
        sec.rows.push_back({l.product, l.milkname, l.company, std::to_string(l.total)});
      sec.totals = report::totalsRow(sec.header, sec.rows);
      r.sections.push_back(std::move(sec));
    }
    if (!s.mall.empty()) {
      ReportSection sec;
      sec.caption = "商城订单";
      sec.header = {"客户", "电话", "地址", "品名", "数量"};
      for (const DeliveryLine* l : s.mall)
        sec.rows.push_back(
            {l->customer, l->phone, l->address, l->goods, std::to_string(l->quantity)});
      sec.totals = report::totalsRow(sec.header, sec.rows);
      r.sections.push_back(std::move(sec));
    }
    if (r.sections.empty()) r.notes.push_back("这一天没有要配送的订单");
    if (!owed) {
      r.notes.push_back("瓶箱余数：未能读取（网络或服务器错误）");
    } else if (!s.staffId.empty()) {
      for (const BottleLedger::CloudRow& row : *owed) {
        if (row.staffId != s.staffId) continue;
        r.notes.push_back("瓶箱余数：" + balanceText(row.bottles, "瓶") + "，" +
                          balanceText(row.crates, "箱"));
      }
    }
    r.signatures = {"配送员签字", "发货人签字"};
    out.sheets.push_back(std::move(r));
  }
  // ok stays true, since the sheets exist; the message is only a warning.
  if (!owed) out.message = "瓶箱台账读取失败，交接单上没有瓶箱余数";
  out.ok = true;
  return out;
}

}  // namespace orderreports
