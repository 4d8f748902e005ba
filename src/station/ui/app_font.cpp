/*
 * Chooses an installed font family that holds Simplified Chinese, preferring one fixed family, and
 * sets it as the application font while keeping the current font's size and other attributes.
 */
#include "station/ui/app_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

QString chineseFontFamily() {
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
  if (chinese.contains(preferred)) return preferred;
  return chinese.isEmpty() ? QString() : chinese.first();
}

QString useChineseFont() {
  const QString family = chineseFontFamily();
  if (family.isEmpty()) return family;
  QFont font = QApplication::font();
  font.setFamilies({family});
  QApplication::setFont(font);
  return family;
}
