// Money of the statistics and settlements, exact: whole fen in a 64-bit
// integer, never a floating type. Prices come as texts of the product table
// ("2.5", "1.25", "3"); a price with more than two places is rounded half up
// to the fen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace money {

// The fen of a price text (blanks around it allowed); nothing when the text
// is empty or not a plain non-negative decimal number.
std::optional<long long> readFen(std::string_view text);
// Yuan in the shortest plain decimal form: 1250 → "12.5", 300 → "3",
// -5 → "-0.05".
std::string yuanText(long long fen);

}  // namespace money
