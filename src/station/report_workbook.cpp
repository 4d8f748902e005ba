#include "station/report_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "data/text.h"
#include "data/text_grid.h"
#include "station/report.h"

namespace {

// Column widths that fit the longest text of each column (a Chinese
// character takes two widths), at most 60.
class ColumnWidths {
 public:
  explicit ColumnWidths(std::size_t columns) : widths_(columns, 4) {}
  void see(std::size_t column, const std::string& text) {
    if (column < widths_.size()) widths_[column] = std::max(widths_[column], text::gbkLength(text));
  }
  void apply(lxw_worksheet* sheet) const {
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      worksheet_set_column(sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                           static_cast<double>(std::min<std::size_t>(widths_[i], 60) + 2), nullptr);
    }
  }

 private:
  std::vector<std::size_t> widths_;
};

// A line over every column of the sheet: merged when there are several.
void writeSpanning(lxw_worksheet* sheet, lxw_row_t row, std::size_t columns,
                   const std::string& text, lxw_format* format) {
  if (columns > 1) {
    worksheet_merge_range(sheet, row, 0, row, static_cast<lxw_col_t>(columns - 1), text.c_str(),
                          format);
  } else {
    worksheet_write_string(sheet, row, 0, text.c_str(), format);
  }
}

// A figure of an added-up column, written as a number when it is a plain
// decimal one (no leading zero that a code would carry).
bool writeFigure(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& cell,
                 lxw_format* format) {
  const std::string t = text::trim(cell);
  if (t.empty() || t.size() > 15) return false;
  std::size_t i = t.front() == '-' ? 1 : 0;
  if (i >= t.size()) return false;
  const std::size_t digitsStart = i;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && !point && i > digitsStart && i + 1 < t.size()) {
      point = true;
    } else if (t[i] < '0' || t[i] > '9') {
      return false;
    }
  }
  if (t[digitsStart] == '0' && t.size() > digitsStart + 1 && t[digitsStart + 1] != '.')
    return false;
  worksheet_write_number(sheet, row, column, std::strtod(t.c_str(), nullptr), format);
  return true;
}

// The figures of the station's lists: prices, quantities, amounts and
// balances. Everything else (ids, codes, barcodes, phone and identity
// numbers, levels) is a text, whatever it looks like.
bool isListFigureColumn(const std::string& header) {
  static const char* const kFigures[] = {"单价",    "销售数量", "总金额",   "实收金额", "数量",
                                         "金额",    "余额",     "进价",     "进货价",   "售价",
                                         "零售价",  "入库数量", "出库数量", "入库",     "出库",
                                         "自定价1", "自定价2",  "自定价3",  "自定价4",  "自定价5"};
  const std::string h = text::trim(header);
  for (const char* f : kFigures)
    if (h == f) return true;
  return false;
}

}  // namespace

bool writeReportWorkbook(const std::string& path, const Report& report) {
  static const std::vector<ReportSection> kNone(1);
  const std::vector<ReportSection>& sections = report.sections.empty() ? kNone : report.sections;
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);

  lxw_format* title = workbook_add_format(book);
  format_set_bold(title);
  format_set_font_size(title, 11);
  format_set_align(title, LXW_ALIGN_CENTER);
  format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
  format_set_border(title, LXW_BORDER_THIN);
  lxw_format* date = workbook_add_format(book);
  format_set_font_size(date, 9);
  format_set_align(date, LXW_ALIGN_RIGHT);
  format_set_border(date, LXW_BORDER_THIN);
  lxw_format* cell = workbook_add_format(book);
  format_set_border(cell, LXW_BORDER_THIN);
  lxw_format* totals = workbook_add_format(book);
  format_set_border(totals, LXW_BORDER_THIN);
  format_set_bold(totals);
  lxw_format* caption = workbook_add_format(book);
  format_set_bold(caption);

  std::size_t columns = 1;
  for (const ReportSection& s : sections) columns = std::max(columns, s.header.size());
  writeSpanning(sheet, 0, columns, report.title, title);
  writeSpanning(sheet, 1, columns, report.dateLine, date);

  ColumnWidths widths(columns);
  lxw_row_t at = 2;
  // One table after another; with several, each under its caption and a
  // blank row between them.
  const bool several = sections.size() > 1;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const ReportSection& section = sections[i];
    if (several) {
      if (i > 0) ++at;
      if (!section.caption.empty())
        worksheet_write_string(sheet, at++, 0, section.caption.c_str(), caption);
    }
    std::vector<bool> figures(section.header.size());
    for (std::size_t c = 0; c < section.header.size(); ++c) {
      figures[c] = report::isTotalledColumn(section.header[c]);
      worksheet_write_string(sheet, at, static_cast<lxw_col_t>(c), section.header[c].c_str(), cell);
      widths.see(c, section.header[c]);
    }
    ++at;
    auto writeRow = [&](lxw_row_t row, const std::vector<std::string>& cells, lxw_format* format) {
      for (std::size_t c = 0; c < section.header.size(); ++c) {
        const std::string& text = c < cells.size() ? cells[c] : std::string();
        widths.see(c, text);
        const auto column = static_cast<lxw_col_t>(c);
        if (figures[c] && writeFigure(sheet, row, column, text, format)) continue;
        worksheet_write_string(sheet, row, column, text.c_str(), format);
      }
    };
    for (const auto& row : section.rows) writeRow(at++, row, cell);
    if (!section.totals.empty()) writeRow(at++, section.totals, totals);
  }
  widths.apply(sheet);
  return workbook_close(book) == LXW_NO_ERROR;
}

bool writeListWorkbook(const std::string& path, const std::string& title, const TextGrid& list) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* heading = workbook_add_format(book);
  format_set_bold(heading);
  format_set_font_color(heading, LXW_COLOR_BLUE);
  format_set_font_size(heading, 18);
  format_set_align(heading, LXW_ALIGN_CENTER);
  format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);

  // Hidden columns (width 0, such as the purchase price when it is hidden)
  // stay out of the workbook.
  std::vector<int> shown;
  for (int c = 0; c < list.columnCount(); ++c)
    if (list.columnWidth(c) != 0) shown.push_back(c);
  writeSpanning(sheet, 0, std::max<std::size_t>(shown.size(), 1), title, heading);
  worksheet_set_row(sheet, 0, 28, nullptr);

  std::vector<bool> figures(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i)
    figures[i] = isListFigureColumn(list.cell(0, shown[i]));
  ColumnWidths widths(shown.size());
  for (int r = 0; r < list.rowCount(); ++r) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const std::string cell = list.cell(r, shown[i]);
      widths.see(i, cell);
      if (cell.empty()) continue;
      const auto at = static_cast<lxw_row_t>(r + 1);
      const auto column = static_cast<lxw_col_t>(i);
      // A figure that is a plain number is written as one, so the sheet
      // can add it up; a "合计" label in a figure column stays a text.
      if (r > 0 && figures[i] && writeFigure(sheet, at, column, cell, nullptr)) continue;
      worksheet_write_string(sheet, at, column, cell.c_str(), nullptr);
    }
  }
  widths.apply(sheet);
  return workbook_close(book) == LXW_NO_ERROR;
}
