/*
 * Turns typed text into a URL and hands only valid ones to the desktop.
 */
#include "shell/ui/web_page.h"

#include <QDesktopServices>
#include <QUrl>

bool openWebPage(const QString& address) {
  const QUrl url = QUrl::fromUserInput(address);
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}
