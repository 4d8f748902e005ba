// The date and time forms the station writes and reads.
//
// - DayStamp: a day as the 10-digit Unix seconds of its midnight, counted the
//   way the services count (the wall clock taken as UTC+8), so 2019-09-01 is
//   1567267200 on every machine whatever its time zone.
// - DateTimeText: 2024年3月5日9时8分7秒, no leading zeros, trailing time
//   fields that are zero dropped (9:08:00 gives 2024年3月5日9时8分, midnight
//   gives 2024年3月5日; a zero field before a non-zero one stays: 9:00:07 gives
//   2024年3月5日9时0分7秒).
// - SaleTimeText: 2024-3-5 9:8:7, no leading zeros.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "data/clock.h"

struct DayStamp {
  long long seconds = 0;

  auto operator<=>(const DayStamp&) const = default;

  // The stamp of the day a local time falls on.
  static DayStamp of(const LocalDateTime& local);
  static DayStamp ofDate(int year, int month, int day);
  // A stamp written as digits (surrounding blanks allowed). Any stamp within a
  // day is moved to that day's midnight. Empty when the text is not digits.
  static std::optional<DayStamp> parse(std::string_view text);

  std::string text() const;    // "1567267200"
  LocalDateTime date() const;  // midnight of the day
  DayStamp addDays(long long days) const { return {seconds + days * 86400}; }
};

// The first and the last day whose stamp has ten digits (2001-9-10 and
// 2286-11-21). The order table keeps its days as stamp texts and compares
// them as texts, which agree with the days' order only within these days:
// a date box whose day becomes a stamp offers no other.
inline constexpr LocalDateTime kFirstStampDay{2001, 9, 10};
inline constexpr LocalDateTime kLastStampDay{2286, 11, 21};

std::string DateTimeText(const LocalDateTime& t);
std::string SaleTimeText(const LocalDateTime& t);

// Reads a date or date-time written as DateTimeText ("2024年3月5日",
// "2024年3月5日9时8分7秒", later fields optional) or as SaleTimeText with "-" or
// "/" between the date parts ("2024-3-5", "2024-03-05 09:08:07",
// "2024/3/5 9:8"). Leading zeros and surrounding blanks are accepted; missing
// time fields are zero. Empty when the text is not such a date or names a day
// or time that does not exist (2023-2-29, 24:00).
std::optional<LocalDateTime> readDateTime(std::string_view text);
// SaleTimeText's reverse: the same reader, named for the retail database's
// sale times.
inline std::optional<LocalDateTime> parseSaleTimeText(std::string_view text) {
  return readDateTime(text);
}
