// The home page: its labels, links to the maker's pages and the animation.
#include "shell/ui/home_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "data/deployment.h"

namespace {

// Takes the addresses the desktop would open in a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // The handler is registered by the name "open", so this must stay a slot taking a const QUrl&.
  void open(const QUrl& url) { urls << url; }
};

// The notice replaces the welcome text whole, while the other setters prefix a caption; the
// version also gains a "V", so "2.1.1" shows as "软件版本：V2.1.1".
TEST(HomePage, LabelsShowTheirTexts) {
  Deployment deployment;
  HomePage page(deployment);
  auto label = [&](const char* name) {
    return page.findChild<QLabel*>(QString::fromUtf8(name))->text();
  };
  EXPECT_EQ(label("透明标签15"), QStringLiteral("欢迎使用澜汐禾岚！"));
  page.setNotice(QStringLiteral("欢迎使用澜汐禾岚！春节期间照常配送"));
  page.setPublicAddress(QStringLiteral("203.0.113.7 浙江省杭州市"));
  page.setSystemName(QStringLiteral("Debian GNU/Linux 12 x64"));
  page.setVersion(QStringLiteral("2.1.1"));
  EXPECT_EQ(label("透明标签15"), QStringLiteral("欢迎使用澜汐禾岚！春节期间照常配送"));
  EXPECT_EQ(label("透明标签49"), QStringLiteral("IP 地 址：203.0.113.7 浙江省杭州市"));
  EXPECT_EQ(label("透明标签61"), QStringLiteral("操作系统：Debian GNU/Linux 12 x64"));
  EXPECT_EQ(label("透明标签9"), QStringLiteral("软件版本：V2.1.1"));
}

TEST(HomePage, LinksOpenTheMakersPagesInTheBrowser) {
  Deployment deployment;
  // The register link is built on this base, so the second click opens the base plus
  // "register.html".
  deployment.makerSite = "http://127.0.0.1:18980/maker/";
  HomePage page(deployment);
  page.show();
  UrlCatcher catcher;
  // Catches every http address instead of a browser opening it. The handler is removed before the
  // checks, so a failing check cannot leave it installed.
  QDesktopServices::setUrlHandler("http", &catcher, "open");

  QTest::mouseClick(page.siteLink(), Qt::LeftButton);
  QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("基本信息登记")), Qt::LeftButton);
  QTest::mouseClick(page.pictureButton(), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("http");

  ASSERT_EQ(catcher.urls.size(), 3);
  EXPECT_EQ(catcher.urls[0], QUrl("http://127.0.0.1:18980/maker/"));
  EXPECT_EQ(catcher.urls[1], QUrl("http://127.0.0.1:18980/maker/register.html"));
  // The picture button's target is read from its "tag" property.
  EXPECT_EQ(catcher.urls[2], QUrl(page.pictureButton()->property("tag").toString()));
  EXPECT_TRUE(catcher.urls[2].toString().startsWith("http://127.0.0.1:18980/maker/"));
}

TEST(HomePage, TheMilkBottleAnimatesBetweenStartAndStop) {
  Deployment deployment;
  HomePage page(deployment);
  MilkAnimation* picture = page.animation();
  ASSERT_EQ(picture->objectName(), QStringLiteral("图片框8"));
  EXPECT_FALSE(picture->running());
  // A fixed size makes the grabs before and after compare the same area.
  picture->resize(200, 220);
  const QImage still = picture->grab().toImage();

  picture->start();
  QElapsedTimer t;
  t.start();
  // Pumps events so the animation's timer can fire, giving up after five seconds.
  while (picture->steps() < 5 && t.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  picture->stop();
  EXPECT_GE(picture->steps(), 5);
  EXPECT_FALSE(picture->running());
  // The milk has moved.
  EXPECT_NE(picture->grab().toImage(), still);
  const int steps = picture->steps();
  // Three step intervals pass after stop(); an unchanged count shows the timer no longer runs.
  QTest::qWait(3 * MilkAnimation::kStepMilliseconds);
  EXPECT_EQ(picture->steps(), steps);
}

}  // namespace

#include "home_page_test.moc"
