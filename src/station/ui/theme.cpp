/*
 * Turns the one colour table into everything the interface shows in colour. Each Colour value maps
 * to an RGB value and a style-sheet mark; colour() reads the table directly, and styleSheet()
 * swaps every @name@ mark in the bundled station.qss for that colour, which apply() then sets on
 * the whole application. Icons are painted at run time instead of loaded: tilePixmap() draws a
 * rounded, optionally shaded square, and icon() or letterIcon() draws a white glyph or letter over
 * it.
 */
#include "station/ui/theme.h"

#include <QApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace theme {

namespace {

// One palette row: the enum value, the word written between @ signs in the style sheet, and the
// 0xRRGGBB colour both of them stand for.
struct Entry {
  Colour colour;
  const char* name;  // the mark in the style sheet: @name@
  QRgb rgb;
};

// The only place where the program's colours are written down.
const Entry kPalette[] = {
    {Colour::Brand, "brand", 0x1f6fb2},
    {Colour::BrandBright, "brandBright", 0x3a9ad9},
    {Colour::BrandHover, "brandHover", 0x2b80c6},
    {Colour::BrandDeep, "brandDeep", 0x154a7a},
    {Colour::BrandPale, "brandPale", 0xbcd6ee},
    {Colour::BrandMist, "brandMist", 0xe3eef9},
    {Colour::BrandSoft, "brandSoft", 0xe4f1fc},
    {Colour::BrandDisabled, "brandDisabled", 0x9db8d0},
    {Colour::Accent, "accent", 0xf0a030},
    {Colour::Mall, "mall", 0xd9480f},
    {Colour::MallBright, "mallBright", 0xf08c00},
    {Colour::MallButton, "mallButton", 0xe8590c},
    {Colour::MallHover, "mallHover", 0xf76707},
    {Colour::MallDisabled, "mallDisabled", 0xf0b78f},
    {Colour::MallPale, "mallPale", 0xfff4e6},
    {Colour::Surface, "surface", 0xeef3f8},
    {Colour::SurfaceLight, "surfaceLight", 0xf4f8fc},
    {Colour::Panel, "panel", 0xffffff},
    {Colour::Alternate, "alternate", 0xf5f9fc},
    {Colour::Selection, "selection", 0xcfe4f7},
    {Colour::Header, "header", 0xe8eff6},
    {Colour::GridLine, "gridLine", 0xe3eaf1},
    {Colour::Border, "border", 0xb9c8d8},
    {Colour::BorderLight, "borderLight", 0xd5e0ea},
    {Colour::Status, "status", 0xdfe8f1},
    {Colour::StatusBorder, "statusBorder", 0xc5d3e0},
    {Colour::Text, "text", 0x1d3d5c},
    {Colour::TextBody, "textBody", 0x33475b},
    {Colour::TextMuted, "textMuted", 0x5b6b7b},
    {Colour::TextFaint, "textFaint", 0x7b8b9b},
    {Colour::TextPlaceholder, "textPlaceholder", 0x8a99a8},
    {Colour::Danger, "danger", 0xd9534f},
    {Colour::Success, "success", 0x2f9e44},
    {Colour::Warning, "warning", 0xe07b1a},
    {Colour::StopWithoutDates, "stopWithoutDates", 0xff0000},
    {Colour::StopWithDates, "stopWithDates", 0xd8d800},
    {Colour::Sky, "sky", 0x2b80c6},
    {Colour::SkyLight, "skyLight", 0x5cb8e8},
    {Colour::Milk, "milk", 0xf2f8ff},
    {Colour::MilkShade, "milkShade", 0xd2e6f7},
    {Colour::MilkDeep, "milkDeep", 0x8cbde6},
    {Colour::Glass, "glass", 0xd3e8f9},
    {Colour::GlassEdge, "glassEdge", 0x2f7cc0},
    {Colour::GlassLine, "glassLine", 0x8fb4d6},
    {Colour::Cheek, "cheek", 0xff9ab0},
    {Colour::Ink, "ink", 0x1e334a},
    {Colour::Shadow, "shadow", 0x6f8fad},
    {Colour::TileBasics, "tileBasics", 0x1f6fb2},
    {Colour::TileMall, "tileMall", 0xe07b1a},
    {Colour::TileSale, "tileSale", 0x2e9d5b},
    {Colour::TileStore, "tileStore", 0x7a55c0},
    {Colour::TileAdd, "tileAdd", 0x2f9e44},
    {Colour::TileModify, "tileModify", 0x1f6fb2},
    {Colour::TileDelete, "tileDelete", 0xd9480f},
    {Colour::TilePrint, "tilePrint", 0x5b6b7b},
    {Colour::TileExcel, "tileExcel", 0x1d7a45},
    {Colour::TileQuit, "tileQuit", 0x868e96},
};

// A linear search of kPalette; a Colour with no row in the table gets the first row (Brand) rather
// than failing.
const Entry& entry(Colour c) {
  for (const Entry& e : kPalette)
    if (e.colour == c) return e;
  return kPalette[0];
}

// A rounded tile of `tile`'s colour, lighter at the top, for a sign on it.
QPixmap tilePixmap(int size, Colour tile, bool gradient) {
  // Filled transparent first so the corners cut off by the rounding stay see-through in the icon.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor base = colour(tile);
  if (gradient) {
    // A vertical gradient from 125% of the base colour's lightness at the top to the plain base
    // colour at the bottom.
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, base.lighter(125));
    fill.setColorAt(1, base);
    p.setBrush(fill);
  } else {
    p.setBrush(base);
  }
  // Inset by one pixel so antialiased edges are not clipped; for size 32 the square spans 1 to 31
  // with corners of radius 32 × 0.22 = 7.04.
  p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size * 0.22, size * 0.22);
  return pixmap;
}

