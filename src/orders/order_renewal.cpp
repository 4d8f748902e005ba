/*
 * Copies one day's stored order rows to another day, for all staff or for one member, and deletes
 * a day's rows to take a renewal back. Each path reads through OrderTable and turns StoredOrder
 * rows into OrderRow with copyOf, which applies orderRowProblem. It asks the user through the
 * app's prompts before writing and answers with a RenewalResult whose kind and message the caller
 * shows. renewAll also drives the app's ProgressCounter and the optional RenewalProgress callback.
 * copyStaff rereads the target day to settle inserts whose answer was lost. undo deletes by id in
 * batches and judges the outcome by a second read, not by the delete replies.
 */
#include "orders/order_renewal.h"

#include <map>
#include <set>

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "orders/order_reports.h"
#include "orders/order_table.h"
#include "orders/stop_days.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

// The one caption passed with every percent that renewAll reports through the caller's callback.
constexpr const char* kCaption = "正在加载订单信息";

// The row of `target` that copies a stored row; nothing when the stored row
// cannot be written (no product id, a quantity that is no whole number in
// range), and then *problem says why.
std::optional<OrderRow> copyOf(const StoredOrder& stored, const std::string& targetStamp,
                               std::string* problem = nullptr) {
  // The target stamp replaces the stored date, and the stored id is not carried over because
  // OrderRow has no id. The quantity text becomes a number through num::readWhole, and the range
  // check below decides whether that number is usable.
  OrderRow row{targetStamp,     stored.staff,   stored.product,
               stored.milkname, stored.company, num::readWhole(stored.number)};
  // An empty text means the row may be written; any other text is the reason, e.g. a quantity of
  // 100000 gives the range message.
  std::string why = orderRowProblem(row);
  if (!why.empty()) {
    // renewAll passes no pointer and only counts the skipped rows; copyStaff passes one and lists
    // each reason for the user.
    if (problem) *problem = std::move(why);
    return std::nullopt;
  }
  return row;
}

// A source row as the user knows it: its product and quantity.
std::string describe(const StoredOrder& stored) {
  // A row without a name is shown by its product id, and an empty quantity is shown as "空" rather
  // than as an empty bracket.
  const std::string name = stored.milkname.empty() ? "乳品编号" + stored.product : stored.milkname;
  return name + "（数量" + (stored.number.empty() ? std::string("空") : stored.number) + "）";
}

// Only the date part is used, so messages never show a time of day.
std::string dayText(const LocalDateTime& day) { return DateTimeText(day.date()); }

// A Refused result is returned before any table is read or written.
RenewalResult refused(std::string message) {
  RenewalResult r;
  r.kind = RenewalResult::Refused;
  r.message = std::move(message);
  return r;
}

// Keeps the read's own error text after the fixed prefix, with kind Failed.
RenewalResult failedRead(const OrderRead& read) {
  RenewalResult r;
  r.kind = RenewalResult::Failed;
  r.message = "读取订单失败：" + read.error;
  return r;
}

}  // namespace

// Any time of day in the typed text is dropped, so the source is compared and read by its date
// alone.
std::optional<LocalDateTime> readRenewalSource(std::string_view text) {
  std::optional<LocalDateTime> t = readDateTime(text);
  if (!t) return std::nullopt;
  return t->date();
}

OrderRenewal::OrderRenewal(AppContext& app) : app_(app) {}

