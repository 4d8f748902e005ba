// Stop days: a delivery staff member who does not deliver on a day. Each is
// one record of the local record file "停送": field 1 the day at 00:00:00,
// field 2 the station staff id. Order loading refuses a staff member on a
// stop day, and the totals and the renewal leave such a member out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/clock.h"
#include "data/day_time.h"

class RecordFile;

struct StopRecord {
  LocalDateTime day;  // midnight
  std::string staff;

  bool operator==(const StopRecord&) const = default;
};

class StopDays {
 public:
  static constexpr const char* kTable = "停送";
  // The longest range "添加" records at once.
  static constexpr int kMaxDays = 366;

  explicit StopDays(RecordFile& records);

  // Opens the record file when it is not open yet.
  bool open();

  // Whether `staff` is recorded as stopped on the day `day` falls on.
  // Unreadable when the record file cannot be opened or read: that says
  // nothing about the member, and a caller never takes it for "delivers".
  enum class Stop { Delivers, Stopped, Unreadable };
  Stop isStopDay(const std::string& staff, const LocalDateTime& day);
  static constexpr const char* kUnreadable = "停送记录文件打不开，无法核对是否停送";

  struct Added {
    bool ok = false;
    std::string error;  // why nothing (or not everything) was recorded
    int added = 0;      // days recorded now
    int already = 0;    // days that were recorded before
  };
  // One record per day from `from` to `to` (both included). The staff id
  // must be digits, `from` not after `to`, and the range at most kMaxDays
  // days; a day already recorded for the member is not recorded twice.
  Added add(const std::string& staff, const LocalDateTime& from, const LocalDateTime& to);

  // The records of `from`..`to` (days, both included) in file order, of one
  // staff member or, with an empty id, of everyone.
  std::vector<StopRecord> list(const std::string& staff, const LocalDateTime& from,
                               const LocalDateTime& to);
  // Removes one record for each entry (each entry at most once); the number
  // removed.
  int remove(const std::vector<StopRecord>& which);

  // The stops of `from`..`to` as keys (see key()), for checking many order
  // rows against them; nothing when the record file cannot be opened or
  // read, which a caller says (kUnreadable) rather than count stopped staff.
  std::optional<std::unordered_set<std::string>> keysBetween(DayStamp from, DayStamp to);
  // The key of a staff member's stop on a day: staff id, "|", day stamp.
  static std::string key(std::string_view staff, std::string_view dayStamp);

 private:
  // Reads every record in file order: f(date-time, staff) for each record
  // whose day field is a date; stops early when f returns false. False when
  // the file cannot be opened.
  template <typename F>
  bool scan(F&& f);
  // The day texts of the member's records; nothing when the file cannot be
  // opened or read.
  std::optional<std::unordered_set<std::string>> daysOf(const std::string& staff);

  RecordFile& records_;
};
