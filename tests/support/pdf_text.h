// The text of a PDF file as pdftotext reads it (pages parted by form
// feeds), and its page count; what a printed report really says.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

inline std::string pdfText(const std::string& path, bool layout = false) {
  QProcess p;
  QStringList args;
  if (layout) args << QStringLiteral("-layout");
  args << QString::fromStdString(path) << QStringLiteral("-");
  p.start(QStringLiteral("pdftotext"), args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput().toStdString();
}

// Pages of a PDF's text: pdftotext ends every page with a form feed.
inline QStringList pdfPages(const std::string& path) {
  QStringList pages = QString::fromStdString(pdfText(path)).split(QChar('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}
