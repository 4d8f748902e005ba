// Counts of the stock and the bottle ledger: how a typed count is read, and
// how a shared counter column of the cloud is changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace counts {

// A typed whole number between `lowest` and `highest`: blanks around it are
// allowed, an optional sign, digits only ("12a", "1.5", "1e3" and "" are no
// number). Nothing when the text is not such a number or out of range.
std::optional<long long> readTyped(std::string_view text, long long lowest, long long highest);

// The assignment that changes a counter column by `delta` relative to what
// the database holds at that moment: "`column`=<column read as a whole
// number>+(delta)". Several workstations change the same counters, so a total
// computed from a list loaded earlier would overwrite the changes made since.
// The column is text in the cloud: what is no whole number at its start
// (empty, "abc") counts as 0 and "12.5" as 12, as the lists read it, rather
// than make the database refuse the statement.
std::string addTo(std::string_view column, long long delta);

}  // namespace counts
