// Between the program's texts (UTF-8 std::string) and Qt's QString.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }
inline QStringList qsList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list.append(qs(text));
  return list;
}
