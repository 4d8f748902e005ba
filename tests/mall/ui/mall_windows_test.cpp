// The mall sign-in window and the two mall pages: their controls, and that
// their buttons reach the logic.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "data/clock.h"
#include "mall/mall_sign_in.h"
#include "mall/ui/mall_page.h"
#include "mall/ui/mall_sign_in_window.h"
#include "mall/ui/shop_application_page.h"
#include "station/app_context.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

// A small PNG picture, as the QR-image service would send.
std::string pngBytes() {
  // A 40 by 40 black image is encoded as PNG into a byte array through a QBuffer, so the raw QR
  // server can send real picture bytes and the picture box can get a non-null pixmap.
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Each test gets a local HTTP server for the mall, a raw TCP server for QR pictures and an
// AppContext over a temporary directory with a fake clock and fake prompts. The session is filled
// as the account holder shop1.
class MallWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cookie is set only when the body is exactly shop1 with password right. Any other body gets
    // an empty reply with no cookie, which is how the wrong password later leaves the stored b2b
    // cookie empty.
    mall_.server().Post("/seller_api/Login/login",
                        [](const httplib::Request& req, httplib::Response& res) {
                          if (req.body == "username=shop1&password=right") {
                            res.set_header("Set-Cookie", "PHPSESSID=s1; path=/");
                          }
                          res.set_content("", "text/html");
                        });
    // Any shop request answers 321, the shop id the successful sign-in is expected to store.
    mall_.server().Get("/seller_api/Index/shop",
                       [](const httplib::Request&, httplib::Response& res) {
                         res.set_content("321", "text/html");
                       });
    // The server must be running before its url is copied into the deployment; the ASSERT ends the
    // test here if it cannot start.
    ASSERT_TRUE(mall_.start());
    Deployment d;
    d.mallBase = mall_.url();
    // The QR picture base points at qr_, so the shop QR button's request lands there and can be
    // inspected.
    d.qrImageBase = qr_.url();
    app_ = std::make_unique<AppContext>(dir_.str(), d, clock_, prompts_);
    Session& s = app_->session();
    s.user = "shop1";
    s.password = "right";
    // Under this role the sign-in window fills the user and password boxes; the first test
    // switches to 站长 to see them left empty.
    s.role = "超级管理员";
    // The shop page later fills its shop-name box with 河西奶站, which comes from this text once it is
    // split.
    s.workhours = "\"|800|1700|河西奶站|0510-1|a@b.c|城东|||\"";
    s.splitWorkhours();
    // The hook only counts calls into signInOpened_, so no real sign-in window is opened from the
    // pages.
    hooks_.openSignInWindow = [this] { ++signInOpened_; };
  }

  LocalHttpServer mall_;
  // Every request gets the same complete HTTP 200 reply carrying the PNG, and the raw request text
  // is kept for the check on its path.
  RawTcpServer qr_{[](const std::string&) -> std::optional<std::string> {
    const std::string png = pngBytes();
    return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
           std::to_string(png.size()) + "\r\nConnection: close\r\n\r\n" + png;
  }};
  TempDir dir_;
  FakeClock clock_;
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
  MallHooks hooks_;
  int signInOpened_ = 0;
};

