// Where windows go on the screen: the main window's opening size and
// windows and tips kept inside the screen.
#include "station/window_fit.h"

#include <gtest/gtest.h>

namespace {

using windowfit::centredOver;
using windowfit::keptInside;
using windowfit::openingSize;
using windowfit::readSize;

TEST(WindowFit, RememberedSizesReadBackOnlyWhenTheyAreSizes) {
  EXPECT_EQ(readSize(windowfit::sizeText(QSize(1366, 728))), QSize(1366, 728));
  for (const char* bad : {"", "1366", "x768", "1366x", "1366*768", "13a6x768", "1366x768x1",
                          "-900x540", "50x540", "900x99999", " 900x540"}) {
    EXPECT_EQ(readSize(bad), std::nullopt) << bad;
  }
}

TEST(WindowFit, TheMainWindowOpensAtASizeThatFitsTheScreen) {
  const QSize least(900, 540);
  struct Case {
    QSize available;
    std::optional<QSize> remembered;
    QSize opens;
  };
  const Case cases[] = {
      // Nothing remembered: most of the screen, not the least size.
      {{1366, 728}, std::nullopt, {1229, 655}},
      {{1920, 1040}, std::nullopt, {1728, 936}},
      // A small screen: never below the least size the pages need.
      {{1024, 600}, std::nullopt, {922, 540}},
      {{800, 600}, std::nullopt, {900, 540}},
      // What the user left it at, as long as the screen holds it.
      {{1366, 728}, QSize(1000, 600), {1000, 600}},
      {{1366, 728}, QSize(1920, 1080), {1366, 728}},
      {{1366, 728}, QSize(400, 300), {900, 540}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(openingSize(least, c.available, c.remembered), c.opens)
        << c.available.width() << "x" << c.available.height();
  }
}

TEST(WindowFit, RectanglesAreMovedInsideTheArea) {
  const QRect screen(0, 0, 1366, 728);
  // Past the right and bottom edges: moved back, size kept.
  EXPECT_EQ(keptInside(QRect(1300, 700, 200, 60), screen), QRect(1166, 668, 200, 60));
  // Past the left and top edges (a second screen on the left starts at -1280).
  EXPECT_EQ(keptInside(QRect(-30, -5, 200, 60), screen), QRect(0, 0, 200, 60));
  EXPECT_EQ(keptInside(QRect(-1300, 10, 200, 60), QRect(-1280, 0, 1280, 1024)),
            QRect(-1280, 10, 200, 60));
  // Inside already: unchanged. Larger than the area: its top left in it.
  EXPECT_EQ(keptInside(QRect(10, 10, 200, 60), screen), QRect(10, 10, 200, 60));
  EXPECT_EQ(keptInside(QRect(500, 500, 2000, 900), screen), QRect(0, 0, 2000, 900));

  // Centred over the window that opens it, but never off the screen.
  EXPECT_EQ(centredOver(QSize(400, 300), QRect(100, 100, 1000, 600), screen), QPoint(400, 250));
  EXPECT_EQ(centredOver(QSize(600, 500), QRect(1200, 600, 100, 100), screen), QPoint(766, 228));
}

}  // namespace
