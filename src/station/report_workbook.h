// Spreadsheet workbooks (libxlsxwriter) of the station's lists and reports.
//
// A report's workbook: row 1 the title merged over every column (thin
// border, centred, bold, 11 point), row 2 the date line merged the same way
// (right-aligned, 9 point), row 3 the header, then one row per report row
// and the row "合计", every cell with a thin border. Figures of the added-up
// columns are numbers, so the sheet can sum them; every other cell is text,
// so codes keep their leading zeros.
//
// A list's workbook: row 1 the title (merged, bold, blue, 18 point,
// centred), row 2 the column titles and rows 3 on the cells. The figures of
// the list (prices, quantities, amounts, balances, by their column title)
// are numbers, so the sheet sums them; codes, ids and phone numbers stay
// texts, with every digit and leading zero kept.
#pragma once

#include <string>

class TextGrid;
struct Report;

// Writes the report to `path`; false when it cannot be written. A report of
// several tables has them one under the other, each under its caption, a
// blank row between two.
bool writeReportWorkbook(const std::string& path, const Report& report);

// Writes the workbook of the list (row 0 are its titles; hidden columns,
// width 0, are left out) to `path`; false when it cannot be written.
bool writeListWorkbook(const std::string& path, const std::string& title, const TextGrid& list);
