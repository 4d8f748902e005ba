/*
 * Keeps the stop days of delivery staff in the "停送" table of a RecordFile, one record per staff
 * member and day, with the day stored as its midnight date-time text. Lookups for one member go
 * through daysOf, a single read filtered on the staff field, while list and wide ranges of
 * keysBetween walk every record through scan, which parses each day field. add validates its
 * input, reads the member's days once and appends only the missing days; remove deletes at most
 * one matching record per entry. Each method opens the table on demand and selects it again before
 * reading or writing, since the RecordFile comes in by reference and its current table is not kept
 * here.
 */
#include "orders/stop_days.h"

#include <unordered_map>

#include "data/record_file.h"
#include "data/relay_client.h"

namespace {

constexpr const char* kStaffField = "送奶员编号";

}  // namespace

StopDays::StopDays(RecordFile& records) : records_(records) {}

// Short-circuit: openTable is tried only when the table is not open yet, so a second call costs
// nothing.
bool StopDays::open() { return records_.isOpen(kTable) || records_.openTable(kTable); }

// For example key("105", s) is "105|" followed by the stamp text s; keysBetween builds its keys
// the same way, so callers can look them up directly.
std::string StopDays::key(std::string_view staff, std::string_view dayStamp) {
  std::string k(staff);
  k += '|';
  k += dayStamp;
  return k;
}

template <typename F>
bool StopDays::scan(F&& f) {
  // False only when the table cannot be opened or selected; ending early, or next() failing, still
  // counts as a finished read.
  if (!open() || !records_.selectTable(kTable)) return false;
  // The count is taken once, so the loop visits at most n records.
  const long long n = records_.count();
  records_.first();
  for (long long i = 0; i < n; ++i) {
    // A record whose field 1 does not parse as a date-time is skipped, but the cursor still moves
    // past it.
    if (std::optional<LocalDateTime> day = readDateTime(records_.read(1))) {
      // An early stop by f is not a failure, so it returns true.
      if (!f(*day, records_.read(2))) return true;
    }
    if (!records_.next()) return true;
  }
  return true;
}

std::optional<std::unordered_set<std::string>> StopDays::daysOf(const std::string& staff) {
  if (!open() || !records_.selectTable(kTable)) return std::nullopt;
  // Only the member's records are handed over, in one read that fails as a
  // whole when the file cannot be read. A stop record holds its day at
  // 00:00:00 and the file reads a date-time back in one text form, so the
  // days are kept as those texts.
  std::unordered_set<std::string> days;
  // Field 1 only, no limit, filtered on staff id equality; r[0] is therefore the stored day text.
  const bool read =
      records_.forEachRecord({1}, [&](const std::vector<std::string>& r) { days.insert(r[0]); },
                             std::nullopt, {{kStaffField, RecordFile::Match::Op::Equals, staff}});
  if (!read) return std::nullopt;
  return days;
}

StopDays::Stop StopDays::isStopDay(const std::string& staff, const LocalDateTime& day) {
  const std::optional<std::unordered_set<std::string>> days = daysOf(staff);
  if (!days) return Stop::Unreadable;
  // The empty-id case is answered only after the read, so an unreadable file still gives
  // Unreadable.
  if (staff.empty()) return Stop::Delivers;
  // Any time of day in `day` is dropped, so its midnight text is compared with the stored texts.
  return days->count(DateTimeText(day.date())) ? Stop::Stopped : Stop::Delivers;
}

