/*
 * Builds the relay condition of the totals page, reads the matching order rows and adds them into
 * one line per product. queryOrderTotals runs the steps in order: cache checks, totalsCondition,
 * the stop-day keys of the chosen days, OrderTable::query, then sumOrders with those keys.
 * sumOrdersByStaff splits a reply by its first column and runs sumOrders on each part. A reply is
 * rows at "<br>" and columns at "*&*"; a stopped key is staff and day joined by "|".
 */
#include "orders/order_totals.h"

#include <algorithm>
#include <unordered_map>

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "data/utf8_valid.h"
#include "orders/order_row.h"
#include "orders/order_table.h"
#include "orders/stop_days.h"
#include "station/app_context.h"

namespace {

constexpr std::string_view kRowSep = "<br>";
constexpr std::string_view kColSep = "*&*";

}  // namespace

TotalsCondition totalsCondition(const TotalsFilter& f) {
  TotalsCondition c;
  const std::string staff = text::trim(f.staff);
  if (f.staffTicked && staff.empty()) return c;  // NoQuery
  // The staff id is checked before the dates, so a filter that has both a non-digit staff id and
  // an end before the start reports only the staff id.
  if (f.staffTicked && !isDigits(staff)) {
    c.kind = TotalsCondition::Refused;
    c.text = "员工编号只能是数字";
    return c;
  }
  const std::string d1 = sqlQuote(DayStamp::of(f.start).text());
  const std::string d2 = sqlQuote(DayStamp::of(f.end).text());
  if (f.endTicked && f.end.date() < f.start.date()) {
    c.kind = TotalsCondition::Refused;
    c.text = "结束日期早于起始日期";
    return c;
  }
  c.kind = TotalsCondition::Query;
  const std::string days = f.endTicked ? "`date`>=" + d1 + " and `date`<=" + d2 : "`date`=" + d1;
  c.text = f.staffTicked ? "`staff`=" + sqlQuote(staff) + " and " + days : days;
  return c;
}

namespace {

// Calls f with every non-empty row of a reply (rows at "<br>").
template <typename F>
void forEachRow(std::string_view reply, F&& f) {
  std::size_t pos = 0;
  // The loop runs while pos <= size, so a reply without "<br>" still yields its one row. After the
  // last row, pos passes the end by the separator's length. Empty rows from doubled or trailing
  // separators are skipped.
  while (pos <= reply.size()) {
    std::size_t end = reply.find(kRowSep, pos);
    if (end == std::string_view::npos) end = reply.size();
    const std::string_view row = reply.substr(pos, end - pos);
    pos = end + kRowSep.size();
    if (!row.empty()) f(row);
  }
}

}  // namespace

OrderTotals sumOrders(std::string_view reply, const std::unordered_set<std::string>* stopped) {
  OrderTotals out;
  // fixed is declared outside the branch because reply, and the product views kept in lineOf,
  // point into it until the function returns.
  std::string fixed;
  if (!text::isValidUtf8(reply)) {
    fixed = text::utf8ToLocal(reply);
    reply = fixed;
  }
  // Lines by product, the product texts seen where they lie in the reply.
  std::unordered_map<std::string_view, std::size_t> lineOf;
  std::unordered_set<std::string> stoppedKeys;
  std::string key;
  std::string_view cols[6];
  forEachRow(reply, [&](std::string_view row) {
    std::size_t n = 0, at = 0;
    bool tooMany = false;
    // Splitting stops at a seventh column, so a row is kept only when it has exactly six columns,
    // empty ones included. For example, "a*&*b*&**&*d*&*e*&*f" has five separators and an empty
    // third column.
    while (true) {
      const std::size_t sep = row.find(kColSep, at);
      const std::string_view col = row.substr(at, sep == std::string_view::npos ? sep : sep - at);
      if (n == 6) {
        tooMany = true;
        break;
      }
      cols[n++] = col;
      if (sep == std::string_view::npos) break;
      at = sep + kColSep.size();
    }
    if (tooMany || n != 6) {
      ++out.malformed;
      return;
    }
    // Stopped rows leave before the count, so rows counts every row that is not stopped, including
    // the out-of-range ones.
    if (stopped && !stopped->empty()) {
      key.assign(cols[0]);
      key += '|';
      key += cols[1];
      if (stopped->count(key)) {
        ++out.stoppedRows;
        stoppedKeys.insert(key);
        return;
      }
    }
    ++out.rows;
    const auto number = num::readWholeWithin(cols[5], 0, kMaxQuantity);
    if (!number) {
      // Only the first out-of-range row is described. Its name column is still as the relay sent
      // it, because decoding happens after the loop.
      if (out.outOfRange++ == 0) {
        const auto stamp = DayStamp::parse(cols[1]);
        out.firstOutOfRange = "配送员" + std::string(cols[0]) + "，" +
                              (stamp ? DateTimeText(stamp->date()) : std::string(cols[1])) + "，" +
                              std::string(cols[3]) + "，数量" + std::string(cols[5]);
      }
      return;
    }
    // The new index is the current size of lines, so a product's first row fixes its line, name
    // and unit, and later rows only add their quantity. On overflow the line keeps its previous
    // total.
    auto [it, isNew] = lineOf.try_emplace(cols[2], out.lines.size());
    if (isNew) {
      out.lines.push_back(
          {std::string(cols[2]), std::string(cols[3]), std::string(cols[4]), *number});
    } else if (const auto sum = num::addWhole(out.lines[it->second].total, *number)) {
      out.lines[it->second].total = *sum;
    } else {
      out.overflow = true;
    }
  });
  // Names and units as stored: the relay's escapes undone.
  for (TotalLine& line : out.lines) {
    line.milkname = RelayClient::decodeValue(line.milkname);
    line.company = RelayClient::decodeValue(line.company);
  }
  out.stoppedStaffDays = static_cast<int>(stoppedKeys.size());
  // A total that leaves rows out would be taken for the whole: none is given.
  if (!out.ok()) out.lines.clear();
  return out;
}

