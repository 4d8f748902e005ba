// A grid printed as a report: a title line, a right-aligned date line, the
// header and one bordered line per grid row. The one place the windows go
// through to preview or print a grid, so the report layout can grow here
// without touching them.
#pragma once

#include <QString>
#include <string>

class QPrinter;
class QWidget;
class TextGrid;

struct GridReport {
  std::string title;     // e.g. company + "配送单(张三)"
  std::string dateLine;  // e.g. "2024年9月5日"
  const TextGrid* grid = nullptr;
};

namespace gridreport {

// The report as a rich-text document (texts escaped).
QString html(const GridReport& report);
// Lays the report onto a printer (or a PDF file set on it).
void render(const GridReport& report, QPrinter& printer);
// The print preview window (modal).
void preview(QWidget* parent, const GridReport& report);
// The printer dialog, then the report with the title as the document name;
// false when the dialog was cancelled.
bool print(QWidget* parent, const GridReport& report);

}  // namespace gridreport