RenewalResult OrderRenewal::renewAll(const LocalDateTime& source, const LocalDateTime& target,
                                     const RenewalProgress& progress) {
  // Forwards to the callback only when the caller gave one; renewAll calls it with 10, 50, 90 and
  // 100.
  auto step = [&](int percent) {
    if (progress) progress(percent, kCaption);
  };
  // On the same day every source member would already have orders on the target and be skipped, so
  // the request is refused before any read.
  if (source.date() == target.date()) return refused("续单的日期不能是订单日期本身");
  // The whole renewal is one step of the progress window: the two reads and
  // the writing. Stopping is safe until the writing starts: nothing is
  // written before it.
  ProgressCounter& counter = app_.progress();
  // Three sub-steps: reading the source, reading the target, writing. The counter.set calls below
  // move through 1, 2 and 3.
  ProgressCounter::Run whole(counter, 3, "正在续单：读取" + dayText(source) + "的订单", true);
  // Used at each stop check; every check comes before bulkInsert is called, so a stopped renewal
  // has written nothing.
  auto stopped = [] {
    RenewalResult r;
    r.kind = RenewalResult::Cancelled;
    r.message = "已停止续单，没有写入任何订单";
    return r;
  };
  step(10);
  OrderTable table(app_);
  const DayStamp targetDay = DayStamp::of(target);
  const OrderRead from = table.readDay(DayStamp::of(source));
  if (!from.ok) return failedRead(from);
  if (counter.stopRequested()) return stopped();
  counter.set(1, "正在续单：读取" + dayText(target) + "已有的订单");
  // Who already has orders on the target day: renewing them would double
  // their orders.
  const OrderRead existing = table.readDay(targetDay);
  if (!existing.ok) return failedRead(existing);
  if (counter.stopRequested()) return stopped();
  counter.set(2, "正在续单：核对停送");
  step(50);

  std::set<std::string> haveOrders;
  // One existing row of a member on the target day is enough to skip all of that member's source
  // rows.
  for (const StoredOrder& row : existing.rows) haveOrders.insert(row.staff);
  StopDays stops(app_.records());
  // Caches isStopDay per member, so a member with 12 source rows costs one lookup, not 12.
  std::map<std::string, StopDays::Stop> stoppedStaff;  // asked once per member
  std::set<std::string> skippedWith, skippedStop, renewed;

  RenewalResult r;
  std::vector<OrderRow> rows;
  const std::string stamp = targetDay.text();
  for (const StoredOrder& row : from.rows) {
    if (haveOrders.count(row.staff)) {
      skippedWith.insert(row.staff);
      continue;
    }
    auto stop = stoppedStaff.find(row.staff);
    if (stop == stoppedStaff.end())
      stop = stoppedStaff.emplace(row.staff, stops.isStopDay(row.staff, target)).first;
    // An unreadable stop record ends the whole renewal; the rows collected so far have not been
    // inserted yet.
    if (stop->second == StopDays::Stop::Unreadable) {
      // Renewing without knowing who stops would deliver to stopped staff.
      RenewalResult failed;
      failed.kind = RenewalResult::Failed;
      failed.message = std::string(StopDays::kUnreadable) + "，没有续单";
      return failed;
    }
    if (stop->second == StopDays::Stop::Stopped) {
      skippedStop.insert(row.staff);
      continue;
    }
    // A row that fails the check is only counted here; unlike copyStaff, renewAll does not name
    // it.
    std::optional<OrderRow> copy = copyOf(row, stamp);
    if (!copy) {
      ++r.skippedRows;
      continue;
    }
    // Members with at least one copied row; their count goes into the confirmation question.
    renewed.insert(row.staff);
    rows.push_back(std::move(*copy));
  }
  // These two counts are of members, not rows: a skipped member with 5 rows adds 1. skippedRows
  // counts rows.
  r.skippedWithOrders = static_cast<int>(skippedWith.size());
  r.skippedStopped = static_cast<int>(skippedStop.size());

  // Each non-zero count adds its own line, e.g. 2 members with orders and 3 unusable rows give two
  // lines.
  std::string skipped;
  if (r.skippedWithOrders)
    skipped += "\n已有订单的配送员 " + std::to_string(r.skippedWithOrders) + " 人不续单";
  if (r.skippedStopped)
    skipped += "\n停送的配送员 " + std::to_string(r.skippedStopped) + " 人不续单";
  if (r.skippedRows) skipped += "\n无法续单的订单 " + std::to_string(r.skippedRows) + " 行";

  // Reached when the source day is empty or every row was skipped; the skip lines still say why.
  if (rows.empty()) {
    r.kind = RenewalResult::Nothing;
    r.message = dayText(source) + "没有可续的订单" + skipped;
    return r;
  }
  // Names both days, the member count and the row count, e.g. "4 名配送员，共 23 行", plus the skip
  // lines, and writes only on OK.
  if (!app_.prompts().okCancel("将把" + dayText(source) + "的订单续到" + dayText(target) + "：" +
                                   std::to_string(renewed.size()) + " 名配送员，共 " +
                                   std::to_string(rows.size()) + " 行。" + skipped + "\n是否续单？",
                               "续单")) {
    r.kind = RenewalResult::Cancelled;
    return r;
  }
  // The last point where stopping is honoured; after it the insert runs.
  if (counter.stopRequested()) return stopped();
  step(90);
  // Step 2 is set again with a new caption; the step reaches 3 only after the insert succeeds.
  counter.set(2, "正在续单：写入" + std::to_string(rows.size()) + "行订单");
  const BulkInsert written = table.bulkInsert(rows);
  if (!written.ok) {
    r.kind = RenewalResult::Failed;
    r.message = "续单失败：" + written.error;
    return r;
  }
  counter.set(3);
  step(100);
  r.kind = RenewalResult::Done;
  // The count bulkInsert reports, not rows.size().
  r.rows = written.rows;
  r.message = "续单成功！" + skipped;
  return r;
}

