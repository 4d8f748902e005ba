/*
 * Converts between calendar wall times and day or millisecond counts, and supplies a real clock
 * and a settable one. Every shift goes through a linear millisecond count since local 1970-01-01
 * (wallMilliseconds) and back (fromWallMilliseconds), with dates mapped through day numbers. Unix
 * stamps subtract a fixed eight-hour offset rather than consulting a time zone. FakeClock guards
 * its time with a mutex so it can be advanced while other threads read it.
 */
#include "data/clock.h"

#include <chrono>
#include <ctime>

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kMsPerDay = kSecondsPerDay * 1000;
// The wall clock is taken as UTC+8 for Unix stamps.
constexpr long long kStampOffsetSeconds = 8 * 3600;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm,
// exact for every year we can hold).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February are counted as months 10 and 11 of the previous year, which starts in
  // March, so the leap day falls last in the year.
  y -= m <= 2;
  // Floor division into 400-year eras of 146097 days; subtracting 399 makes negative years round
  // down.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil: z = 0 yields year 1970, month 1, day 1.
void civilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(y + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// Rounds toward negative infinity, unlike /: floorDiv(-1, 1000) is -1 rather than 0, so times
// before 1970 fall into the right day and second.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Milliseconds since local 1970-01-01 00:00:00 of the wall time.
long long wallMilliseconds(const LocalDateTime& t) {
  return t.dayNumber() * kMsPerDay + ((t.hour * 60LL + t.minute) * 60LL + t.second) * 1000LL +
         t.millisecond;
}

LocalDateTime fromWallMilliseconds(long long ms) {
  // rest always lands in [0, kMsPerDay), keeping each field in range; ms = -1 gives day -1, that
  // is 1969-12-31, at 23:59:59.999.
  const long long days = floorDiv(ms, kMsPerDay);
  long long rest = ms - days * kMsPerDay;
  LocalDateTime t = LocalDateTime::fromDayNumber(days);
  t.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  t.second = static_cast<int>(rest % 60);
  rest /= 60;
  t.minute = static_cast<int>(rest % 60);
  t.hour = static_cast<int>(rest / 60);
  return t;
}

}  // namespace

bool LocalDateTime::isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int LocalDateTime::daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 gives 0, so isValid rejects any day in it.
  if (m < 1 || m > 12) return 0;
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

bool LocalDateTime::isValid() const {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
         second >= 0 && second < 60 && millisecond >= 0 && millisecond < 1000;
}

LocalDateTime LocalDateTime::date() const { return {year, month, day, 0, 0, 0, 0}; }

long long LocalDateTime::dayNumber() const {
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

LocalDateTime LocalDateTime::fromDayNumber(long long days) {
  LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  return t;
}

LocalDateTime LocalDateTime::addDays(long long days) const {
  LocalDateTime t = fromDayNumber(dayNumber() + days);
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.millisecond = millisecond;
  return t;
}

LocalDateTime LocalDateTime::addSeconds(long long seconds) const {
  return addMilliseconds(seconds * 1000);
}

LocalDateTime LocalDateTime::addMilliseconds(long long ms) const {
  return fromWallMilliseconds(wallMilliseconds(*this) + ms);
}

// Sunday is 0: day 0 gives (0 + 11) % 7 = 4. Adding 11 rather than 4 keeps the sum non-negative
// when dayNumber() % 7 is as low as -6.
int LocalDateTime::weekday() const {
  // 1970-01-01 was a Thursday.
  return static_cast<int>(((dayNumber() % 7) + 11) % 7);
}

// Whole seconds rounded down: being 0.5 s earlier than other gives -1.
long long LocalDateTime::secondsSince(const LocalDateTime& other) const {
  return floorDiv(wallMilliseconds(*this) - wallMilliseconds(other), 1000);
}

// The wall time is read as UTC+8 whatever the machine's zone, so local midnight on 1970-01-01
// gives -28800.
long long unixSeconds(const LocalDateTime& local) {
  return floorDiv(wallMilliseconds(local), 1000) - kStampOffsetSeconds;
}

long long unixMilliseconds(const LocalDateTime& local) {
  return wallMilliseconds(local) - kStampOffsetSeconds * 1000;
}

LocalDateTime fromUnixSeconds(long long seconds) {
  return fromWallMilliseconds((seconds + kStampOffsetSeconds) * 1000);
}

LocalDateTime fromUnixMilliseconds(long long ms) {
  return fromWallMilliseconds(ms + kStampOffsetSeconds * 1000);
}

LocalDateTime SystemClock::now() const {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const long long ms = duration_cast<milliseconds>(since).count();
  // Seconds are rounded down so that the millisecond part below stays in 0..999 even for stamps
  // before 1970.
  const std::time_t secs = static_cast<std::time_t>(floorDiv(ms, 1000));
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  // A leap second shows as :59 so the value stays a valid wall time.
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  t.millisecond = static_cast<int>(ms - floorDiv(ms, 1000) * 1000);
  return t;
}

LocalDateTime FakeClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::set(const LocalDateTime& t) {
  std::lock_guard lock(mutex_);
  now_ = t;
}

void FakeClock::advanceSeconds(long long seconds) { advanceMilliseconds(seconds * 1000); }

// Advancing is one locked read-modify-write, so advances made at the same time from different
// threads are not lost.
void FakeClock::advanceMilliseconds(long long ms) {
  std::lock_guard lock(mutex_);
  now_ = now_.addMilliseconds(ms);
}

void FakeClock::advanceDays(long long days) {
  std::lock_guard lock(mutex_);
  now_ = now_.addDays(days);
}
