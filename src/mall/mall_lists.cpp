#include "mall/mall_lists.h"

#include "data/text.h"

namespace mall {

std::optional<std::vector<std::vector<std::string>>> splitRecords(std::string_view answer,
                                                                  std::size_t itemsPerRecord) {
  std::vector<std::vector<std::string>> records;
  if (itemsPerRecord == 0) return std::nullopt;
  if (text::trim(answer).empty()) return records;
  // The service ends every item with the separator, the last one too; what
  // follows the last separator is no item when it is blank (a line break).
  const std::string_view sep = kItemSeparator;
  std::size_t end = answer.rfind(sep);
  end = end == std::string_view::npos ? 0 : end + sep.size();
  if (!text::trim(answer.substr(end)).empty()) end = answer.size();
  // Each record is made whole from the answer (no list of items between).
  std::vector<std::string> record;
  std::size_t pos = 0;
  while (pos < end) {
    std::size_t hit = answer.find(sep, pos);
    if (hit == std::string_view::npos || hit >= end) hit = end;
    if (record.empty()) record.reserve(itemsPerRecord);
    record.emplace_back(answer.substr(pos, hit - pos));
    if (record.size() == itemsPerRecord) records.push_back(std::move(record)), record = {};
    pos = hit + sep.size();
    if (hit == end) break;
  }
  // An item left over: the answer does not split into whole records.
  if (!record.empty()) return std::nullopt;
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
