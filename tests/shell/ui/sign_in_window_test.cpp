/*
 * Checks the sign-in window under Qt: a Chinese font family is installed and becomes the
 * application font, the window has its caption, a width of 650 and horizontal centring, and it
 * draws real glyphs. It also checks that the account and password fields switch between a display
 * label and an edit box, and that Enter or the button reaches the SignIn controller. Each window
 * test builds its own AppContext over a temporary folder, a clock and FakePrompts, then a SignIn
 * and a SignInWindow over it. inkPixels and rendered measure drawing by comparing pixels with the
 * top-left one.
 */
#include "shell/ui/sign_in_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "data/clock.h"
#include "shell/sign_in.h"
#include "shell/ui/glued_field.h"
#include "station/app_context.h"
#include "station/ui/app_font.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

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
  // adjustSize fits the label to its text before the grab, so the two equally long texts in the
  // look test give images of one size, which its ASSERT_EQ on sizes relies on.
  label.adjustSize();
  return label.grab().toImage();
}

TEST(AppFont, AChineseFamilyIsInstalledAndUsed) {
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
  EXPECT_EQ(chineseFontFamily(), QStringLiteral("WenQuanYi Micro Hei"));
  // The application font is read on the next line only after this call, so that check depends on
  // useChineseFont having run first in this test.
  EXPECT_EQ(useChineseFont(), chineseFontFamily());
  EXPECT_EQ(QApplication::font().family(), chineseFontFamily());
  QFontMetrics metrics(QApplication::font());
  // inFontUcs4 asks whether the font itself covers each code point, including the full-width
  // colon, rather than some fallback font.
  for (char32_t c : {U'禾', U'岚', U'牛', U'奶', U'：'}) EXPECT_TRUE(metrics.inFontUcs4(c));
}

TEST(SignInWindowLook, CaptionWidthCentringAndChineseText) {
  // Called again so this test doesn't depend on the AppFont test having run before it.
  useChineseFont();
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  SignIn signIn(app);
  SignInWindow window(signIn);
  window.show();
  // Centring runs after show, so the width is final: on a 1920-pixel screen the expected x is 960
  // − 325 = 635.
  centreHorizontally(&window);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("禾岚_2.1.1"));
  EXPECT_EQ(window.width(), 650);
  EXPECT_EQ(window.x(), window.screen()->geometry().width() / 2 - 650 / 2);
  EXPECT_EQ(window.closeButton()->toolTip(), QStringLiteral("关闭"));

  // The banner's title carries ink.
  auto* title = window.findChild<QLabel*>("bannerTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("禾岚牛奶配送站管理系统"));
  EXPECT_GT(inkPixels(title->grab().toImage()), 200);

  // Different characters draw differently: with a font lacking them every
  // character would come out as the same empty box.
  const QImage a = rendered(QStringLiteral("禾岚"));
  const QImage b = rendered(QStringLiteral("牛奶"));
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a, b);
  EXPECT_GT(inkPixels(a), 20);
}

TEST(SignInWindowGlue, LabelsHandOverToTheEditBoxesAndBack) {
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  SignIn signIn(app);
  SignInWindow window(signIn);
  window.show();
  // An active window lets QTest's clicks and focus changes reach the fields.
  QApplication::setActiveWindow(&window);

  GluedField* pw = window.passwordField();
  EXPECT_EQ(pw->label()->objectName(), QStringLiteral("password"));
  EXPECT_EQ(window.accountField()->label()->objectName(), QStringLiteral("user"));
  EXPECT_FALSE(pw->editing());
  QTest::mouseClick(pw->label(), Qt::LeftButton);
  EXPECT_TRUE(pw->editing());
  QTest::keyClicks(pw->edit(), QStringLiteral("abc"));
  // Another field takes the focus: the text goes back to the label.
  window.accountField()->beginEdit();
  EXPECT_FALSE(pw->editing());
  // The label masks the password with one 'l' for each character, so "abc" shows as "lll" while
  // text() keeps the real value.
  EXPECT_EQ(pw->labelText(), QStringLiteral("lll"));
  EXPECT_EQ(pw->text(), QStringLiteral("abc"));

  pw->setText(QString(55, QLatin1Char('x')));
  // The mask stops at 40 characters: 55 typed characters still show as 40 'l's.
  EXPECT_EQ(pw->labelText(), QString(40, QLatin1Char('l')));
  window.accountField()->setText(QStringLiteral("张三"));
  EXPECT_EQ(window.accountField()->label()->text(), QStringLiteral("张三"));
}

TEST(SignInWindowButton, ReachesTheControllerAndComesBackEnabledOnFailure) {
  REQUIRE_CLOUD();
  TempDir dir;
  SystemClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), cloudDeployment(), clock, prompts);
  SignIn signIn(app);
  int opened = 0;
  signIn.onSignedIn = [&] { ++opened; };
  SignInWindow window(signIn);
  window.show();
  QApplication::setActiveWindow(&window);
  const std::string user = makeTestAccount("right1");
  // Ctrl+A selects any earlier text so the typing replaces it; the second password entry, typed
  // over "wrong", needs this.
  auto type = [](GluedField* field, const QString& text) {
    QTest::mouseClick(field->label(), Qt::LeftButton);
    QTest::keyClick(field->edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field->edit(), text);
  };
  type(window.accountField(), QString::fromStdString(user));
  // Enter in the password box signs in once: the buttons of the window are
  // no default buttons that Enter would press as well.
  type(window.passwordField(), QStringLiteral("wrong"));
  QTest::keyClick(window.passwordField()->edit(), Qt::Key_Return);
  // Exactly one message means Enter caused a single sign-in attempt.
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"\"密码错误\""});
  // After a failed sign-in the button is enabled again.
  EXPECT_TRUE(window.signInButton()->isEnabled());
  EXPECT_EQ(opened, 0);

  type(window.passwordField(), QStringLiteral("right1"));
  QTest::mouseClick(window.signInButton(), Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(app.session().user, user);
}

}  // namespace
