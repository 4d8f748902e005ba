#include "shell/ui/skeleton_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include "shell/ui/app_font.h"

namespace {

// Pixels of an image that differ from its corner pixel (the background).
int inkPixels(const QImage& image) {
  const QRgb background = image.pixel(0, 0);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != background;
  return n;
}

QImage rendered(const QString& text) {
  QLabel label(text);
  label.adjustSize();
  return label.grab().toImage();
}

TEST(AppFont, AChineseFamilyIsInstalledAndUsed) {
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
  EXPECT_EQ(chineseFontFamily(), QStringLiteral("WenQuanYi Micro Hei"));
  EXPECT_EQ(useChineseFont(), chineseFontFamily());
  EXPECT_EQ(QApplication::font().family(), chineseFontFamily());
  QFontMetrics metrics(QApplication::font());
  for (char32_t c : {U'禾', U'岚', U'牛', U'奶', U'：'}) EXPECT_TRUE(metrics.inFontUcs4(c));
}

TEST(SkeletonWindow, ShowsItsCaptionWidthAndChineseText) {
  useChineseFont();
  SkeletonWindow window;
  window.show();
  centreHorizontally(&window);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("禾岚_2.1.1"));
  EXPECT_EQ(window.width(), 650);
  EXPECT_EQ(window.x(), window.screen()->geometry().width() / 2 - 650 / 2);

  // The label's area carries ink.
  const QImage shot = window.grab().toImage();
  const QRect area = window.titleLabel()->geometry();
  const QImage label = shot.copy(area);
  EXPECT_GT(inkPixels(label), 200);

  // Different characters draw differently: with a font lacking them every
  // character would come out as the same empty box.
  const QImage a = rendered(QStringLiteral("禾岚"));
  const QImage b = rendered(QStringLiteral("牛奶"));
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a, b);
  EXPECT_GT(inkPixels(a), 20);
}

}  // namespace
