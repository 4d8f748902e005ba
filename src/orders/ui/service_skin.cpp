#include "orders/ui/service_skin.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "orders/ui/order_colours.h"

namespace serviceskin {

namespace {

// Sizes of the pieces: the edges are stretched along the window, so their
// length only needs to carry the gradient.
constexpr int kSide = 6;     // left and right edges: width
constexpr int kTop = 30;     // top edge and corners: height (the caption bar)
constexpr int kBottom = 28;  // bottom edge and corners: height
constexpr int kCorner = 10;  // corner width
constexpr int kLength = 40;  // length of an edge piece
constexpr int kRadius = 8;   // rounded outer corners

const QColor kBarLight(0x4a, 0x8c, 0xcf);
const QColor kBarDark(0x1f, 0x5c, 0x9a);
const QColor kFrame(0x2a, 0x69, 0xa8);
const QColor kFrameDark(0x17, 0x45, 0x75);
const QColor kGloss(0xa9, 0xd0, 0xf2);

QSize pieceSize(int n) {
  switch (n) {
    case 1:
    case 3:
      return {kSide, kLength};
    case 2:
      return {kLength, kTop};
    case 4:
      return {kLength, kBottom};
    case 5:
    case 6:
      return {kCorner, kTop};
    default:
      return {kCorner, kBottom};
  }
}

QLinearGradient barGradient(int height, bool top) {
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, top ? kBarLight : kFrame);
  g.setColorAt(1, top ? kBarDark : kFrameDark);
  return g;
}

}  // namespace

QString skinFolder(const std::string& stationFolder) {
  return QString::fromStdString(stationFolder) + QStringLiteral("/Skin/VistaSimpleAero");
}

QImage drawPiece(int n) {
  const QSize size = pieceSize(n);
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  const bool top = n == 2 || n == 5 || n == 6;
  const bool bottom = n == 4 || n == 7 || n == 8;
  if (top || bottom) {
    p.fillRect(image.rect(), barGradient(size.height(), top));
    // A light line along the outer edge, the glass look of the frame.
    p.setPen(kGloss);
    p.drawLine(0, top ? 0 : size.height() - 1, size.width() - 1, top ? 0 : size.height() - 1);
  } else {
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(n == 1 ? 0 : 1, kFrameDark);
    g.setColorAt(n == 1 ? 1 : 0, kFrame);
    p.fillRect(image.rect(), g);
    p.setPen(kGloss);
    const int x = n == 1 ? 0 : size.width() - 1;
    p.drawLine(x, 0, x, size.height() - 1);
  }
  // The outer corners are rounded: what lies outside the curve is red, the
  // see-through colour of the skin.
  if (n >= 5) {
    const bool left = n == 5 || n == 7;
    const bool upper = n == 5 || n == 6;
    const int cx = left ? kRadius : size.width() - kRadius;
    const int cy = upper ? kRadius : size.height() - kRadius;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const bool outsideX = left ? x < cx : x >= cx;
        const bool outsideY = upper ? y < cy : y >= cy;
        if (!outsideX || !outsideY) continue;
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (dx * dx + dy * dy > kRadius * kRadius)
          image.setPixelColor(x, y, ordercolours::skinTransparent());
      }
    }
  }
  return image;
}

int layDownSkin(const std::string& stationFolder) {
  const QString folder = skinFolder(stationFolder);
  if (!QDir().mkpath(folder)) return 0;
  int written = 0;
  for (int n = 1; n <= 8; ++n) {
    const QString path = folder + QStringLiteral("/Skin-%1.bmp").arg(n);
    if (QFile::exists(path)) continue;
    written += drawPiece(n).save(path, "BMP");
  }
  return written;
}

QPixmap loadPiece(const std::string& stationFolder, int n) {
  QImage image(skinFolder(stationFolder) + QStringLiteral("/Skin-%1.bmp").arg(n));
  if (image.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(image);
  // MaskInColor: the pixels of that colour become the transparent ones.
  pixmap.setMask(pixmap.createMaskFromColor(ordercolours::skinTransparent(), Qt::MaskInColor));
  return pixmap;
}

QIcon trayIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A milk bottle: cap, neck, body with a label band.
  p.setPen(QPen(kFrameDark, 1.5));
  p.setBrush(kBarDark);
  p.drawRoundedRect(QRectF(12, 2, 8, 5), 1.5, 1.5);
  QPainterPath bottle;
  bottle.moveTo(13, 7);
  bottle.lineTo(19, 7);
  bottle.lineTo(19, 11);
  bottle.quadTo(25, 13, 25, 18);
  bottle.lineTo(25, 28);
  bottle.quadTo(25, 30, 23, 30);
  bottle.lineTo(9, 30);
  bottle.quadTo(7, 30, 7, 28);
  bottle.lineTo(7, 18);
  bottle.quadTo(7, 13, 13, 11);
  bottle.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(bottle);
  p.setPen(Qt::NoPen);
  p.setBrush(kBarLight);
  p.drawRect(QRectF(8, 19, 16, 6));
  return QIcon(pixmap);
}

}  // namespace serviceskin
