/*
 * Formats local date-times in the station's two text forms and reads them back, and turns day
 * stamps to and from digit text. A Reader cursor over a string_view does the parsing. readDateTime
 * tries the 年月日 form, then the dashed form, and checks the calendar only after one of them
 * matches. DayStamp::of and parse move any time to its day's midnight through unixSeconds and
 * fromUnixSeconds.
 */
#include "data/day_time.h"

#include <charconv>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A cursor over the text being read.
struct Reader {
  std::string_view rest;

  bool atEnd() const { return rest.empty(); }

  // 1..4 decimal digits.
  bool number(int& out) {
    std::size_t n = 0;
    while (n < rest.size() && n < 5 && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0 || n > 4) return false;
    std::from_chars(rest.data(), rest.data() + n, out);
    rest.remove_prefix(n);
    return true;
  }

  bool literal(std::string_view s) {
    if (rest.substr(0, s.size()) != s) return false;
    rest.remove_prefix(s.size());
    return true;
  }

  bool blanks() {
    std::size_t n = 0;
    while (n < rest.size() && isBlank(rest[n])) ++n;
    rest.remove_prefix(n);
    return n > 0;
  }
};

std::optional<LocalDateTime> readChinese(Reader r) {
  LocalDateTime t;
  if (!(r.number(t.year) && r.literal("年") && r.number(t.month) && r.literal("月") &&
        r.number(t.day) && r.literal("日")))
    return std::nullopt;
  int* fields[] = {&t.hour, &t.minute, &t.second};
  const char* units[] = {"时", "分", "秒"};
  // Time fields may stop early but not skip: each number must carry the next unit in order,
  // otherwise the text fails.
  for (int i = 0; i < 3 && !r.atEnd(); ++i) {
    if (!(r.number(*fields[i]) && r.literal(units[i]))) return std::nullopt;
  }
  if (!r.atEnd()) return std::nullopt;
  return t;
}

std::optional<LocalDateTime> readDashed(Reader r) {
  LocalDateTime t;
  if (!r.number(t.year)) return std::nullopt;
  // The first separator fixes the second, so a date that mixes '/' and '-' fails at the second
  // literal.
  std::string_view sep = r.rest.substr(0, 1);
  if (sep != "-" && sep != "/") return std::nullopt;
  if (!(r.literal(sep) && r.number(t.month) && r.literal(sep) && r.number(t.day)))
    return std::nullopt;
  if (r.atEnd()) return t;
  if (!r.blanks() || !r.number(t.hour)) return std::nullopt;
  if (r.literal(":")) {
    if (!r.number(t.minute)) return std::nullopt;
    if (r.literal(":") && !r.number(t.second)) return std::nullopt;
  }
  if (!r.atEnd()) return std::nullopt;
  return t;
}

}  // namespace

DayStamp DayStamp::of(const LocalDateTime& local) { return {unixSeconds(local.date())}; }

DayStamp DayStamp::ofDate(int year, int month, int day) {
  return of(LocalDateTime{year, month, day});
}

std::optional<DayStamp> DayStamp::parse(std::string_view text) {
  text = trimBlanks(text);
  // Longer texts are refused before from_chars, and the '-' check refuses negatives that
  // from_chars would accept; midnight plus 3600 comes back as that midnight.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '-')
    return std::nullopt;
  return of(fromUnixSeconds(v));
}

std::string DayStamp::text() const { return std::to_string(seconds); }

LocalDateTime DayStamp::date() const { return fromUnixSeconds(seconds).date(); }

std::string DateTimeText(const LocalDateTime& t) {
  std::string s =
      std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
  // Only the zero fields at the end are left out.
  int shown = t.second != 0 ? 3 : t.minute != 0 ? 2 : t.hour != 0 ? 1 : 0;
  if (shown >= 1) s += std::to_string(t.hour) + "时";
  if (shown >= 2) s += std::to_string(t.minute) + "分";
  if (shown >= 3) s += std::to_string(t.second) + "秒";
  return s;
}

std::string SaleTimeText(const LocalDateTime& t) {
  return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) +
         " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
         std::to_string(t.second);
}

std::optional<LocalDateTime> readDateTime(std::string_view text) {
  Reader r{trimBlanks(text)};
  // Reader is taken by value, so readDashed starts from the beginning again when the 年 form fails.
  std::optional<LocalDateTime> t = readChinese(r);
  if (!t) t = readDashed(r);
  if (!t || !t->isValid()) return std::nullopt;
  return t;
}
