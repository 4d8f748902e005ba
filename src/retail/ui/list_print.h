// A list printed as a report: the title above a table of the list's cells,
// through Qt's printing. The preview lets the user choose a printer or save
// a PDF.
#pragma once

#include <QString>

class QPrinter;
class QWidget;
class TextGrid;

// The report of the list as a rich-text document (title, then the table with
// the column titles as its header row).
QString listReportHtml(const QString& title, const TextGrid& list);
// Prints the list's report on the printer (a PDF when the printer is set to
// a PDF file). False when the printer cannot start.
bool printListReport(QPrinter& printer, const QString& title, const TextGrid& list);
// The print preview of the list's report ("打印").
void previewListReport(const QString& title, const TextGrid& list, QWidget* parent);
