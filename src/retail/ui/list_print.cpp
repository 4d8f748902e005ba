/*
 * Turns a TextGrid into a printed report. listReportHtml builds an HTML title and a bordered
 * table, with row 0 as header cells. printListReport lays that out in a QTextDocument and prints
 * it. previewListReport opens a landscape preview whose repaints call printListReport again.
 */
#include "retail/ui/list_print.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include "data/text_grid.h"
#include "station/ui/qt_text.h"

QString listReportHtml(const QString& title, const TextGrid& list) {
  QString html = QStringLiteral("<h2 align=\"center\">") + title.toHtmlEscaped() +
                 QStringLiteral(
                     "</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                     "width=\"100%\">");
  for (int r = 0; r < list.rowCount(); ++r) {
    html += QStringLiteral("<tr>");
    // Row 0 becomes header cells, every later row data cells.
    const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
    for (int c = 0; c < list.columnCount(); ++c)
      html += QStringLiteral("<%1>%2</%1>").arg(cell, qs(list.cell(r, c)).toHtmlEscaped());
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

bool printListReport(QPrinter& printer, const QString& title, const TextGrid& list) {
  QTextDocument doc;
  doc.setHtml(listReportHtml(title, list));
  if (!printer.isValid()) return false;
  doc.print(&printer);
  return true;
}

void previewListReport(const QString& title, const TextGrid& list, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(title);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setObjectName(QStringLiteral("打印预览"));
  preview.setWindowTitle(title);
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&](QPrinter* p) { printListReport(*p, title, list); });
  preview.exec();
}
