/*
 * Reads and bounds counts, builds a relative SQL assignment for a counter column, and works out
 * from counters read before and after a write whether an unanswered relative write landed.
 */
#include "stock/counts.h"

#include "data/numbers.h"
#include "data/text.h"

namespace counts {

std::optional<long long> readTyped(std::string_view text, long long lowest, long long highest) {
  const std::string t = text::trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // At most 12 digits after the sign, so the value stays within ±999999999999 and the loop below
  // cannot overflow; a lone sign or empty text is refused.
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

std::optional<long long> readCount(std::string_view text) {
  return num::readWholeWithin(text, -kMostTotal, kMostTotal);
}

std::optional<long long> add(long long a, long long b) {
  const std::optional<long long> sum = num::addWhole(a, b);
  if (!sum || *sum > kMostTotal || *sum < -kMostTotal) return std::nullopt;
  return sum;
}

std::string addTo(std::string_view column, long long delta) {
  const std::string c = "`" + std::string(column) + "`";
  return c + "=COALESCE(CAST(NULLIF(REGEXP_SUBSTR(TRIM(" + c + "), '^[-+]?[0-9]{1,15}'), '') AS " +
         "SIGNED), 0)+(" + std::to_string(delta) + ")";
}

WriteOutcome judge(bool replied, const std::vector<long long>& before,
                   const std::optional<std::vector<long long>>& after,
                   const std::vector<long long>& delta) {
  if (replied) return WriteOutcome::Applied;
  if (!after || after->size() != before.size() || delta.size() != before.size())
    return WriteOutcome::Unknown;
  bool moved = true, same = true;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Example: before {10,3}, delta {5,0}, after {15,3} gives moved true and same false, so
    // Applied; after {10,3} gives NotApplied.
    moved = moved && (*after)[i] == before[i] + delta[i];
    same = same && (*after)[i] == before[i];
  }
  // A delta of all zeros makes moved and same equal, so neither test holds and the result is
  // ChangedMeanwhile.
  if (moved && !same) return WriteOutcome::Applied;
  if (same && !moved) return WriteOutcome::NotApplied;
  return WriteOutcome::ChangedMeanwhile;
}

}  // namespace counts
