#include "stock/counts.h"

#include "data/text.h"

namespace counts {

std::optional<long long> readTyped(std::string_view text, long long lowest, long long highest) {
  const std::string t = text::trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size() || t.size() - i > 12) return std::nullopt;
  long long value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    value = value * 10 + (t[i] - '0');
  }
  if (negative) value = -value;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

std::string addTo(std::string_view column, long long delta) {
  const std::string c = "`" + std::string(column) + "`";
  return c + "=COALESCE(CAST(NULLIF(REGEXP_SUBSTR(TRIM(" + c + "), '^[-+]?[0-9]{1,15}'), '') AS " +
         "SIGNED), 0)+(" + std::to_string(delta) + ")";
}

}  // namespace counts
