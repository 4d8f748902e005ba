// Numbers held as text in grids, list views and boxes.
//
// Reading: a text that is not a number reads as 0. We read the way a
// leading-number reader (BASIC's Val) does, so a cell that starts with a
// number gives that number:
//   - ASCII blanks, tabs, CR and LF before the number are skipped;
//   - then an optional sign, digits with at most one decimal point (".5" and
//     "5." are numbers), and an optional exponent ("1e3", "2.5E-2") that is
//     only taken when digits follow the "e";
//   - reading stops at the first character that does not fit, so " 12.5 " is
//     12.5, "12abc" is 12, "1,234" is 1, "-" / "abc" / "" are 0;
//   - full-width digits, "inf", "nan" and hexadecimal are not numbers (0), and
//     a result too large for a double reads as 0.
// Writing: the shortest plain decimal (no exponent, no trailing zeros) after
// rounding to 15 significant digits, so binary noise never shows
// (0.1 + 0.2 gives "0.3", 2.50 gives "2.5", 3.0 gives "3", -0 gives "0").
// Money: two amounts are equal when they differ by at most 0.0000001; an
// amount is positive when it exceeds 0.0000001.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace num {

inline constexpr double kMoneyTolerance = 0.0000001;

double readNumber(std::string_view text);
// The optionally signed whole number at the start of the text (blanks before
// it skipped), "12.7" gives 12, anything else 0; saturates at the limits of
// long long.
long long readWhole(std::string_view text);
// A quantity from outside (a service's answer, a shared row, a typed box),
// read as readWhole reads it and taken only within [lo, hi]; nothing when it
// lies beyond (a text too long for long long is beyond every bound). A text
// that is not a number still reads as 0.
std::optional<long long> readWholeWithin(std::string_view text, long long lo, long long hi);
// Sums and products of whole numbers that say when the result does not fit
// in long long: nothing in place of a wrapped value.
std::optional<long long> addWhole(long long a, long long b);
std::optional<long long> mulWhole(long long a, long long b);
// True when the whole text, blanks around it not counted, is one number in
// the form readNumber accepts.
bool isNumber(std::string_view text);

// Shortest plain decimal form, rounded to 15 significant digits.
std::string writeNumber(double value);
// Plain decimal with at most `digits` significant digits (1..17), trailing
// zeros dropped, never an exponent: writeSignificant(12345.67, 6) is
// "12345.7", writeSignificant(1234567, 6) is "1234570". Not-a-number and
// infinities write as "0".
std::string writeSignificant(double value, int digits);
// The two precisions used for money cells: single-precision prices and totals
// (6 digits) and double-precision amounts (13 digits).
inline std::string writeNumber6(double value) { return writeSignificant(value, 6); }
inline std::string writeNumber13(double value) { return writeSignificant(value, 13); }

bool nearlyEqual(double a, double b);
bool isZero(double value);
bool isPositive(double value);  // > 0.0000001
bool isNegative(double value);  // < -0.0000001

}  // namespace num