// Picks the tile colour behind each glyph; a glyph value outside these cases falls through to the
// print tile's grey.
Colour tileOf(Glyph glyph) {
  switch (glyph) {
    case Glyph::Add:
      return Colour::TileAdd;
    case Glyph::Modify:
      return Colour::TileModify;
    case Glyph::Delete:
      return Colour::TileDelete;
    case Glyph::Print:
      return Colour::TilePrint;
    case Glyph::Excel:
      return Colour::TileExcel;
    case Glyph::Quit:
      return Colour::TileQuit;
  }
  return Colour::TilePrint;
}

}  // namespace

QColor colour(Colour c) { return QColor::fromRgb(entry(c).rgb); }

// The alpha runs from 0 (transparent) to 255 (opaque), as QColor takes it.
QColor colour(Colour c, int alpha) {
  QColor q = colour(c);
  q.setAlpha(alpha);
  return q;
}

// Returns an empty sheet when the resource cannot be opened, so apply() then leaves Qt's default
// look.
QString styleSheet() {
  QFile file(QStringLiteral(":/theme/station.qss"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString sheet = QString::fromUtf8(file.readAll());
  // Each mark becomes the colour's #rrggbb name: "@brand@" turns into "#1f6fb2". A mark whose name
  // has no row stays in the sheet as written.
  for (const Entry& e : kPalette) {
    sheet.replace(QLatin1Char('@') + QLatin1String(e.name) + QLatin1Char('@'),
                  QColor::fromRgb(e.rgb).name());
  }
  return sheet;
}

void apply(QApplication& app) { app.setStyleSheet(styleSheet()); }

// Every glyph is drawn in the coordinates of the 32-pixel tile, with a 3-pixel white stroke and
// rounded ends.
QIcon icon(Glyph glyph) {
  QPixmap pixmap = tilePixmap(32, tileOf(glyph), false);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::Add:
      p.drawLine(QPointF(16, 8), QPointF(16, 24));
      p.drawLine(QPointF(8, 16), QPointF(24, 16));
      break;
    case Glyph::Modify: {
      p.drawLine(QPointF(10, 22), QPointF(21, 11));
      // The pencil's tip and end are filled shapes, so the pen is switched off and only the white
      // brush paints them.
      p.setBrush(Qt::white);
      p.setPen(Qt::NoPen);
      QPainterPath tip;
      tip.moveTo(8, 24);
      tip.lineTo(9, 19);
      tip.lineTo(13, 23);
      tip.closeSubpath();
      p.drawPath(tip);
      p.drawRect(QRectF(20, 8, 4, 4));
      break;
    }
    case Glyph::Delete:
      p.drawLine(QPointF(10, 10), QPointF(22, 22));
      p.drawLine(QPointF(22, 10), QPointF(10, 22));
      break;
    case Glyph::Print:
      // The stroke is thinner for the outlined shapes; QPainter holds its own copy of the pen, so
      // the changed pen has to be set again.
      pen.setWidthF(2);
      p.setPen(pen);
      p.drawRect(QRectF(11, 7, 10, 6));
      p.drawRoundedRect(QRectF(7, 13, 18, 9), 2, 2);
      p.drawRect(QRectF(11, 19, 10, 6));
      break;
    case Glyph::Excel:
      pen.setWidthF(2);
      p.setPen(pen);
      p.drawRect(QRectF(8, 8, 16, 16));
      p.drawLine(QPointF(8, 13.5), QPointF(24, 13.5));
      p.drawLine(QPointF(8, 18.5), QPointF(24, 18.5));
      p.drawLine(QPointF(14, 8), QPointF(14, 24));
      break;
    case Glyph::Quit:
      p.drawLine(QPointF(9, 16), QPointF(22, 16));
      p.drawLine(QPointF(17, 11), QPointF(22, 16));
      p.drawLine(QPointF(17, 21), QPointF(22, 16));
      p.drawLine(QPointF(9, 9), QPointF(9, 23));
      break;
  }
  return QIcon(pixmap);
}

// A 40-pixel shaded tile with the text drawn bold at 20 pixels, centred in the whole tile.
QIcon letterIcon(const QString& letter, Colour tile) {
  QPixmap pixmap = tilePixmap(40, tile, true);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(20);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, letter);
  return QIcon(pixmap);
}

}  // namespace theme
