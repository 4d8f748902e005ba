// Exact amounts of the counter: money in fen and quantities in hundredths,
// both held as whole numbers, never as floating point. A total of 12345.67
// stays 12345.67 on the screen, in the database and on the receipt.
//
// Texts are read the way every number cell of the program is read (a leading
// number, blanks before it skipped, anything else reads as 0; see
// data/numbers.h), but from the decimal digits themselves, rounded half up
// (away from zero) to two decimals: "1.005" is 1.01, "12.5" is 12.50.
#pragma once

#include <string>
#include <string_view>

namespace money {

// Hundredths: fen for money, hundredths of a unit for quantities.
using Cents = long long;

// Values beyond this (in hundredths) are not amounts a counter takes; a text
// that reads beyond it reads as 0, like any text that is not a number.
inline constexpr Cents kLimit = 1'000'000'000'000'000LL;  // 10^15

// The text's leading number in hundredths, rounded half up. *isNumber (when
// given) tells whether there was a number at all.
Cents readCents(std::string_view text, bool* isNumber = nullptr);
// True when the text's leading number (as readCents reads it) has a digit
// other than 0 below the fen: "1.234" and "1e-3" are, "1.230" is not.
bool finerThanCents(std::string_view text);
// The shortest plain form: 1250 is "12.5", 300 is "3", -50 is "-0.5".
std::string centsText(Cents value);
// Always two decimals: 750 is "7.50", 3 is "0.03".
std::string centsText2(Cents value);
// A number the database holds as REAL (its shortest 15-digit form is the
// value that was stored) in hundredths.
Cents fromReal(double value);
// The value as a REAL for the database: the rounded figure, nothing more.
double toReal(Cents value);

// a / b rounded half away from zero; b must be positive.
long long divideRounded(long long a, long long b);
// A line amount in fen: quantity (hundredths) × unit price (fen), rounded
// half up to the fen.
Cents lineAmount(Cents quantity, Cents unitPrice);
// The quantity (hundredths) that an amount of money buys at a unit price,
// rounded half up to two decimals; 0 when the price is not positive.
Cents quantityFor(Cents amount, Cents unitPrice);

}  // namespace money
