/*
 * Turns a GridReport into HTML and prints it through a QTextDocument. html builds the markup.
 * render lays that markup onto whatever QPrinter it is given. preview and print each make a
 * high-resolution printer named after the title and hand it to render. The preview dialog calls
 * render again on every paintRequested.
 */
#include "station/ui/grid_report.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include "data/text_grid.h"
#include "station/ui/qt_text.h"

namespace gridreport {

QString html(const GridReport& report) {
  auto esc = [](const std::string& s) { return qs(s).toHtmlEscaped(); };
  QString out = QStringLiteral("<html><body>");
  out += QStringLiteral("<h1 align=\"center\">%1</h1>").arg(esc(report.title));
  out += QStringLiteral("<p align=\"right\">%1</p>").arg(esc(report.dateLine));
  out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">");
  // With no grid the report still has its title, date line and an empty bordered table.
  if (report.grid) {
    const TextGrid& g = *report.grid;
    for (int r = 0; r < g.rowCount(); ++r) {
      out += QStringLiteral("<tr>");
      // The grid's first row becomes header cells (th); every later row becomes data cells (td).
      const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
      for (int c = 0; c < g.columnCount(); ++c)
        out += QStringLiteral("<%1 align=\"center\">%2</%1>").arg(cell, esc(g.cell(r, c)));
      out += QStringLiteral("</tr>");
    }
  }
  out += QStringLiteral("</table></body></html>");
  return out;
}

void render(const GridReport& report, QPrinter& printer) {
  QTextDocument doc;
  doc.setHtml(html(report));
  doc.print(&printer);
}

void preview(QWidget* parent, const GridReport& report) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(qs(report.title));
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(qs(report.title));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&report](QPrinter* p) { render(report, *p); });
  dialog.exec();
}

bool print(QWidget* parent, const GridReport& report) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(qs(report.title));
  QPrintDialog dialog(&printer, parent);
  // A cancelled dialog returns false without rendering anything.
  if (dialog.exec() != QDialog::Accepted) return false;
  render(report, printer);
  return true;
}

}  // namespace gridreport
