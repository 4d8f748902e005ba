// Counts of the stock and the bottle ledger: how a typed count is read, and
// how a shared counter column of the cloud is changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace counts {

// The largest count a product's totals or a person's owed bottles and crates
// may hold (12 digits): a cloud value beyond it is no count of this station
// (a slip typed into another program, a broken row) and is refused where it
// is read, and no sum of counts within it can overflow.
inline constexpr long long kMostTotal = 999'999'999'999;

// A count as the lists read it: its leading whole number ("" and "abc" are 0,
// "12.5" is 12); nothing when it lies beyond ±kMostTotal.
std::optional<long long> readCount(std::string_view text);
// a + b, or nothing when the sum lies beyond ±kMostTotal (or overflows).
std::optional<long long> add(long long a, long long b);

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

// What a relative write of counters did. Every relay request can time out,
// and the relay may have run a write whose reply never came: then the row is
// read again and compared with what it held right before the write.
enum class WriteOutcome {
  Applied,           // the relay said so, or the counters moved by exactly the write
  NotApplied,        // no reply, and the counters are as they were before
  ChangedMeanwhile,  // no reply, and the counters moved otherwise: another
                     // workstation changed them too; whether ours is in is unknown
  Unknown,           // no reply, and the row could not be read again either
};
// `before`: the counters read right before the write; `after`: read right
// after it (nothing when that read failed); `delta`: what the write adds to
// each. `replied`: the relay answered that it ran the write.
WriteOutcome judge(bool replied, const std::vector<long long>& before,
                   const std::optional<std::vector<long long>>& after,
                   const std::vector<long long>& delta);

}  // namespace counts
