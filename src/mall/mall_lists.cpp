#include "mall/mall_lists.h"

#include "data/text.h"

namespace mall {

std::optional<std::vector<std::vector<std::string>>> splitRecords(std::string_view answer,
                                                                  std::size_t itemsPerRecord) {
  std::vector<std::vector<std::string>> records;
  if (itemsPerRecord == 0) return std::nullopt;
  if (text::trim(answer).empty()) return records;
  std::vector<std::string> items = text::splitKeepEmpty(answer, kItemSeparator);
  // The service ends every item with the separator, the last one too; a
  // trailing line break after it is no item either.
  if (!items.empty() && text::trim(items.back()).empty()) items.pop_back();
  if (items.size() % itemsPerRecord != 0) return std::nullopt;
  records.reserve(items.size() / itemsPerRecord);
  for (std::size_t i = 0; i < items.size(); i += itemsPerRecord) {
    records.emplace_back(
        std::make_move_iterator(items.begin() + static_cast<long>(i)),
        std::make_move_iterator(items.begin() + static_cast<long>(i + itemsPerRecord)));
  }
  return records;
}

}  // namespace mall

namespace mall {

std::optional<StopPeriod> parseStopDates(std::string_view stopText) {
  const std::vector<std::string> parts = text::splitKeepEmpty(text::trim(stopText), "*");
  if (parts.size() != 2) return std::nullopt;
  const std::vector<std::string> days = text::splitKeepEmpty(parts[1], "|");
  if (days.size() != 2) return std::nullopt;
  const auto from = readDateTime(days[0]);
  const auto to = readDateTime(days[1]);
  if (!from || !to) return std::nullopt;
  StopPeriod p{DayStamp::of(*from), DayStamp::of(*to)};
  if (p.to < p.from) return std::nullopt;
  return p;
}

}  // namespace mall
