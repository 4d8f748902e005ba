// Progress bars on a canvas and the progress window that follows the shared
// counter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>

#include "shell/ui/progress_window.h"
#include "station/caches.h"
#include "station/ui/progress_canvas.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Columns of row y painted in `colour`, from the left edge without a gap.
int barWidth(const QImage& image, const QColor& colour, int y = 1) {
  int x = 0;
  while (x < image.width() && image.pixelColor(x, y) == colour) ++x;
  return x;
}

// Dark pixels (text) right of column `from`.
int inkRightOf(const QImage& image, int from) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = from; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 100;
  return n;
}

TEST(DrawProgress, ReturnsThePercentageAndFillsThatShareOfTheWidth) {
  ProgressCanvas canvas;
  canvas.resize(200, 18);
  const QColor red(255, 0, 0);
  const struct {
    long total, done;
    int percent, width;
  } table[] = {
      {100, 20, 20, 40}, {3, 1, 33, 66}, {3, 2, 66, 133}, {7, 7, 100, 200},
      {10, 0, 0, 0},     {0, 5, 0, 0},   {-4, 2, 0, 0},   {4, 6, 150, 200},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::Message() << row.done << "/" << row.total);
    EXPECT_EQ(drawProgress(canvas, row.total, row.done), row.percent);
    EXPECT_EQ(barWidth(canvas.image(), red), row.width);
    // The bar has the canvas's full height.
    if (row.width > 0) {
      EXPECT_EQ(canvas.image().pixelColor(0, 17), red);
    }
  }
}

TEST(DrawProgress, WindowsColourValuesAndTheClearing) {
  ProgressCanvas canvas;
  canvas.resize(100, 16);
  EXPECT_EQ(windowsColour(255), QColor(255, 0, 0));
  EXPECT_EQ(windowsColour(16711680), QColor(0, 0, 255));
  EXPECT_EQ(windowsColour(0x00336699), QColor(0x99, 0x66, 0x33));

  drawProgress(canvas, 10, 9, 16711680);
  EXPECT_EQ(barWidth(canvas.image(), QColor(0, 0, 255)), 90);
  // A shorter bar afterwards: the old one is cleared first.
  drawProgress(canvas, 10, 3, 16711680);
  EXPECT_EQ(barWidth(canvas.image(), QColor(0, 0, 255)), 30);
  EXPECT_NE(canvas.image().pixelColor(50, 1), QColor(0, 0, 255));
}

TEST(DrawProgress, TextOrNumbersAreWrittenAtX) {
  ProgressCanvas canvas;
  canvas.resize(240, 20);
  // No text asked for: nothing right of the bar but background.
  drawProgress(canvas, 100, 10, 255, QStringLiteral("正在加载员工信息"), false);
  EXPECT_EQ(inkRightOf(canvas.image(), 30), 0);

  drawProgress(canvas, 100, 10, 255, QStringLiteral("正在加载员工信息"), true);
  const QImage withText = canvas.image();
  EXPECT_GT(inkRightOf(withText, 240 / 2 - 40), 30);
  EXPECT_EQ(inkRightOf(withText, 30), inkRightOf(withText, 240 / 2 - 40));

  // At a given x: no ink left of it (beyond the bar).
  drawProgress(canvas, 100, 10, 255, QStringLiteral("正在加载产品信息"), true, 150);
  EXPECT_EQ(inkRightOf(canvas.image(), 30), inkRightOf(canvas.image(), 150));
  EXPECT_GT(inkRightOf(canvas.image(), 150), 20);

  // Numbers when asked and no text is shown; the text wins when both are set.
  drawProgress(canvas, 100, 10, 255, QString(), false, std::nullopt, true);
  const QImage numbers = canvas.image();
  EXPECT_GT(inkRightOf(numbers, 240 / 2 - 40), 20);
  drawProgress(canvas, 100, 10, 255, QStringLiteral("正在加载员工信息"), true, std::nullopt, true);
  EXPECT_EQ(canvas.image(), withText);
}

TEST(ProgressWindow, FollowsTheCounterAndClosesWhenDone) {
  ProgressCounter counter;
  counter.start(10);
  ProgressWindow window(counter);
  window.show();
  EXPECT_EQ(window.size(), QSize(406, 38));
  EXPECT_EQ(window.bar()->maximum(), 10);

  counter.set(4);
  ASSERT_TRUE(waitFor([&] { return window.bar()->value() == 4; }));
  EXPECT_TRUE(window.isVisible());

  counter.advance(6);
  EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

}  // namespace
