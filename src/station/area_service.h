// The administrative-area service and the delivery-area window's lists.
//
// The service answers the divisions one level below a division:
// GET base + "/area/get?fid=" + id + "&callback=&_=" + a 13-digit time
// stamp, answered as a JSON array of {"id", "name"} wrapped in one leading
// and one trailing character (a JSONP answer without a callback name), with
// characters outside ASCII possibly written as "\u" escapes. The provinces
// are built in.
//
// An answer is read by dropping the wrapper and handing the rest to the JSON
// parser as it is: the parser resolves the escapes inside the strings (done
// beforehand, an escaped quote would end a string early). An entry whose id
// is not digits or whose name is empty makes the whole answer unusable, since
// the ids go into later requests and the names into addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Clock;
class HttpAccess;
struct LocalDateTime;

struct AreaEntry {
  std::string id;  // decimal digits
  std::string name;
  bool operator==(const AreaEntry&) const = default;
};

class AreaService {
 public:
  AreaService(HttpAccess& http, std::string base, const Clock& clock);

  // The built-in provinces, in list order (1 北京 ... 32 台湾, 84 钓鱼岛,
  // 52993 港澳).
  static const std::vector<AreaEntry>& provinces();
  // The divisions below `id` (possibly none); nothing when `id` is not
  // digits, the request failed or the answer is not a list of divisions.
  std::optional<std::vector<AreaEntry>> children(const std::string& id) const;
  // The list in an answer's body; nothing when it is not one.
  static std::optional<std::vector<AreaEntry>> readAnswer(std::string_view body);
  // The request's "_" stamp: Unix seconds (the clock taken as UTC+8)
  // followed by the milliseconds as three digits.
  static std::string timeStamp(const LocalDateTime& now);

 private:
  HttpAccess& http_;
  std::string base_;
  const Clock& clock_;
};

// The delivery-area window's four lists (province, city, county, town), the
// labels with the chosen ids and the address they compose. Choosing at one
// level empties the levels below and resets their labels, then fetches the
// next level; a fetch that failed leaves that list empty and is reported by
// choose()'s result so the window can say so.
class AreaPicker {
 public:
  static constexpr int kLevels = 4;
  static constexpr const char* kFetchFailed = "获取下级区域失败，请检查网络后重新选择";

  explicit AreaPicker(const AreaService& service);

  // The entries of a level (0 province .. 3 town).
  const std::vector<AreaEntry>& entries(int level) const { return lists_[level]; }
  // The chosen entry of a level, -1 when none.
  int chosen(int level) const { return chosen_[level]; }
  // "省级ID：", "市级ID：", "县级ID：", "乡镇ID：", followed by the chosen id.
  std::string label(int level) const;
  // Chooses entry `index` of `level`. False when the next level could not be
  // fetched (its list stays empty); a level or index out of range changes
  // nothing and is not a failure.
  bool choose(int level, int index);
  // The chosen names, province to town, then the detail, joined without
  // separators; a level without a choice gives nothing.
  std::string address(const std::string& detail) const;
  // Nothing chosen and no detail: "确定" leaves the target as it was.
  bool empty(const std::string& detail) const;

 private:
  const AreaService& service_;
  std::vector<AreaEntry> lists_[kLevels];
  int chosen_[kLevels] = {-1, -1, -1, -1};
};