TEST_F(MallWindowsTest, SignInWindowFillsTheBoxesOnlyForTheAccountHolder) {
  MallSignIn holderLogic(*app_);
  MallSignInWindow holder(holderLogic);
  EXPECT_EQ(holder.windowTitle(), QStringLiteral("B2B商城登录"));
  EXPECT_TRUE(holder.isModal());
  EXPECT_EQ(holder.userBox()->text(), QStringLiteral("shop1"));
  EXPECT_EQ(holder.passwordBox()->text(), QStringLiteral("right"));
  EXPECT_EQ(holder.passwordBox()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(holder.dontUseMallBox()->text(), QStringLiteral("不使用商城系统，以后不再提示"));
  EXPECT_FALSE(holder.dontUseMallBox()->isChecked());
  EXPECT_EQ(holder.signInButton()->text(), QStringLiteral("登录"));

  app_->session().role = "站长";
  // With the stored setting at 真, a new window starts with the don't-use-mall box ticked, showing
  // the box is read from settings.
  app_->settings().writeSetting("jmpz", "scts", "真");
  MallSignIn staffLogic(*app_);
  MallSignInWindow staff(staffLogic);
  EXPECT_TRUE(staff.userBox()->text().isEmpty());
  EXPECT_TRUE(staff.passwordBox()->text().isEmpty());
  EXPECT_TRUE(staff.dontUseMallBox()->isChecked());
}

TEST_F(MallWindowsTest, SignInWindowCheckBoxIsWrittenAtOnceAndSignInClosesOnSuccess) {
  MallSignIn logic(*app_);
  MallSignInWindow window(logic);
  window.show();
  // The box starts unticked for the holder, so the first click must write 真 and the second 假
  // straight away, with no sign-in needed.
  QTest::mouseClick(window.dontUseMallBox(), Qt::LeftButton);
  EXPECT_EQ(app_->settings().readSetting("jmpz", "scts"), "真");
  QTest::mouseClick(window.dontUseMallBox(), Qt::LeftButton);
  EXPECT_EQ(app_->settings().readSetting("jmpz", "scts"), "假");

  // Enter in the password box signs in once (the failure is told once).
  QTest::keyClick(window.passwordBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(window.passwordBox(), "wrong");
  QTest::keyClick(window.passwordBox(), Qt::Key_Return);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{MallSignIn::failureMessage()}));
  EXPECT_EQ(app_->settings().readSetting("b2b", "cookie"), "");

  // Ctrl+A selects the old text so the typed password replaces it rather than being appended.
  QTest::keyClick(window.passwordBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(window.passwordBox(), "right");
  QTest::mouseClick(window.signInButton(), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // Only the cookie's name and value are stored; the path attribute sent by the server is dropped.
  EXPECT_EQ(app_->settings().readSetting("b2b", "cookie"), "PHPSESSID=s1");
  EXPECT_EQ(app_->mall().shopId(), "321");
}

TEST_F(MallWindowsTest, ShopApplicationPageControlsAndTheirFilling) {
  ShopApplicationPage page(*app_, hooks_);
  // 12 is the tab index the mall page's apply button asks for.
  EXPECT_EQ(page.index(), 12);
  QStringList levels;
  for (int i = 0; i < page.levelBox()->count(); ++i) levels << page.levelBox()->itemText(i);
  EXPECT_EQ(levels, (QStringList{"普通会员（手续费8%）", "黄金会员（手续费7%）",
                                 "白金会员（手续费6%）", "钻石会员（手续费5%）"}));
  QStringList captions;
  for (QLabel* l : page.findChildren<QLabel*>()) captions << l->text();
  for (const char* caption : {"企业LOGO：", "申请级别:", "商家店名:", "商家账号:", "手机号码:"}) {
    EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
  }
  EXPECT_EQ(page.submitButton()->text(), QStringLiteral("提  交"));

  // Values are changed before pageShown to see which ones it resets: the level and shop name are
  // reset, the account is filled from the session, and the mobile number is kept.
  page.levelBox()->setCurrentIndex(3);
  page.shopNameBox()->setText("别的");
  page.mobileBox()->setText("13900000001");
  page.pageShown();
  EXPECT_EQ(page.levelBox()->currentIndex(), 0);
  EXPECT_EQ(page.shopNameBox()->text(), QStringLiteral("河西奶站"));
  EXPECT_EQ(page.accountBox()->text(), QStringLiteral("shop1"));
  EXPECT_EQ(page.mobileBox()->text(), QStringLiteral("13900000001"));

  // Each submit has one required field empty, and each produces its own message, in that order.
  page.shopNameBox()->clear();
  QTest::mouseClick(page.submitButton(), Qt::LeftButton);
  page.shopNameBox()->setText("河西奶站");
  page.mobileBox()->clear();
  QTest::mouseClick(page.submitButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"企业名称不能空！", "手机号码不能为空！"}));
}

TEST_F(MallWindowsTest, MallPageButtonsReachTheirActions) {
  MallPage page(*app_, hooks_);
  page.resize(700, 400);
  page.show();
  EXPECT_EQ(page.index(), 13);
  EXPECT_EQ(page.qrPicture()->objectName(), QStringLiteral("图片框4"));
  for (QPushButton* b : {page.applyButton(), page.shopQrButton(), page.staffRegistrationButton(),
                         page.bulkRegistrationButton()}) {
    EXPECT_EQ(b->objectName(), b->text());
  }

  // The apply button is expected to emit showTabRequested exactly once, with the shop application
  // page's index 12.
  QSignalSpy asked(&page, &StationPage::showTabRequested);
  QTest::mouseClick(page.applyButton(), Qt::LeftButton);
  ASSERT_EQ(asked.count(), 1);
  EXPECT_EQ(asked.at(0).at(0).toInt(), 12);

  // With no shop id set, staff registration reports the mall as not open and leaves the picture
  // empty.
  QTest::mouseClick(page.staffRegistrationButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"商城未开通或未登录"}));
  EXPECT_TRUE(page.qrPicture()->pixmap().isNull());

  app_->mall().setShopId("321");
  QTest::mouseClick(page.shopQrButton(), Qt::LeftButton);
  EXPECT_FALSE(page.qrPicture()->pixmap().isNull());
  ASSERT_EQ(qr_.requests().size(), 1u);
  // The trailing space ends the request target in the request line, so the size parameter must be
  // the last one in the URL.
  EXPECT_NE(qr_.requests()[0].find("/ewm/?text=" + mall_.url() +
                                   "/shop_mobile/index/shop_index?shop_id=321&size=160 "),
            std::string::npos);

  // Prompts are cleared so the bulk registration message is compared on its own.
  prompts_.clear();
  QTest::mouseClick(page.bulkRegistrationButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请在主页设置中添加员工信息！"}));
}

}  // namespace