std::string OrderTotals::refusal() const {
  if (outOfRange > 0) {
    return "订单的数量超出范围（0到" + std::to_string(kMaxQuantity) + "），共" +
           std::to_string(outOfRange) + "行，无法合计：" + firstOutOfRange;
  }
  if (overflow) return "订单数量的合计超出范围，无法合计";
  return {};
}

std::map<std::string, OrderTotals> sumOrdersByStaff(
    std::string_view reply, const std::unordered_set<std::string>* stopped) {
  // The separators are ASCII, so the rows can be parted before any
  // conversion; each member's rows are then added up as one reply.
  std::map<std::string, std::string> rowsOf;
  forEachRow(reply, [&](std::string_view row) {
    // The key is the text before the first "*&*", or the whole row when there is none. std::map
    // orders members as strings, so "10" comes before "9". Each part gets its own UTF-8 check in
    // sumOrders.
    std::string& rows = rowsOf[std::string(row.substr(0, row.find(kColSep)))];
    rows.append(row);
    rows.append(kRowSep);
  });
  std::map<std::string, OrderTotals> out;
  for (const auto& [staff, rows] : rowsOf) out.emplace(staff, sumOrders(rows, stopped));
  return out;
}

LocalDateTime endOfMonth(const LocalDateTime& start) {
  // One month on (kept inside the shorter month), less that many days.
  LocalDateTime next = start.date();
  next.month += 1;
  if (next.month > 12) {
    next.month = 1;
    next.year += 1;
  }
  // Clamping keeps the date valid. A start on the 31st before a 30-day month becomes the 30th, and
  // 30 days less lands on the start month's last day. A start on the 15th goes to the 15th of the
  // next month, less 15 days.
  next.day = std::min(next.day, LocalDateTime::daysInMonth(next.year, next.month));
  return next.addDays(-next.day);
}

TotalsResult queryOrderTotals(AppContext& app, const TotalsFilter& filter,
                              const TotalsProgress& progress) {
  TotalsResult out;
  auto step = [&](int percent) {
    if (progress) progress(percent, "正在加载员工订单信息");
  };
  step(20);
  if (app.staffCache().size() == 0) {
    out.kind = TotalsResult::Refused;
    out.message = "请在主页设置中添加员工信息！";
    return out;
  }
  if (app.productCache().size() == 0) {
    out.kind = TotalsResult::Refused;
    out.message = "请在主页设置中添加产品信息！";
    return out;
  }
  const TotalsCondition condition = totalsCondition(filter);
  // A NoQuery filter returns after only the 20 percent step, with no read and no lines.
  if (condition.kind == TotalsCondition::NoQuery) {
    out.kind = TotalsResult::NoQuery;
    return out;
  }
  if (condition.kind == TotalsCondition::Refused) {
    out.kind = TotalsResult::Refused;
    out.message = condition.text;
    return out;
  }
  const DayStamp first = DayStamp::of(filter.start);
  const DayStamp last = filter.endTicked ? DayStamp::of(filter.end) : first;
  // With the end unticked, the stop keys cover the start day alone, which matches the single-day
  // condition.
  const std::optional<std::unordered_set<std::string>> stopped =
      StopDays(app.records()).keysBetween(first, last);
  if (!stopped) {
    // Without the stop records a total would count stopped staff.
    out.kind = TotalsResult::Failed;
    out.message = std::string(StopDays::kUnreadable) + "，无法合计";
    return out;
  }

  OrderTable table(app);
  OrderTable::Reply reply = table.query(kTotalsFields, condition.text);
  if (!reply.ok) {
    out.kind = TotalsResult::Failed;
    out.message = "读取订单失败：" + (reply.error.empty() ? "网络或服务器错误" : reply.error);
    return out;
  }
  step(80);
  out.totals = sumOrders(reply.text, &*stopped);
  if (!out.totals.ok()) {
    out.kind = TotalsResult::Failed;
    out.message = out.totals.refusal();
    return out;
  }
  step(90);
  out.kind = TotalsResult::Done;
  return out;
}
