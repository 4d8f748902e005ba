/*
 * Tests the num helpers: readNumber and readWhole take the number leading a text and fall back to
 * 0. readWholeWithin, addWhole and mulWhole return nullopt when a value does not fit. isNumber
 * wants the whole text to be a number. The write functions print doubles as plain decimals rounded
 * to a given number of significant digits. The money comparisons treat differences within one
 * ten-millionth as zero.
 */
#include "data/numbers.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Leading whitespace and one sign are skipped, and reading stops at the first character that
// cannot continue; a dangling exponent like "1e" is dropped, leaving 1, while no digits, hex, inf,
// nan, full-width digits or an overflowing 1e999 give 0.
TEST(Numbers, ReadTakesTheLeadingNumberElseZero) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"12.5", 12.5}, {" 12.5 ", 12.5},  {"\t-3", -3},
      {"+4", 4},      {"12abc", 12},     {"1,234", 1},
      {".5", 0.5},    {"-.5", -0.5},     {"5.", 5},
      {"1e3", 1000},  {"2.5E-2", 0.025}, {"1e", 1},
      {"1e+", 1},     {"3.2.1", 3.2},    {"", 0},
      {"abc", 0},     {"-", 0},          {".", 0},
      {"- 5", 0},     {"inf", 0},        {"nan", 0},
      {"0x1A", 0},    {"１２", 0},       {"1e999", 0},
      {"真", 0},      {"007", 7},        {"0.30000000000000004", 0.30000000000000004},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(num::readNumber(c.text), c.value) << c.text;
}

// Reading stops at a point or exponent, and overflow clamps to LLONG_MAX or LLONG_MIN rather than
// giving 0.
TEST(Numbers, ReadWholeTakesLeadingDigits) {
  struct Case {
    const char* text;
    long long value;
  };
  const Case cases[] = {
      {"12", 12},
      {" 12.7", 12},
      {"-8x", -8},
      {"+3", 3},
      {"abc", 0},
      {"", 0},
      {".5", 0},
      {"1e3", 1},
      {"- 1", 0},
      {"300", 300},
      {"99999999999999999999", LLONG_MAX},
      {"-99999999999999999999", LLONG_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(num::readWhole(c.text), c.value) << c.text;
}

TEST(Numbers, BoundedReadAndCheckedArithmeticSayWhenTheyDoNotFit) {
  using num::readWholeWithin;
  EXPECT_EQ(readWholeWithin("99999", 0, 99999), 99999);
  // The range is inclusive, and text that is no number reads as 0, which here lies inside the
  // range.
  EXPECT_EQ(readWholeWithin("abc", 0, 99999), 0);  // not a number is still 0
  // Overflowing text counts as out of range, not clamped to the bound.
  for (const char* beyond : {"100000", "-1", "99999999999999999999", "-99999999999999999999"})
    EXPECT_EQ(readWholeWithin(beyond, 0, 99999), std::nullopt) << beyond;
  EXPECT_EQ(num::addWhole(LLONG_MAX - 1, 1), LLONG_MAX);
  EXPECT_EQ(num::addWhole(LLONG_MAX, 1), std::nullopt);
  EXPECT_EQ(num::addWhole(LLONG_MIN, -1), std::nullopt);
  // 3037000499 squared still fits in long long while 3037000500 squared does not; -1 times
  // LLONG_MIN overflows because LLONG_MIN has no positive counterpart.
  EXPECT_EQ(num::mulWhole(3037000499LL, 3037000499LL), 9223372030926249001LL);
  EXPECT_EQ(num::mulWhole(3037000500LL, 3037000500LL), std::nullopt);
  EXPECT_EQ(num::mulWhole(-1, LLONG_MIN), std::nullopt);
}

TEST(Numbers, IsNumberWantsTheWholeText) {
  for (const char* yes : {"12", " 12.5 ", "-0.5", "1e3", ".5"})
    EXPECT_TRUE(num::isNumber(yes)) << yes;
  for (const char* no : {"", " ", "12a", "12 3", "abc", "1e", "--1"})
    EXPECT_FALSE(num::isNumber(no)) << no;
}

// 15 significant digits hide binary noise, so 0.1+0.2 prints 0.3, and no exponent appears even for
// 1e20 or 1e-7.
TEST(Numbers, WriteIsShortestPlainDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.50, "2.5"},
      {3.0, "3"},
      {0.1 + 0.2, "0.3"},
      {-0.0, "0"},
      {0.0, "0"},
      {-12.5, "-12.5"},
      {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1234567890123460"},  // rounded to 15 digits
      {0.1 * 3, "0.3"},
      {100.0, "100"},
      {1.005, "1.005"},
      {19.99 * 3, "59.97"},
  };
  for (const Case& c : cases) EXPECT_EQ(num::writeNumber(c.value), c.text) << c.value;
}

TEST(Numbers, WriteSignificantDigits) {
  EXPECT_EQ(num::writeNumber6(12345.67), "12345.7");
  EXPECT_EQ(num::writeNumber6(static_cast<float>(12345.67)), "12345.7");
  EXPECT_EQ(num::writeNumber6(static_cast<float>(2.3)), "2.3");  // float noise gone
  EXPECT_EQ(num::writeNumber6(1234567), "1234570");
  EXPECT_EQ(num::writeNumber6(0.000123456789), "0.000123457");
  // Rounding to six digits carries 9.9999999 up to 10.
  EXPECT_EQ(num::writeNumber6(9.9999999), "10");
  EXPECT_EQ(num::writeNumber13(1.0 / 3.0), "0.3333333333333");
  EXPECT_EQ(num::writeNumber13(2.0 / 3.0 * 100), "66.66666666667");
  EXPECT_EQ(num::writeNumber13(12.5), "12.5");
  // An infinite value prints as "0".
  EXPECT_EQ(num::writeSignificant(1.0 / 0.0, 6), "0");
}

// 10.00000009 is 9e-8 away and counts equal, 3e-7 does not; sign tests need more than 1e-7, so
// 1e-7 itself is neither positive nor negative.
TEST(Numbers, MoneyToleranceIsOneTenMillionth) {
  EXPECT_TRUE(num::nearlyEqual(10.0, 10.00000009));
  EXPECT_FALSE(num::nearlyEqual(10.0, 10.0000003));
  EXPECT_TRUE(num::nearlyEqual(0.1 + 0.2, 0.3));
  EXPECT_TRUE(num::isZero(-0.00000005));
  EXPECT_FALSE(num::isZero(0.0000002));
  EXPECT_FALSE(num::isPositive(0.0000001));
  EXPECT_TRUE(num::isPositive(0.0000002));
  EXPECT_FALSE(num::isNegative(-0.0000001));
  EXPECT_TRUE(num::isNegative(-0.0000002));
}

}  // namespace
