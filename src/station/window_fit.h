// Where windows and tips go on the screen: the main window's opening size
// (what the user left it at, else most of the screen, never smaller than
// the pages are laid out for and never larger than the screen), windows
// centred over the window that opened them, and rectangles kept inside the
// screen's free area so nothing opens half outside it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>
#include <string_view>

namespace windowfit {

// "1366x768" in the settings file; nothing for any other text (a size
// below 100 by 100 or above 20000 is no window size either).
std::optional<QSize> readSize(std::string_view text);
std::string sizeText(QSize size);

// The size a window opens at: the remembered size, else nine tenths of the
// screen's free area; never below `minimum`, and above that never beyond
// the free area.
QSize openingSize(QSize minimum, QSize available, std::optional<QSize> remembered);

// `rect` moved (not resized) so that it lies inside `area`; a rectangle
// larger than the area keeps its top left corner in it.
QRect keptInside(QRect rect, QRect area);

// The top left corner of a window of `size` centred over `over`, kept
// inside `area`.
QPoint centredOver(QSize size, QRect over, QRect area);

}  // namespace windowfit
