// A printed report: what the station prints, previews, saves as PDF or
// exports as a workbook. Plain texts, taken from a grid when the report is
// asked for, so the figures never change under a preview and a report keeps
// the heading of the query that filled the grid.
//
// A report has a title, a date line, one or more tables (sections, each with
// a header row, rows and an optional totals row "合计"), and optional lines
// above and under the tables and blanks to sign (the handout sheets use them).
// station/ui/report_print draws it, station/report_workbook writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/clock.h"

class TextGrid;
struct Session;

struct ReportSection {
  std::string caption;  // above the table; may be empty
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> totals;  // the row "合计"; empty when there is none
};

struct Report {
  std::string title;              // company + what it is, e.g. "…普通订单(全站)"
  std::string dateLine;           // "2019年9月1日" or "2019年9月1日至2019年9月30日"
  std::vector<std::string> lead;  // lines above the tables
  std::vector<ReportSection> sections;
  std::vector<std::string> notes;       // lines under the tables
  std::vector<std::string> signatures;  // blanks to sign, e.g. "配送员签字"
};

// The title and date line a report is printed under, taken when a query
// fills a grid.
struct ReportHeading {
  std::string title;
  std::string dateLine;
  bool operator==(const ReportHeading&) const = default;
};

namespace report {

// The date line of a day, or of a range written start + "至" + end.
std::string dateLine(const LocalDateTime& start, bool range, const LocalDateTime& end);
// The station's company name: the fourth "|" piece of the account's
// workhours counted with empty pieces kept ("|start|end|name|…"), so an
// empty earlier setting does not move it; the numbered piece when the text
// has no such shape.
std::string companyName(const Session& session);
// A column whose figures add up into the row "合计": quantities and money.
bool isTotalledColumn(const std::string& header);
// The row "合计" of a table: "合计" in the first column that is not added
// up, the exact sums (whole numbers, or money to the fen) in the added-up
// columns; a column with a text that is not a number gets no sum. Empty when
// no column is added up or there are no rows.
std::vector<std::string> totalsRow(const std::vector<std::string>& header,
                                   const std::vector<std::vector<std::string>>& rows);
// A section of the grid as it stands: its header row, its rows (as texts)
// and their totals row (none when a row of the grid already says "合计").
// Hidden columns (width 0) are left out.
ReportSection sectionOfGrid(const TextGrid& grid);
// A report of one grid under a heading.
Report ofGrid(const ReportHeading& heading, const TextGrid& grid);
// A title as a file name: the characters a file name may not hold ("/",
// "\\", ":", "*", "?", quotes, "<", ">", "|", control characters) become "_".
std::string fileSafeName(std::string_view title);
// "打印时间：2026年12月14日 9:05".
std::string printedAtText(const LocalDateTime& now);

}  // namespace report
