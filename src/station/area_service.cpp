/*
 * Fetches administrative divisions level by level and keeps the four choice lists of the
 * delivery-area window. AreaPicker starts from the built-in provinces. Each choose() clears the
 * levels below and asks AreaService::children() for the next one. children() sends a time-stamped
 * request and parses the wrapped JSON answer through readAnswer().
 */
#include "station/area_service.h"

#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/relay_client.h"
#include "data/text.h"

namespace {

const char* const kLabels[AreaPicker::kLevels] = {"省级ID：", "市级ID：", "县级ID：", "乡镇ID："};

}  // namespace

// Trailing slashes are trimmed so the request path joins with exactly one slash.
AreaService::AreaService(HttpAccess& http, std::string base, const Clock& clock)
    : http_(http), base_(std::move(base)), clock_(clock) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

const std::vector<AreaEntry>& AreaService::provinces() {
  static const std::vector<AreaEntry> list = {
      {"1", "北京"},    {"2", "上海"},  {"3", "天津"},    {"4", "重庆"},     {"5", "河北"},
      {"6", "山西"},    {"7", "河南"},  {"8", "辽宁"},    {"9", "吉林"},     {"10", "黑龙江"},
      {"11", "内蒙古"}, {"12", "江苏"}, {"13", "山东"},   {"14", "安徽"},    {"15", "浙江"},
      {"16", "福建"},   {"17", "湖北"}, {"18", "湖南"},   {"19", "广东"},    {"20", "广西"},
      {"21", "江西"},   {"22", "四川"}, {"23", "海南"},   {"24", "贵州"},    {"25", "云南"},
      {"26", "西藏"},   {"27", "陕西"}, {"28", "甘肃"},   {"29", "青海"},    {"30", "宁夏"},
      {"31", "新疆"},   {"32", "台湾"}, {"84", "钓鱼岛"}, {"52993", "港澳"},
  };
  return list;
}

std::string AreaService::timeStamp(const LocalDateTime& now) {
  const long long ms = unixMilliseconds(now);
  // Pads the milliseconds to three digits: 1700000000042 ms gives "42", then "042", so the stamp
  // reads "1700000000" followed by "042".
  std::string millis = std::to_string(ms % 1000);
  millis.insert(0, 3 - millis.size(), '0');
  return std::to_string(ms / 1000) + millis;
}

std::optional<std::vector<AreaEntry>> AreaService::readAnswer(std::string_view body) {
  const std::string trimmed = text::trim(body);
  // Fewer than two characters cannot hold the one-character wrapper at each end.
  if (trimmed.size() < 2) return std::nullopt;
  JsonReader json;
  // The first and last characters are dropped as the wrapper; what remains must parse as a JSON
  // array.
  if (!json.parse(std::string_view(trimmed).substr(1, trimmed.size() - 2)) ||
      json.typeOf("") != JsonReader::Array) {
    return std::nullopt;
  }
  std::vector<AreaEntry> entries;
  const int n = json.count("");
  for (int i = 0; i < n; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    AreaEntry e{json.getText(at + ".id"), text::trim(json.getText(at + ".name"))};
    // One bad entry rejects the whole answer, since ids feed later requests and names feed
    // addresses.
    if (!isDigits(e.id) || e.id.size() > 12 || e.name.empty()) return std::nullopt;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::optional<std::vector<AreaEntry>> AreaService::children(const std::string& id) const {
  // The id goes straight into the URL, so only up to 12 digits are sent.
  if (!isDigits(id) || id.size() > 12) return std::nullopt;
  HttpRequest req;
  req.url = base_ + "/area/get?fid=" + id + "&callback=&_=" + timeStamp(clock_.now());
  HttpReply reply;
  const std::string body = http_.fetchWithStatus(req, &reply);
  // Any status other than 200 counts as a failed fetch.
  if (reply.statusCode != 200) return std::nullopt;
  // The body is converted from UTF-8 to the local encoding before it is read.
  return readAnswer(text::utf8ToLocal(body));
}

AreaPicker::AreaPicker(const AreaService& service) : service_(service) {
  lists_[0] = AreaService::provinces();
}

std::string AreaPicker::label(int level) const {
  if (level < 0 || level >= kLevels) return {};
  const int c = chosen_[level];
  return std::string(kLabels[level]) + (c >= 0 ? lists_[level][c].id : std::string());
}

bool AreaPicker::choose(int level, int index) {
  if (level < 0 || level >= kLevels || index < 0 ||
      index >= static_cast<int>(lists_[level].size())) {
    return true;
  }
  chosen_[level] = index;
  // Levels below are cleared before the fetch, so a failed fetch leaves them empty and unchosen.
  for (int below = level + 1; below < kLevels; ++below) {
    lists_[below].clear();
    chosen_[below] = -1;
  }
  // The town level has nothing below it to fetch.
  if (level + 1 >= kLevels) return true;
  auto next = service_.children(lists_[level][index].id);
  if (!next) return false;
  lists_[level + 1] = std::move(*next);
  return true;
}

std::string AreaPicker::address(const std::string& detail) const {
  std::string out;
  for (int level = 0; level < kLevels; ++level) {
    // Unchosen levels are skipped: with only a province and city chosen, the result is their two
    // names followed by the detail.
    if (chosen_[level] >= 0) out += lists_[level][chosen_[level]].name;
  }
  return out + detail;
}

bool AreaPicker::empty(const std::string& detail) const {
  // Only the province is checked: a lower level's list is filled only by choosing the level above,
  // so no lower choice exists without one.
  return chosen_[0] < 0 && text::trim(detail).empty();
}
