#include "shell/ui/carried_updater.h"

#include <QFile>

// Outside any namespace: Q_INIT_RESOURCE declares the resource's initialiser
// in the enclosing one. Calling it here also keeps the resource object of the
// static library linked into every program that can write the updater.
std::string carriedUpdaterBytes() {
  Q_INIT_RESOURCE(updater);
  QFile file(QStringLiteral(":/updater/update.exe"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
