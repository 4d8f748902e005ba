#include "retail/money.h"

#include <cmath>
#include <string>

#include "data/numbers.h"

namespace money {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

Cents clamp(__int128 v) {
  if (v > kLimit) return kLimit;
  if (v < -kLimit) return -kLimit;
  return static_cast<Cents>(v);
}

__int128 divideRounded128(__int128 a, __int128 b) {
  __int128 q = a / b;
  const __int128 r = a % b;
  const __int128 twice = (r < 0 ? -r : r) * 2;
  if (twice >= b) q += a < 0 ? -1 : 1;
  return q;
}

// readCents, telling in *finer whether the number has a non-zero digit
// below the fen (which readCents rounds away).
Cents parseCents(std::string_view s, bool* isNumber, bool* finer) {
  if (isNumber) *isNumber = false;
  if (finer) *finer = false;
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string digits;
  long long integerDigits = 0;
  while (i < s.size() && isDigit(s[i])) digits.push_back(s[i++]), ++integerDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) digits.push_back(s[i++]);
  }
  if (digits.empty()) return 0;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) {
        // Far beyond any amount either way; the cap only keeps the count finite.
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
    }
  }
  // The digits of value × 100: the first `whole` of them are the whole
  // hundredths, the next one decides the rounding.
  long long whole = integerDigits + exponent + 2;
  std::size_t lead = 0;
  while (lead + 1 < digits.size() && digits[lead] == '0') ++lead, --whole;
  digits.erase(0, lead);
  if (isNumber) *isNumber = true;
  if (digits == "0") return 0;
  if (finer) {
    for (std::size_t k = whole < 0 ? 0 : static_cast<std::size_t>(whole); k < digits.size(); ++k)
      if (digits[k] != '0') *finer = true;
  }
  __int128 value = 0;
  char roundDigit = '0';
  if (whole <= 0) {
    roundDigit = whole == 0 ? digits[0] : '0';
  } else {
    if (whole > 18) return 0;  // far beyond the limit: not an amount
    for (long long k = 0; k < whole; ++k) {
      const char d = k < static_cast<long long>(digits.size()) ? digits[k] : '0';
      value = value * 10 + (d - '0');
    }
    if (whole < static_cast<long long>(digits.size())) roundDigit = digits[whole];
  }
  if (roundDigit >= '5') value += 1;
  if (value > kLimit) return 0;
  return static_cast<Cents>(negative ? -value : value);
}

}  // namespace

Cents readCents(std::string_view s, bool* isNumber) { return parseCents(s, isNumber, nullptr); }

bool finerThanCents(std::string_view text) {
  bool finer = false;
  parseCents(text, nullptr, &finer);
  return finer;
}

std::string centsText(Cents value) {
  const bool negative = value < 0;
  const unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
  std::string out = negative ? "-" : "";
  out += std::to_string(a / 100);
  const unsigned frac = static_cast<unsigned>(a % 100);
  if (frac == 0) return out;
  out += '.';
  out += static_cast<char>('0' + frac / 10);
  if (frac % 10 != 0) out += static_cast<char>('0' + frac % 10);
  return out;
}

std::string centsText2(Cents value) {
  const bool negative = value < 0;
  const unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
  const unsigned frac = static_cast<unsigned>(a % 100);
  std::string out = negative ? "-" : "";
  out += std::to_string(a / 100) + ".";
  out += static_cast<char>('0' + frac / 10);
  out += static_cast<char>('0' + frac % 10);
  return out;
}

Cents fromReal(double value) {
  // A value with at most two decimals (every amount the program stores) is
  // the double nearest to its hundredths over 100, which is exactly what the
  // division gives back: its 15-digit text is those hundredths, so they are
  // taken without writing and reading the text.
  if (std::fabs(value) < 1e12) {
    const Cents cents = std::llround(value * 100);
    if (static_cast<double>(cents) / 100.0 == value) return cents;
  }
  return readCents(num::writeNumber(value));
}

double toReal(Cents value) { return static_cast<double>(value) / 100.0; }

long long divideRounded(long long a, long long b) {
  return static_cast<long long>(divideRounded128(a, b));
}

Cents lineAmount(Cents quantity, Cents unitPrice) {
  return clamp(divideRounded128(static_cast<__int128>(quantity) * unitPrice, 100));
}

Cents quantityFor(Cents amount, Cents unitPrice) {
  if (unitPrice <= 0) return 0;
  return clamp(divideRounded128(static_cast<__int128>(amount) * 100, unitPrice));
}

}  // namespace money
