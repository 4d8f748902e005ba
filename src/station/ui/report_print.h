// Reports on paper and in PDF files, through Qt's printing: A4 portrait,
// the title (large, centred) and the date line (right) on the first page,
// every table's header row again at the top of each page it runs on, the
// row "合计" in bold, columns as wide as their texts (the font made smaller
// only when a table is wider than the paper; a text wider than its place,
// in a cell or across the page, wraps and is never cut), and at
// the foot of every page the print time and "第 n 页 共 m 页". The texts
// are set in the interface's Chinese font. Several reports (the handout
// sheets) print in one job, each from a new page with pages counted per
// report.
//
// ReportOutput is what a window uses: the preview (with "导出PDF", so a
// station without a printer still gets a file), printing through the
// printer dialog, saving a PDF and exporting a workbook; every failure is
// said, and the save choosers start in the folder used last.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "station/report.h"

class AppContext;
class Prompts;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace reportprint {

// Lays the reports onto the printer (or the PDF file set on it). The number
// of pages printed; 0 when the printer could not start.
int paint(const std::vector<Report>& reports, QPrinter& printer, const std::string& printedAt);
// The reports as a PDF file; false when it could not be written.
bool writePdf(const std::string& path, const std::vector<Report>& reports,
              const std::string& printedAt);
// Opens a written workbook with `open`; when nothing takes it, says where it
// is and offers its folder.
void openWorkbook(Prompts& prompts, const std::function<bool(const std::string&)>& open,
                  const std::string& path);
// A file name for a report: the title without characters a file name may
// not hold, then the extension (".pdf", ".xlsx").
std::string fileNameFor(const std::string& title, const std::string& extension);

}  // namespace reportprint

class QBoxLayout;

class ReportOutput : public QObject {
  Q_OBJECT

 public:
  ReportOutput(AppContext& app, QWidget* parent);

  // The print preview of the reports, opened without blocking (it closes
  // itself); its tool bar has "导出PDF" besides Qt's own print button.
  QPrintPreviewDialog* preview(const std::vector<Report>& reports);
  // The printer dialog, then the reports, the first title as the document
  // name. False when cancelled or when it failed (then said).
  bool print(const std::vector<Report>& reports);
  // "导出PDF": asks where, then writes. False when cancelled or failed (said).
  bool savePdf(const std::vector<Report>& reports);
  // "输出EXCEL": asks where, writes the first report's workbook and opens it;
  // when nothing opens it, says where it is and offers its folder.
  bool exportWorkbook(const Report& report);
  // The three buttons "打印预览", "打印" and "输出EXCEL" at the end of a row
  // (after a stretch), each run on the report as `report` makes it then.
  void addButtons(QBoxLayout* row, QWidget* parent, std::function<Report()> report);

  // For tests and for stations with their own print set-up: prepares the
  // printer instead of the printer dialog (false = cancelled).
  void setPrinterSetup(std::function<bool(QPrinter&)> setup) { setup_ = std::move(setup); }
  // What opens a saved workbook or its folder (default: the desktop's).
  void setOpener(std::function<bool(const std::string&)> open) { open_ = std::move(open); }

 private:
  std::string printedAt() const;
  // A path chosen in the save chooser, starting in the last folder; the
  // folder is remembered. Nothing when cancelled.
  std::string choosePath(const std::string& caption, const std::string& title,
                         const std::string& extension, const std::string& filter);

  AppContext& app_;
  QWidget* parent_;
  std::function<bool(QPrinter&)> setup_;
  std::function<bool(const std::string&)> open_;
};
