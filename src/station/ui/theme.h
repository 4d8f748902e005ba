// The program's one look: the palette, the style sheet every window shares
// (assets/theme/station.qss, its colours filled in from the palette) and the
// icons. No window carries a style sheet or a colour of its own; a window
// that needs a colour (a drawing, a grid cell) asks the theme by name.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QApplication;

namespace theme {

// The palette, by what each colour is for.
enum class Colour {
  // The brand blue and its shades.
  Brand,          // buttons, banners, links
  BrandBright,    // the light end of gradients, focus frames
  BrandHover,     // a primary button under the mouse
  BrandDeep,      // the dark end of the side panel
  BrandPale,      // small text on the brand colour
  BrandMist,      // light brand backgrounds (hover)
  BrandSoft,      // notes on banners
  BrandDisabled,  // a primary button that can't be pressed
  Accent,         // the mark of the current side button
  // The mall's orange.
  Mall,
  MallBright,
  MallButton,
  MallHover,
  MallDisabled,
  MallPale,
  // Grounds and lines.
  Surface,       // the ground of the main window and lists
  SurfaceLight,  // the ground of dialogs
  Panel,         // white panels and fields
  Alternate,     // every other row of a grid
  Selection,     // selected cells
  Header,        // grid headings
  GridLine,
  Border,
  BorderLight,
  Status,  // the status line
  StatusBorder,
  // Texts.
  Text,
  TextBody,
  TextMuted,
  TextFaint,
  TextPlaceholder,
  // Meanings.
  Danger,
  Success,
  Warning,
  // The rows of paused mall orders: stop dates not fetched yet, and fetched.
  StopWithoutDates,
  StopWithDates,
  // The drawings of the program (the milk bottle, the mascot, empty places).
  Sky,
  SkyLight,
  Milk,
  MilkShade,
  MilkDeep,
  Glass,
  GlassEdge,
  GlassLine,
  Cheek,
  Ink,
  Shadow,
  // The tiles of the tools page.
  TileBasics,
  TileMall,
  TileSale,
  TileStore,
  // The tiles of list toolbars.
  TileAdd,
  TileModify,
  TileDelete,
  TilePrint,
  TileExcel,
  TileQuit,
};

QColor colour(Colour c);
QColor colour(Colour c, int alpha);

// The shared style sheet with the palette filled in.
QString styleSheet();
// Gives the application the style sheet (once, at start; the window tests
// do the same).
void apply(QApplication& app);

// Toolbar pictures: a white sign on a rounded tile of the sign's colour.
enum class Glyph { Add, Modify, Delete, Print, Excel, Quit };
QIcon icon(Glyph glyph);
// A picture of one character on a rounded tile (the tools page's buttons).
QIcon letterIcon(const QString& letter, Colour tile);

}  // namespace theme