RenewalResult OrderRenewal::copyStaff(const std::string& staff, const LocalDateTime& source,
                                      const LocalDateTime& target, bool viaRelay) {
  // Both checks run before any read; the staff id is then used in the read condition.
  if (source.date() == target.date()) return refused("续单的日期不能是订单日期本身");
  if (!isDigits(staff)) return refused("配送员编号只能是数字");
  OrderTable table(app_);
  const OrderRead from = table.readStaffDay(staff, DayStamp::of(source));
  if (!from.ok) return failedRead(from);

  RenewalResult r;
  std::vector<OrderRow> rows;
  // Each entry reads like "name（数量abc）：reason".
  std::vector<std::string> leftOut;  // the source rows not copied, and why
  const std::string stamp = DayStamp::of(target).text();
  for (const StoredOrder& row : from.rows) {
    std::string problem;
    if (std::optional<OrderRow> copy = copyOf(row, stamp, &problem)) {
      rows.push_back(std::move(*copy));
    } else {
      ++r.skippedRows;
      leftOut.push_back(describe(row) + "：" + problem);
    }
  }
  auto listed = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n" + line;
    return out;
  };
  // Appended to every later message, so rows left out are named whatever the outcome.
  const std::string notCopied = leftOut.empty() ? std::string()
                                                : "\n以下" + std::to_string(leftOut.size()) +
                                                      "行没有续单：" + listed(leftOut);
  if (rows.empty()) {
    r.kind = RenewalResult::Nothing;
    r.message = dayText(source) + "没有可续的订单" + notCopied;
    return r;
  }
  // Through the relay each insert only answers yes or no; a no may mean the row failed or that
  // only its answer was lost.
  if (viaRelay) {
    // Per product: rows confirmed, and the rows whose insert was not.
    std::map<std::string, int> confirmed;
    std::vector<const OrderRow*> unconfirmed;
    for (const OrderRow& row : rows) {
      // Confirmed rows are counted per product so the reread can tell how many unconfirmed rows of
      // each product went in.
      if (table.insert(row)) {
        ++r.rows;
        ++confirmed[row.product];
      } else {
        unconfirmed.push_back(&row);
      }
    }
    if (!unconfirmed.empty()) {
      // An insert whose answer was lost may have gone in: the order day,
      // which had no rows of the member before, tells.
      const OrderRead now = table.readStaffDay(staff, DayStamp::of(target));
      // Without the reread it is unknown which unconfirmed rows exist, so the result is Failed and
      // the user is asked to check.
      if (!now.ok) {
        r.kind = RenewalResult::Failed;
        r.message = "续单" + std::to_string(rows.size()) + "行中有" +
                    std::to_string(unconfirmed.size()) +
                    "行没有收到服务器的确认，重新读取也失败：" + now.error + "\n请重新载入后核对" +
                    notCopied;
        return r;
      }
      std::map<std::string, int> stored;
      for (const StoredOrder& o : now.rows) ++stored[o.product];
      std::vector<std::string> missing;
      for (const OrderRow* row : unconfirmed) {
        // Example: product 7 has one confirmed row and two unconfirmed rows, and the reread finds
        // 2 rows of product 7. For the first unconfirmed row, 2 > 1, so it counts as written and
        // confirmed becomes 2. For the second, 2 > 2 is false, so it is listed as missing.
        if (stored[row->product] > confirmed[row->product]) {
          ++confirmed[row->product];  // it went in; its answer was lost
          ++r.rows;
        } else {
          missing.push_back(row->milkname + "（数量" + std::to_string(row->number) + "）");
        }
      }
      if (!missing.empty()) {
        r.kind = RenewalResult::Failed;
        r.message = "续单未完成：已续" + std::to_string(r.rows) + "行，以下" +
                    std::to_string(missing.size()) + "行未写入：" + listed(missing) + notCopied;
        return r;
      }
    }
  } else {
    // Without the relay all rows go in one bulkInsert, and its reported count becomes r.rows.
    const BulkInsert written = table.bulkInsert(rows);
    if (!written.ok) {
      r.kind = RenewalResult::Failed;
      r.message = "续单失败：" + written.error;
      return r;
    }
    r.rows = written.rows;
  }
  r.kind = RenewalResult::Done;
  // Done with every row: the caller says "真". Rows left out are said.
  if (!leftOut.empty()) r.message = "续单" + std::to_string(r.rows) + "行" + notCopied;
  return r;
}

