/*
 * Checks the calendar and clock helpers. DayStamp turns a local date into the Unix seconds of that
 * day's midnight and back again. LocalDateTime does calendar arithmetic, FakeClock is a settable
 * clock, and DateTimeText, SaleTimeText and readDateTime write and read date text. Local times are
 * read as a fixed UTC+8 clock, so stamps must not change with the process time zone, and ZoneGuard
 * switches TZ to prove it. Only SystemClock's stamp depends on the zone, because it starts from
 * the real time of day.
 */
#include "data/day_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "data/clock.h"

namespace {

// Sets TZ for the duration of a test and puts the old value back.
class ZoneGuard {
 public:
  // Keeps any existing TZ before overwriting it; tzset runs after setenv so that later localtime_r
  // calls see the new zone.
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts TZ back, or removes it if it was unset before, then reloads the zone so the next test
  // starts from the process's own setting.
  ~ZoneGuard() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was unset, so the destructor can tell unset apart from set to an empty value.
  std::optional<std::string> old_;
};

class DayStampInZone : public ::testing::TestWithParam<const char*> {};

TEST_P(DayStampInZone, MidnightStampIsTheSameInEveryZone) {
  ZoneGuard zone(GetParam());
  // 1567267200 is 2019-08-31 16:00 UTC, the midnight of 1 September at UTC+8, in every zone.
  EXPECT_EQ(DayStamp::ofDate(2019, 9, 1).seconds, 1567267200);
  EXPECT_EQ(DayStamp::ofDate(2019, 9, 1).text(), "1567267200");
  // Any time of the day gives its midnight.
  EXPECT_EQ(DayStamp::of({2019, 9, 1, 23, 59, 59, 999}).seconds, 1567267200);
  // The next midnight is exactly 86400 seconds on, so every stamp lands on a day boundary.
  EXPECT_EQ(DayStamp::of({2019, 9, 2, 0, 0, 0, 0}).seconds, 1567267200 + 86400);
  // Back from the stamp to the date.
  EXPECT_EQ(DayStamp{1567267200}.date(), (LocalDateTime{2019, 9, 1}));
  // parse trims spaces and rounds down to the day: 1567300000 - 1567267200 = 32800 seconds, less
  // than a day, so it gives the same midnight.
  EXPECT_EQ(DayStamp::parse(" 1567300000 ")->seconds, 1567267200);
  // Local 1970-01-01 08:00:00 is stamp 0.
  EXPECT_EQ(unixSeconds({1970, 1, 1, 8, 0, 0, 0}), 0);
  EXPECT_EQ(unixMilliseconds({2019, 9, 1, 0, 0, 0, 123}), 1567267200123);
}

TEST_P(DayStampInZone, SystemClockStampFollowsTheUtcPlus8Rule) {
  ZoneGuard zone(GetParam());
  std::tm tm{};
  const std::time_t probe = std::time(nullptr);
  localtime_r(&probe, &tm);
  // Stamp = real Unix time + the zone's offset from UTC - 8 hours.
  const long long expected = static_cast<long long>(probe) + tm.tm_gmtoff - 8 * 3600;
  const long long got = SystemClock().unixSeconds();
  // The five-second margin covers the time between reading the probe and reading the clock.
  EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 5.0);
}

INSTANTIATE_TEST_SUITE_P(Zones, DayStampInZone,
                         ::testing::Values("UTC", "Asia/Shanghai", "America/New_York"));

TEST(DayStamp, ParseRejectsNonDigits) {
  for (const char* bad : {"", "abc", "12a", "-5", "1.5", "1234567890123"})
    EXPECT_FALSE(DayStamp::parse(bad).has_value()) << bad;
}

TEST(DayStamp, TheDaysOfTenDigitStampsAreExactlyTheFirstToTheLast) {
  // The day before kFirstStampDay gives 1000051200 - 86400 = 999964800, which has nine digits; the
  // day after kLastStampDay gives 9999993600 + 86400 = 10000080000, which has eleven.
  EXPECT_EQ(DayStamp::of(kFirstStampDay).text(), "1000051200");
  EXPECT_EQ(DayStamp::of(kLastStampDay).text(), "9999993600");
  EXPECT_EQ(DayStamp::of(kFirstStampDay).addDays(-1).text().size(), 9u);
  EXPECT_EQ(DayStamp::of(kLastStampDay).addDays(1).text().size(), 11u);
}

