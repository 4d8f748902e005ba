// How the main window looks: the Chinese texts render, the side panel and
// the pages are drawn, at the least size and on a 1366 × 768 screen. With
// MS_SCREENSHOT_DIR set, the window on each of its pages is saved there as a
// PNG for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "data/clock.h"
#include "qr_png.h"
#include "shell/ui/home_page.h"
#include "shell/ui/main_window.h"
#include "shell/ui/mascot_window.h"
#include "shell/ui/tools_page.h"
#include "station/app_context.h"
#include "station/ui/app_font.h"
#include "station/ui/progress_canvas.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/window_shots.h"

namespace {

void settle(MainWindow& window) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 &&
         (window.tabControl()->x() != MainWindow::kSidePanelWidth || !window.isEnabled()))
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::processEvents();
}

TEST(MainWindowLook, ChineseTextsRenderOnTheSidePanelAndThePages) {
  ASSERT_FALSE(useChineseFont().isEmpty());
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  MainWindow window(app);
  window.homePage()->setNotice(
      QStringLiteral("欢迎使用澜汐禾岚！本周六起早班配送提前至 5:30，请各配送员留意。"));
  window.homePage()->setPublicAddress(QStringLiteral("203.0.113.7 浙江省杭州市"));
  window.homePage()->setSystemName(QStringLiteral("Debian GNU/Linux 12 (bookworm) x64"));
  window.showVersion(QStringLiteral("2.1.1"));
  window.setOrderWindowText(QStringLiteral("允许修改订单时间段：8点00分 至 17点00分"));
  drawProgress(*window.staffCanvas(), 100, 20, 16711680, QStringLiteral("正在加载员工信息"), true);
  drawProgress(*window.productCanvas(), 100, 20, 255, QStringLiteral("正在加载员工信息"), true);
  const std::string qr = qrPng("http://127.0.0.1:18980/", 4);
  window.toolsPage()->setQrPicture(QByteArray(qr.data(), static_cast<int>(qr.size())));
  window.resize(900, 540);
  window.show();
  window.homePage()->animation()->step();
  QApplication::processEvents();

  const QImage home = window.grab().toImage();
  EXPECT_EQ(home.size(), QSize(900, 540));

  // Each side button's text draws: with a font lacking the characters every
  // glyph would be the same empty box.
  for (int index : {0, 1, 2, 14, 9}) {
    QPushButton* button = window.sideButton(index);
    EXPECT_GT(inkPixels(button->grab().toImage()), 40) << button->text().toStdString();
  }
  EXPECT_NE(window.sideButton(1)->grab().toImage(), window.sideButton(2)->grab().toImage());
  EXPECT_GT(inkPixels(window.homePage()->noticeLabel()->grab().toImage()), 200);
  EXPECT_GT(inkPixels(window.orderWindowLabel()->grab().toImage()), 100);

  // Every page draws something besides its background (at least a heading).
  for (int i = 0; i < 15; ++i) {
    if (QPushButton* side = window.sideButton(i)) {
      QTest::mouseClick(side, Qt::LeftButton);
    } else {
      window.showTab(i);
    }
    settle(window);
    const QImage page = window.page(i)->grab().toImage();
    EXPECT_GT(inkPixels(page), 500) << "page " << i;
    saveScreenshot(window.grab().toImage(),
                   QStringLiteral("main_window_page%1").arg(i, 2, 10, QChar('0')));
  }
  // On a 1366 × 768 screen every page fills the window beside the side
  // panel, and draws there.
  window.resize(1366, 768);
  for (int i = 0; i < 15; ++i) {
    window.showTab(i);
    settle(window);
    EXPECT_EQ(window.page(i)->width(), 1366 - MainWindow::kSidePanelWidth) << "page " << i;
    EXPECT_GT(inkPixels(window.page(i)->grab().toImage()), 500) << "page " << i;
    saveScreenshot(window.grab().toImage(),
                   QStringLiteral("main_window_1366_page%1").arg(i, 2, 10, QChar('0')));
  }
  window.resize(900, 540);
  QTest::mouseClick(window.sideButton(14), Qt::LeftButton);
  settle(window);
  saveScreenshot(window.grab().toImage(), "main_window_tools");
  saveScreenshot(window.homePage()->grab().toImage(), "home_page");
  QTest::mouseClick(window.sideButton(0), Qt::LeftButton);
  settle(window);
  saveScreenshot(window.grab().toImage(), "main_window_home");

  // The mascot's nine pictures side by side, on the window's colour.
  QImage strip(9 * MascotWindow::kWidth, MascotWindow::kHeight, QImage::Format_ARGB32);
  strip.fill(QColor(0xee, 0xf3, 0xf8));
  QPainter painter(&strip);
  for (int n = 1; n <= 9; ++n)
    painter.drawImage((n - 1) * MascotWindow::kWidth, 0, MascotWindow::picture(n));
  painter.end();
  saveScreenshot(strip, "mascot_pictures");
  saveScreenshot(window.toolsPage()->grab().toImage(), "tools_page");
}

}  // namespace