StopDays::Added StopDays::add(const std::string& staff, const LocalDateTime& from,
                              const LocalDateTime& to) {
  Added out;
  // Digits only and at most 11 characters.
  if (!isDigits(staff) || staff.size() > 11) {
    out.error = "配送员编号只能是数字";
    return out;
  }
  // Times are dropped so that the range is counted in whole days.
  const LocalDateTime first = from.date(), last = to.date();
  if (first > last) {
    out.error = "开始日期晚于结束日期";
    return out;
  }
  // Both ends are included: day N to day N+365 is 366 days and passes, while N+366 would be 367
  // and is refused.
  if (last.dayNumber() - first.dayNumber() + 1 > kMaxDays) {
    out.error = "一次最多添加" + std::to_string(kMaxDays) + "天";
    return out;
  }
  // Read once before the loop; each day is visited once, so days appended below never need to join
  // the set.
  const std::optional<std::unordered_set<std::string>> recorded = daysOf(staff);
  if (!recorded) {
    out.error = "停送记录文件打不开";
    return out;
  }
  for (LocalDateTime day = first; day <= last; day = day.addDays(1)) {
    if (recorded->count(DateTimeText(day))) {
      ++out.already;
      continue;
    }
    records_.selectTable(kTable);
    // A failed append returns ok false, but the days appended before it stay written and out.added
    // counts them.
    if (!records_.append({DateTimeText(day), staff})) {
      out.error = "停送记录写入失败";
      return out;
    }
    ++out.added;
  }
  out.ok = true;
  return out;
}

std::vector<StopRecord> StopDays::list(const std::string& staff, const LocalDateTime& from,
                                       const LocalDateTime& to) {
  std::vector<StopRecord> out;
  const LocalDateTime first = from.date(), last = to.date();
  // Each record's date is compared, so a record with a time other than midnight still falls on its
  // day here.
  scan([&](const LocalDateTime& when, const std::string& who) {
    const LocalDateTime day = when.date();
    if (day >= first && day <= last && (staff.empty() || who == staff)) out.push_back({day, who});
    return true;
  });
  return out;
}

int StopDays::remove(const std::vector<StopRecord>& which) {
  if (!open()) return 0;
  int removed = 0;
  for (const StopRecord& r : which) {
    // The search restarts from the first record for each entry; an empty table (first() false)
    // ends all removal.
    if (!records_.selectTable(kTable) || !records_.first()) break;
    const std::string want = DateTimeText(r.day.date());
    // The matching record's day text must equal the entry's midnight text; a mismatch steps on
    // with next() before the next find, and only one record is removed per entry, so duplicate
    // entries can remove up to as many records.
    while (records_.find(kStaffField, r.staff)) {
      if (records_.read(1) == want) {
        removed += records_.remove();
        break;
      }
      if (!records_.next()) break;
    }
  }
  return removed;
}

std::optional<std::unordered_set<std::string>> StopDays::keysBetween(DayStamp from, DayStamp to) {
  std::unordered_set<std::string> out;
  // An empty range is answered with an empty set before the file is opened, not with nothing.
  if (to < from) return out;
  if (!open() || !records_.selectTable(kTable)) return std::nullopt;
  // As the check of one day: a stop is a record whose day reads exactly as
  // that day at 00:00:00. For any range a station asks about, the days'
  // texts are looked up as they are, without reading each record's date.
  if ((to.seconds - from.seconds) / 86400 < kMaxDays) {
    // Maps each day's midnight text to that day's stamp text, which goes into the key.
    std::unordered_map<std::string, std::string> stampOf;
    for (DayStamp d = from; d <= to; d = d.addDays(1))
      stampOf.emplace(DateTimeText(d.date()), d.text());
    // Fields 1 and 2: r[0] is the day text and r[1] the staff id.
    const bool read = records_.forEachRecord({1, 2}, [&](const std::vector<std::string>& r) {
      auto it = stampOf.find(r[0]);
      if (it != stampOf.end()) out.insert(key(r[1], it->second));
    });
    if (!read) return std::nullopt;
    return out;
  }
  // For wider ranges every record is parsed; requiring day == day.date() keeps only midnight
  // records, as the text match above does.
  const bool read = scan([&](const LocalDateTime& day, const std::string& who) {
    const DayStamp stamp = DayStamp::of(day);
    if (stamp >= from && stamp <= to && day == day.date()) out.insert(key(who, stamp.text()));
    return true;
  });
  if (!read) return std::nullopt;
  return out;
}
