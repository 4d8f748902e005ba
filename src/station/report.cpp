/*
 * Turns a text grid into a report section and adds a totals row for known quantity and money
 * columns. Cells are read as exact decimals in units of 0.0001 and summed as long long with
 * overflow checks. The totals are written back with the most decimals any cell used. Helpers build
 * the date line, the company name, the printed-at time and a file name from the title.
 */
#include "station/report.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

#include "data/day_time.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "station/session.h"

namespace report {

namespace {

constexpr int kScale = 4;  // figures are added in units of 0.0001
constexpr long long kUnit = 10000;

// A plain decimal number ("12", "-3.5", "0.25") in units of 0.0001 and the
// places it was written with; nothing for any other text.
struct Figure {
  long long units = 0;
  int places = 0;
};
// For example, "-3.5" reads as whole 3 and fraction 5 with one place, scaled to 5000, which gives
// -35000 units. "12." gives 12 with no places, while ".5", "1e3" and five decimals give nothing.
std::optional<Figure> readFigure(std::string_view cell) {
  const std::string trimmed = text::trim(cell);
  std::string_view t = trimmed;
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  Figure f;
  long long whole = 0;
  std::size_t i = 0;
  // The largest whole part whose units, fraction and all, fit in long long
  // (fifteen digits); a larger figure is no figure any report adds up.
  constexpr long long kMaxWhole = (LLONG_MAX - (kUnit - 1)) / kUnit;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    const int digit = t[i] - '0';
    // Refuses a digit that would push whole past kMaxWhole; the test comes before the
    // multiplication, so whole itself never overflows.
    if (whole > (kMaxWhole - digit) / 10) return std::nullopt;
    whole = whole * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  long long fraction = 0;
  if (i < t.size()) {
    if (t[i] != '.') return std::nullopt;
    for (++i; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9' || f.places == kScale) return std::nullopt;
      fraction = fraction * 10 + (t[i] - '0');
      ++f.places;
    }
  }
  for (int p = f.places; p < kScale; ++p) fraction *= 10;
  f.units = whole * kUnit + fraction;
  if (negative) f.units = -f.units;
  return f;
}

std::string figureText(long long units, int places) {
  const bool negative = units < 0;
  // Negating in unsigned arithmetic also covers LLONG_MIN.
  const unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(units)
                                        : static_cast<unsigned long long>(units);
  std::string out = std::to_string(u / kUnit);
  if (places > 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%04llu", u % kUnit);
    // Keeps the first places digits of the four-digit fraction and drops trailing zeros: 35000
    // units with places 2 gives "50", then "3.5".
    std::string f(fraction, static_cast<std::size_t>(places));
    while (!f.empty() && f.back() == '0') f.pop_back();
    if (!f.empty()) out += "." + f;
  }
  // A negative figure that shows as "0" at these places, such as -1 unit, prints without a minus.
  return negative && out != "0" ? "-" + out : out;
}

}  // namespace

std::string dateLine(const LocalDateTime& start, bool range, const LocalDateTime& end) {
  std::string line = DateTimeText(start.date());
  if (range) line += "至" + DateTimeText(end.date());
  return line;
}

std::string companyName(const Session& session) {
  std::string w = text::trim(session.workhours);
  // Stripping those quotes lets the leading "|" be seen; otherwise the name comes from piece 4 of
  // the session's own split.
  if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
  if (!w.empty() && w.front() == '|') {
    const std::vector<std::string> pieces = text::splitKeepEmpty(w, "|");
    // "", start, end, name, …
    if (pieces.size() >= 4) return text::trim(pieces[3]);
  }
  return session.workhoursPiece(4);
}

bool isTotalledColumn(const std::string& header) {
  static const char* const kTotalled[] = {
      "数量", "金额",     "毛利润",   "费用",   "合计金额", "领瓶",     "回瓶",     "领箱",
      "回箱", "入库数量", "出库数量", "欠瓶数", "欠箱数",   "入库总数", "出库总数", "库存数"};
  for (const char* h : kTotalled)
    if (header == h) return true;
  return false;
}

std::vector<std::string> totalsRow(const std::vector<std::string>& header,
                                   const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return {};
  std::vector<std::string> totals(header.size());
  bool any = false;
  // label ends up as the first column that is not totalled, and it gets "合计" only when some column
  // was added up.
  int label = -1;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (!isTotalledColumn(header[c])) {
      if (label < 0) label = static_cast<int>(c);
      continue;
    }
    long long sum = 0;
    int places = 0;
    bool numeric = true;
    for (const auto& row : rows) {
      const std::string_view cell = c < row.size() ? std::string_view(row[c]) : std::string_view();
      if (text::trim(cell).empty()) continue;  // nothing in the cell adds nothing
      const auto f = readFigure(cell);
      // One cell that is not a figure, or a sum that would overflow, leaves the whole column
      // without a total.
      if (!f || (sum > 0 && f->units > LLONG_MAX - sum) ||
          (sum < 0 && f->units < LLONG_MIN - sum)) {
        numeric = false;
        break;
      }
      sum += f->units;
      // The total shows as many decimals as the most precise cell: 1.5 and 2.25 sum to "3.75".
      places = std::max(places, f->places);
    }
    if (numeric) {
      totals[c] = figureText(sum, places);
      any = true;
    }
  }
  if (!any) return {};
  if (label >= 0) totals[static_cast<std::size_t>(label)] = "合计";
  return totals;
}

ReportSection sectionOfGrid(const TextGrid& grid) {
  ReportSection s;
  std::vector<int> shown;
  // Columns of width zero are hidden in the grid and are left out; row 0 is taken as the header.
  for (int c = 0; c < grid.columnCount(); ++c)
    if (grid.columnWidth(c) != 0) shown.push_back(c);
  if (grid.rowCount() == 0) return s;
  for (int c : shown) s.header.push_back(grid.cell(0, c));
  for (int r = 1; r < grid.rowCount(); ++r) {
    std::vector<std::string> row;
    row.reserve(shown.size());
    for (int c : shown) row.push_back(grid.cell(r, c));
    s.rows.push_back(std::move(row));
  }
  // A list that carries its own row "合计" is not added up again.
  const bool ownTotals = std::any_of(s.rows.begin(), s.rows.end(), [](const auto& row) {
    return !row.empty() && text::trim(row.front()) == "合计";
  });
  if (!ownTotals) s.totals = totalsRow(s.header, s.rows);
  return s;
}

Report ofGrid(const ReportHeading& heading, const TextGrid& grid) {
  Report r;
  r.title = heading.title;
  r.dateLine = heading.dateLine;
  r.sections.push_back(sectionOfGrid(grid));
  return r;
}

std::string fileSafeName(std::string_view title) {
  std::string name;
  for (char c : title) {
    const bool unsafe = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                        c == '<' || c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20;
    name.push_back(unsafe ? '_' : c);
  }
  return name;
}

std::string printedAtText(const LocalDateTime& now) {
  char time[16];
  // Hours print without padding and minutes with two digits, as in " 8:05".
  std::snprintf(time, sizeof time, " %d:%02d", now.hour, now.minute);
  return "打印时间：" + DateTimeText(now.date()) + time;
}

}  // namespace report