RenewalResult OrderRenewal::undo(const std::string& staff, const LocalDateTime& day) {
  Prompts& prompts = app_.prompts();
  // Lacking the duty gives Refused with an empty message.
  if (!checkDuty(prompts, app_.session().role, Duty::UndoRenewal)) return refused("");
  const bool everyone = staff.empty();
  if (!everyone && !isDigits(staff)) return refused("配送员编号只能是数字");
  OrderTable table(app_);
  const DayStamp stamp = DayStamp::of(day);
  // The same read is used before and after the delete, so both see the same scope: the whole day
  // or one member's rows.
  auto read = [&] { return everyone ? table.readDay(stamp) : table.readStaffDay(staff, stamp); };
  const OrderRead before = read();
  if (!before.ok) return failedRead(before);
  const std::string who =
      everyone ? std::string("全部配送员")
               : "配送员" + orderreports::staffNameById(app_, staff) + "（" + staff + "）";
  RenewalResult r;
  if (before.rows.empty()) {
    r.kind = RenewalResult::Nothing;
    r.message = dayText(day) + who + "没有订单";
    return r;
  }
  std::set<std::string> ids, members;
  for (const StoredOrder& o : before.rows) {
    // Only ids that are all digits are deleted and counted. members collects distinct staff ids
    // for the question.
    if (isDigits(o.id)) ids.insert(o.id);
    members.insert(o.staff);
  }
  std::string question = "撤销续单：将删除" + dayText(day) + who + "的订单";
  if (everyone) question += "：" + std::to_string(members.size()) + " 名配送员";
  // The count given is ids.size(), the number of rows that will be deleted by id.
  question += "，共 " + std::to_string(ids.size()) + " 行。删除后不能恢复，确定删除吗？";
  if (!prompts.yesNo(question, "撤销续单", Prompts::Icon::Warning)) {
    r.kind = RenewalResult::Cancelled;
    return r;
  }

  // The rows counted, by id, a few hundred to a request; each condition
  // also names the day (and the member), so an id can reach no other row.
  std::string scope = "`date`=" + sqlQuote(stamp.text());
  if (!everyone) scope += " and `staff`=" + sqlQuote(staff);
  // Ids are sent in batches of 300, e.g. 650 ids go as 300, 300 and 50.
  constexpr std::size_t kPerRequest = 300;
  std::string list;
  std::size_t inList = 0;
  // The remove call's result is not read; the reread below decides what was deleted.
  auto send = [&] {
    if (inList == 0) return;
    app_.relay().remove(table.database(), table.table(),
                        scope + " and `id` in (" + list + ")");  // judged by the read below
    list.clear();
    inList = 0;
  };
  for (const std::string& id : ids) {
    // A comma goes before every id except the first of a batch.
    list += (inList ? "," : "") + id;
    if (++inList == kPerRequest) send();
  }
  // Sends the remainder; when the id count is a multiple of 300, inList is 0 and nothing is sent.
  send();

  // What is gone is what the day no longer holds.
  const OrderRead after = read();
  if (!after.ok) {
    r.kind = RenewalResult::Failed;
    r.message = "删除请求已发出，但重新读取订单失败：" + after.error + "\n请重新载入后核对";
    return r;
  }
  // kept counts counted ids still present; added counts every other row now on the day.
  long long kept = 0, added = 0;
  for (const StoredOrder& o : after.rows) {
    if (ids.count(o.id))
      ++kept;
    else
      ++added;
  }
  // Example: 10 ids counted, and the reread holds 2 of them plus 1 new row. Then rows is 8, kind
  // is Failed, and the message names 2 rows kept and 1 row added.
  r.rows = static_cast<long long>(ids.size()) - kept;
  r.kind = kept == 0 ? RenewalResult::Done : RenewalResult::Failed;
  r.message = "已删除" + dayText(day) + who + "的订单 " + std::to_string(r.rows) + " 行";
  if (kept) r.message += "\n" + std::to_string(kept) + " 行没有删除（网络或服务器错误），请重试";
  if (added)
    r.message += "\n另有 " + std::to_string(added) + " 行是其他电脑在此期间新录入的，没有删除";
  return r;
}
