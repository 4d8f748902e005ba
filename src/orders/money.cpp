/*
 * Converts between price texts and whole fen. readFen parses a trimmed, non-negative decimal of
 * digits only, and yuanText prints fen back in the shortest form.
 */
#include "orders/money.h"

#include "data/text.h"

namespace money {

std::optional<long long> readFen(std::string_view raw) {
  const std::string t = text::trim(raw);
  if (t.empty()) return std::nullopt;
  const auto dot = t.find('.');
  const std::string whole = t.substr(0, dot);
  const std::string frac = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  auto digits = [](const std::string& s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // ".5" is accepted as 50 and "." is refused. A whole part over 12 digits is refused, so fen·100
  // stays within long long.
  if ((whole.empty() && frac.empty()) || !digits(whole) || !digits(frac) || whole.size() > 12) {
    return std::nullopt;
  }
  long long fen = 0;
  for (char c : whole) fen = fen * 10 + (c - '0');
  fen *= 100;
  if (!frac.empty()) fen += (frac[0] - '0') * 10;
  if (frac.size() > 1) fen += frac[1] - '0';
  // 1.255 gives 100 + 20 + 5 + 1 = 126 fen, and 1.999 carries to 200 by plain addition.
  if (frac.size() > 2 && frac[2] >= '5') fen += 1;  // half up
  return fen;
}

std::string yuanText(long long fen) {
  const bool negative = fen < 0;
  // The magnitude is taken as −(fen+1)+1 in unsigned, so negating the lowest long long cannot
  // overflow.
  const unsigned long long a = negative ? static_cast<unsigned long long>(-(fen + 1)) + 1
                                        : static_cast<unsigned long long>(fen);
  std::string out = (negative ? "-" : "") + std::to_string(a / 100);
  const unsigned long long cents = a % 100;
  if (cents != 0) {
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    // A trailing zero of the cents is dropped: 105 becomes "1.05", and 1290 becomes "12.9".
    if (cents % 10 != 0) out += static_cast<char>('0' + cents % 10);
  }
  return out;
}

}  // namespace money
