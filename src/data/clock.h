// The wall clock of the station, passed to whatever needs "now" so tests can
// give a fixed or advancing time.
//
// Times are local wall-clock values. The services this program talks to count
// Unix times from local 1970-01-01 08:00:00, i.e. the wall clock is taken as
// UTC+8 whatever time zone the machine is set to; unixSeconds() follows that
// rule so that stamps agree with the peers on any machine.
#pragma once

#include <compare>
#include <mutex>

struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  auto operator<=>(const LocalDateTime&) const = default;

  // A calendar date-time (Gregorian, years 1..9999) with every field in range.
  bool isValid() const;
  // Midnight of the same day.
  LocalDateTime date() const;
  // Days since 1970-01-01 of this date (negative before it).
  long long dayNumber() const;
  // The date of a day number, at midnight.
  static LocalDateTime fromDayNumber(long long days);
  LocalDateTime addDays(long long days) const;
  LocalDateTime addSeconds(long long seconds) const;
  LocalDateTime addMilliseconds(long long ms) const;
  // 0 = Sunday .. 6 = Saturday.
  int weekday() const;
  // Whole seconds from other to this (negative when other is later).
  long long secondsSince(const LocalDateTime& other) const;

  static bool isLeapYear(int year);
  static int daysInMonth(int year, int month);  // 0 for a month outside 1..12
};

// Unix seconds of a local wall time taken as UTC+8 (10 digits for present-day
// times), and the 13-digit milliseconds form.
long long unixSeconds(const LocalDateTime& local);
long long unixMilliseconds(const LocalDateTime& local);
// The local wall time of such a stamp.
LocalDateTime fromUnixSeconds(long long seconds);
LocalDateTime fromUnixMilliseconds(long long ms);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;

  long long unixSeconds() const { return ::unixSeconds(now()); }
  long long unixMilliseconds() const { return ::unixMilliseconds(now()); }
};

// The machine's local time (time zone as the system is set).
class SystemClock : public Clock {
 public:
  LocalDateTime now() const override;
};

// A clock that stands still until it is set or advanced. Safe to read from
// worker threads while a test moves it.
class FakeClock : public Clock {
 public:
  FakeClock() = default;
  explicit FakeClock(const LocalDateTime& start) : now_(start) {}

  LocalDateTime now() const override;
  void set(const LocalDateTime& t);
  void advanceSeconds(long long seconds);
  void advanceMilliseconds(long long ms);
  void advanceDays(long long days);

 private:
  mutable std::mutex mutex_;
  LocalDateTime now_{2024, 1, 1, 8, 0, 0, 0};
};
