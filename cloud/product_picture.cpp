/*
 * Draws a product picture in memory: a square filled with a pale colour whose hue comes from the
 * variant, a white bottle outline, and a cap and label band in a stronger shade of that hue. The
 * result is encoded as a JPEG into a byte buffer.
 */
#include "product_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

std::string productPictureJpeg(int variant) {
  constexpr int kSide = 360;
  // Steps of 67 degrees spread neighbouring variants apart: 1 gives 67, 2 gives 134, 6 gives 402 %
  // 360 = 42.
  const int hue = (variant * 67) % 360;
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(hue, 70, 235));
  {
    // The painter lives in this block so it has finished with the image before the image is saved.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bottle;
    bottle.moveTo(155, 60);
    bottle.lineTo(205, 60);
    bottle.lineTo(205, 110);
    bottle.quadTo(250, 130, 250, 180);
    bottle.lineTo(250, 290);
    bottle.quadTo(250, 310, 230, 310);
    bottle.lineTo(130, 310);
    bottle.quadTo(110, 310, 110, 290);
    bottle.lineTo(110, 180);
    bottle.quadTo(110, 130, 155, 110);
    bottle.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 4));
    p.setBrush(Qt::white);
    p.drawPath(bottle);
    p.setBrush(QColor::fromHsv(hue, 200, 200));
    p.drawRoundedRect(150, 40, 60, 28, 6, 6);  // cap
    p.drawRect(110, 200, 140, 50);             // label band
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG", 50)) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
