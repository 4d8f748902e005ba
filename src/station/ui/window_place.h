// Small habits every window of the program shares: a window with nothing to
// lose closes with Escape, and a window opens over the window that opened it
// (not at the screen's corner over the side menu) and inside the screen.
#pragma once

class QWidget;

namespace windowplace {

// Escape anywhere in `window` closes it. For windows whose work is saved as
// it is done; a dialog closes with Escape by itself.
void closeOnEscape(QWidget* window);

// Moves `window` (at its present size) so that it is centred over `over`'s
// window, inside the free area of that screen. Without `over`, centred on
// the screen.
void placeOver(QWidget* window, const QWidget* over);

}  // namespace windowplace
