// For the window tests: how much of a picture is drawn, and the screenshots
// that MS_SCREENSHOT_DIR asks for. Header-only, since only the window test
// programs (which link Qt's widgets) use it.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdlib>

// Pixels that differ clearly from the image's corner pixel (the background).
inline int inkPixels(const QImage& image) {
  const QColor background = image.pixelColor(0, 0);
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
               std::abs(c.blue() - background.blue()) >
           120;
    }
  }
  return n;
}

// Saves the picture as MS_SCREENSHOT_DIR/name.png when that folder is set.
inline void saveScreenshot(const QImage& image, const QString& name) {
  const QByteArray dir = qgetenv("MS_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}
