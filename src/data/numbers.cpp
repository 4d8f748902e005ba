/*
 * Reads numbers leniently out of text and writes them in plain decimal. leadingNumber finds the
 * number-shaped prefix after leading blanks; readNumber converts it, and isNumber requires it to
 * fill the text up to trailing blanks. readWhole parses integers digit by digit with saturation,
 * and the add and multiply helpers give no value on overflow. writeSignificant rounds through
 * printf's exponent form, then lays the digits out without an exponent.
 */
#include "data/numbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace num {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the leading number starts and how long it is (0 when there is none).
struct Span {
  std::size_t start = 0;
  std::size_t length = 0;
};

// At least one digit is needed before or after the point, so "5." and ".5" count while "." and "-"
// give length 0; an exponent is taken only when digits follow it, so "3e5x" yields "3e5" but "3e"
// yields "3".
Span leadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  const std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return {start, 0};
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return {start, i - start};
}

}  // namespace

double readNumber(std::string_view text) {
  const Span span = leadingNumber(text);
  if (span.length == 0) return 0.0;
  std::string_view n = text.substr(span.start, span.length);
  // from_chars takes no "+" sign, so the sign is handled here.
  bool negative = false;
  if (n.front() == '+' || n.front() == '-') {
    negative = n.front() == '-';
    n.remove_prefix(1);
  }
  double v = 0.0;
  const auto result = std::from_chars(n.data(), n.data() + n.size(), v);
  // Out-of-range input such as "1e999" fails or comes back infinite and reads as 0, the same as
  // text with no number.
  if (result.ec != std::errc() || !std::isfinite(v)) return 0.0;
  return negative ? -v : v;
}

long long readWhole(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int d = text[i] - '0';
    // Saturates: this stops before v * 10 + d would pass LLONG_MAX and returns the limit for the
    // sign, so twenty nines give LLONG_MAX; reading ends at the first non-digit, and "12abc" gives
    // 12.
    if (v > (LLONG_MAX - d) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    v = v * 10 + d;
  }
  return negative ? -v : v;
}

std::optional<long long> readWholeWithin(std::string_view text, long long lo, long long hi) {
  const long long v = readWhole(text);
  // Text with no digits reads as 0, so it passes whenever 0 lies within lo..hi.
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<long long> addWhole(long long a, long long b) {
  long long sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

std::optional<long long> mulWhole(long long a, long long b) {
  long long product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

bool isNumber(std::string_view text) {
  const Span span = leadingNumber(text);
  if (span.length == 0) return false;
  for (std::size_t i = span.start + span.length; i < text.size(); ++i)
    if (!isBlank(text[i])) return false;
  return true;
}

std::string writeSignificant(double value, int digits) {
  if (!std::isfinite(value) || value == 0.0) return "0";
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  // "%.*e" rounds to the wanted number of significant digits; we then lay the
  // digits out in plain decimal form.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
  std::string_view s(buf);
  const bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t ePos = s.find('e');
  std::string mant;
  for (char c : s.substr(0, ePos))
    if (isDigit(c)) mant += c;
  int exp = std::atoi(std::string(s.substr(ePos + 1)).c_str());
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  if (mant == "0") return "0";

  std::string out;
  const int n = static_cast<int>(mant.size());
  // 1234.5678 with 6 digits prints as 1.23457e+03: mantissa 123457, exponent 3, so the middle
  // branch splits after four digits, giving 1234.57. 1.5e20 with 15 digits takes this branch and
  // is padded with zeros.
  if (exp >= n - 1) {
    out = mant + std::string(static_cast<std::size_t>(exp - (n - 1)), '0');
  } else if (exp >= 0) {
    out = mant.substr(0, static_cast<std::size_t>(exp + 1)) + "." +
          mant.substr(static_cast<std::size_t>(exp + 1));
  } else {
    // 0.00125 gives mantissa 125 and exponent -3: "0.", two zeros, then 125.
    out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + mant;
  }
  return negative ? "-" + out : out;
}

std::string writeNumber(double value) { return writeSignificant(value, 15); }

// All four use the same tolerance, so any finite value is exactly one of zero, positive or
// negative.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= kMoneyTolerance; }
bool isZero(double value) { return std::fabs(value) <= kMoneyTolerance; }
bool isPositive(double value) { return value > kMoneyTolerance; }
bool isNegative(double value) { return value < -kMoneyTolerance; }

}  // namespace num
