// The list answers of the seller pages: items separated by "<br />", a fixed
// number of items per record. Items may be empty (an order without an area),
// so every item is kept; the one empty piece after a closing separator is
// not an item. An answer whose item count is not a whole number of records
// is refused as a whole rather than read with every field shifted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mall {

inline constexpr std::string_view kItemSeparator = "<br />";

// The records of an answer (none for an empty answer); nothing when the
// item count is not a multiple of `itemsPerRecord`.
std::optional<std::vector<std::vector<std::string>>> splitRecords(std::string_view answer,
                                                                  std::size_t itemsPerRecord);

}  // namespace mall

#include "data/day_time.h"

namespace mall {

// The stop dates an order carries, as the mall writes them: the day asked,
// "*", then the first and the last stopped day joined by "|" (dates such
// as 2024-6-12). Nothing unless the text has exactly that shape, both days
// are dates and the first is not after the last.
struct StopPeriod {
  DayStamp from;
  DayStamp to;
};
std::optional<StopPeriod> parseStopDates(std::string_view text);

}  // namespace mall
