// Progress bars on a canvas and the progress window that follows the shared
// counter.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "data/http_access.h"
#include "shell/ui/progress_window.h"
#include "shell/ui/wait_hook.h"
#include "station/caches.h"
#include "station/ui/progress_canvas.h"
#include "support/local_http_server.h"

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

TEST(ProgressWindow, FollowsTheCounterAndClosesWhenTheStepEnds) {
  ProgressCounter counter;
  counter.start(10, "正在保存商城订单");
  ProgressWindow window(counter);
  window.show();
  EXPECT_EQ(window.width(), 406);
  EXPECT_EQ(window.bar()->maximum(), 10);
  EXPECT_EQ(window.whatLine()->text(), QStringLiteral("正在保存商城订单"));
  EXPECT_FALSE(window.stopButton()->isVisible());  // this step can't be stopped

  counter.set(4, "正在保存商城订单：第4单");
  ASSERT_TRUE(waitFor([&] { return window.bar()->value() == 4; }));
  EXPECT_EQ(window.bar()->text(), QStringLiteral("4 / 10"));
  EXPECT_EQ(window.whatLine()->text(), QStringLiteral("正在保存商城订单：第4单"));
  // Closing it while the step runs is refused (the step can't be stopped).
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(counter.stopRequested());

  counter.advance(6);
  counter.finish();
  EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

// A long step over the network: the window opens after a moment, and "停止"
// pressed with the mouse while the step waits for a reply stops it after
// the part that was running.
TEST(ProgressPresenter, OpensDuringALongStepAndItsStopButtonTakesAClickDuringAWait) {
  LocalHttpServer server;
  server.server().Get("/part", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    res.set_content("1", "text/plain");
  });
  ASSERT_TRUE(server.start());
  ProgressCounter counter;
  ProgressPresenter presenter(counter);
  HttpAccess http;
  installWindowWaitHook(http, &presenter);

  QWidget owner;
  owner.show();
  presenter.setOwner(&owner);
  // The user, inside the waits: presses "停止" once the window is there.
  bool clicked = false;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    ProgressWindow* w = presenter.window();
    if (!clicked && w && w->isVisible() && w->stopButton()->isVisible()) {
      clicked = true;
      QTest::mouseClick(w->stopButton(), Qt::LeftButton);
    }
  });
  user.start();
  int parts = 0;
  {
    ProgressCounter::Run step(counter, 20, "正在上传", true);
    for (int i = 0; i < 20 && !counter.stopRequested(); ++i) {
      counter.set(i, "正在上传：第" + std::to_string(i + 1) + "件");
      HttpRequest req;
      req.url = server.url("/part");
      EXPECT_EQ(http.request(req), "1");
      ++parts;
    }
  }
  user.stop();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(counter.stopRequested());
  EXPECT_GE(parts, 2);
  EXPECT_LT(parts, 20);
  EXPECT_TRUE(waitFor([&] { return presenter.window() == nullptr; }));
  // Clicks on the owner during the step went nowhere: it was modal.
}

}  // namespace