TEST(LocalDateTime, CalendarArithmetic) {
  const LocalDateTime leap{2024, 2, 28, 23, 30, 0, 0};
  EXPECT_EQ(leap.addDays(1), (LocalDateTime{2024, 2, 29, 23, 30, 0, 0}));
  EXPECT_EQ(leap.addDays(2), (LocalDateTime{2024, 3, 1, 23, 30, 0, 0}));
  EXPECT_EQ(leap.addSeconds(1800), (LocalDateTime{2024, 2, 29, 0, 0, 0, 0}));
  EXPECT_EQ((LocalDateTime{2024, 1, 1}).addDays(-1), (LocalDateTime{2023, 12, 31}));
  // Going back one millisecond borrows through second, minute, hour, day, month and year.
  EXPECT_EQ((LocalDateTime{2000, 1, 1}).addMilliseconds(-1),
            (LocalDateTime{1999, 12, 31, 23, 59, 59, 999}));
  // Weekdays count from Sunday as 0, and 1969-12-28 shows that dates before 1970 work too.
  EXPECT_EQ((LocalDateTime{2024, 3, 5}).weekday(), 2);  // a Tuesday
  EXPECT_EQ((LocalDateTime{1969, 12, 28}).weekday(), 0);
  EXPECT_EQ((LocalDateTime{2024, 3, 1}).secondsSince({2024, 2, 28}), 2 * 86400);
  EXPECT_FALSE((LocalDateTime{2023, 2, 29}).isValid());
  EXPECT_TRUE((LocalDateTime{2000, 2, 29}).isValid());
  // 1900 is divisible by 100 but not by 400, so it is not a leap year, unlike 2000.
  EXPECT_FALSE((LocalDateTime{1900, 2, 29}).isValid());
  EXPECT_LT((LocalDateTime{2024, 3, 5, 9}), (LocalDateTime{2024, 3, 5, 10}));
  EXPECT_EQ(fromUnixSeconds(1567267200), (LocalDateTime{2019, 9, 1}));
  // -1 ms floors to the millisecond before the epoch instead of rounding toward zero, which is
  // 07:59:59.999 on the UTC+8 clock.
  EXPECT_EQ(fromUnixMilliseconds(-1), (LocalDateTime{1970, 1, 1, 7, 59, 59, 999}));
}

TEST(FakeClock, StandsStillUntilMoved) {
  FakeClock clock({2024, 3, 5, 23, 59, 59, 500});
  EXPECT_EQ(clock.now(), clock.now());
  clock.advanceMilliseconds(500);
  EXPECT_EQ(clock.now(), (LocalDateTime{2024, 3, 6, 0, 0, 0, 0}));
  clock.advanceDays(-6);
  EXPECT_EQ(clock.now(), (LocalDateTime{2024, 2, 29, 0, 0, 0, 0}));
  clock.set({2019, 9, 1, 8, 35, 0, 0});
  // 08:35 is 30900 seconds after midnight, so the stamp is 1567267200 + 30900.
  EXPECT_EQ(clock.unixSeconds(), 1567298100);
  EXPECT_EQ(clock.unixMilliseconds(), 1567298100000);
}

TEST(DateTimeText, DropsOnlyTrailingZeroFields) {
  struct Case {
    LocalDateTime t;
    const char* text;
  };
  // Only trailing zero time fields are dropped; a zero hour or minute stays when a later field is
  // non-zero, and the date part is always written.
  const Case cases[] = {
      {{2024, 3, 5, 9, 8, 7}, "2024年3月5日9时8分7秒"},
      {{2024, 3, 5, 9, 8, 0}, "2024年3月5日9时8分"},
      {{2024, 3, 5, 9, 0, 0}, "2024年3月5日9时"},
      {{2024, 3, 5, 0, 0, 0}, "2024年3月5日"},
      {{2024, 3, 5, 9, 0, 7}, "2024年3月5日9时0分7秒"},
      {{2024, 3, 5, 0, 0, 7}, "2024年3月5日0时0分7秒"},
      {{2024, 3, 5, 0, 5, 0}, "2024年3月5日0时5分"},
      {{2019, 12, 31, 23, 59, 59}, "2019年12月31日23时59分59秒"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeText(c.t), c.text);
    EXPECT_EQ(readDateTime(c.text), c.t) << c.text;
  }
  // Milliseconds are not part of the text.
  EXPECT_EQ(DateTimeText({2024, 3, 5, 0, 0, 0, 999}), "2024年3月5日");
}

TEST(SaleTimeText, WritesWithoutLeadingZerosAndReadsBack) {
  EXPECT_EQ(SaleTimeText({2024, 3, 5, 9, 8, 7}), "2024-3-5 9:8:7");
  EXPECT_EQ(SaleTimeText({2024, 12, 25, 0, 0, 0}), "2024-12-25 0:0:0");
  EXPECT_EQ(parseSaleTimeText("2024-3-5 9:8:7"), (LocalDateTime{2024, 3, 5, 9, 8, 7}));
}

TEST(ReadDateTime, AcceptsTheWrittenFormsAndRejectsTheRest) {
  struct Case {
    const char* text;
    std::optional<LocalDateTime> t;
  };
  // Accepted: '-' or '/' separators, surrounding spaces, leading zeros, and time fields cut short
  // from the end. Rejected: impossible dates or times, mixed separators, trailing junk, a skipped
  // minute field, a date without its day, and undivided digits.
  const Case cases[] = {
      {"2024-03-05 09:08:07", LocalDateTime{2024, 3, 5, 9, 8, 7}},
      {"  2024/3/5 9:8  ", LocalDateTime{2024, 3, 5, 9, 8, 0}},
      {"2024-3-5", LocalDateTime{2024, 3, 5}},
      {"2024-3-5 23", LocalDateTime{2024, 3, 5, 23}},
      {"2019年9月1日", LocalDateTime{2019, 9, 1}},
      {"2019年09月01日8时", LocalDateTime{2019, 9, 1, 8}},
      {"2023-2-29", std::nullopt},
      {"2024-3-5 24:00:00", std::nullopt},
      {"2024-3-5 9:60", std::nullopt},
      {"2024-3/5", std::nullopt},
      {"2024-3-5 9:8:7x", std::nullopt},
      {"2019年9月1日8时7秒", std::nullopt},
      {"2019年9月", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"20240305", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readDateTime(c.text), c.t) << c.text;
}

}  // namespace
