// The mascot's pictures, their order, its shape and its jitter.
#include "shell/ui/mascot_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <set>

namespace {

int opaquePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) >= 128;
  return n;
}

TEST(Mascot, CyclesItsNinePicturesInTheGivenOrder) {
  QWidget owner;
  MascotWindow mascot(&owner);
  const std::vector<int> order = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 7, 8, 9, 8, 7};
  std::vector<int> seen = {mascot.currentPicture()};
  // The first picture plus 31 nextFrame calls gives 32 pictures, two full passes of the 16-entry
  // order, so the cycle must start at picture 1 and wrap from the last 7 back to 1.
  for (int i = 1; i < 2 * static_cast<int>(order.size()); ++i) {
    mascot.nextFrame();
    seen.push_back(mascot.currentPicture());
  }
  std::vector<int> twice = order;
  twice.insert(twice.end(), order.begin(), order.end());
  EXPECT_EQ(seen, twice);
}

TEST(Mascot, PicturesAreDistinctShapesOfTheWindowSize) {
  std::vector<QImage> pictures;
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    QImage p = MascotWindow::picture(n);
    EXPECT_EQ(p.size(), QSize(47, 48));
    EXPECT_TRUE(p.hasAlphaChannel());
    // A figure, not a filled rectangle: its corners are transparent.
    const int opaque = opaquePixels(p);
    // The window has 47 × 48 = 2256 pixels, so a picture must have between 601 and 1855 opaque
    // pixels.
    EXPECT_GT(opaque, 600);
    EXPECT_LT(opaque, 47 * 48 - 400);
    EXPECT_EQ(qAlpha(p.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(p.pixel(46, 0)), 0);
    // Each picture is compared with every earlier one, so all nine must be different from each
    // other.
    for (const QImage& earlier : pictures) EXPECT_NE(p, earlier);
    pictures.push_back(p);
  }
}

TEST(Mascot, JitterMovesOnePixelInEachOfEightDirections) {
  QWidget owner;
  MascotWindow mascot(&owner);
  std::set<std::pair<int, int>> steps;
  for (int d = 0; d < 8; ++d) {
    // Placing it again before each direction measures every step from a fresh placement.
    mascot.placeBesideOwner();
    const QPoint before = mascot.pos();
    mascot.jitter(d);
    const QPoint step = mascot.pos() - before;
    EXPECT_LE(std::abs(step.x()), 1);
    EXPECT_LE(std::abs(step.y()), 1);
    EXPECT_NE(step, QPoint(0, 0));
    steps.insert({step.x(), step.y()});
  }
  // Eight different non-zero steps, each within one pixel on both axes, can only be the eight
  // neighbouring positions.
  EXPECT_EQ(steps.size(), 8u);

  // At the edge of its reach a step goes back instead of further; one put
  // far away comes home.
  mascot.move(mascot.home() + QPoint(MascotWindow::kJitterReach, 0));
  mascot.jitter(3);  // to the right
  EXPECT_EQ(mascot.pos(), mascot.home() + QPoint(MascotWindow::kJitterReach - 1, 0));
  // Even 100 pixels out on both axes, a single jitter returns it exactly to home.
  mascot.move(mascot.home() + QPoint(100, 100));
  mascot.jitter(0);
  EXPECT_EQ(mascot.pos(), mascot.home());
}

TEST(Mascot, TimersAnimateAndStop) {
  QWidget owner;
  MascotWindow mascot(&owner);
  mascot.start();
  QElapsedTimer t;
  t.start();
  // The 5-second limit makes a stalled timer fail the test instead of hanging it.
  while (mascot.step() < 3 && t.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_GE(mascot.step(), 3);
  mascot.stop();
  EXPECT_FALSE(mascot.running());
}

}  // namespace
