// The QR sign-in of the sign-in window against the real station-cloud: the
// picture shows, a confirmed scan signs in on the window thread, and closing
// the window stops the watcher.
#include "shell/ui/qr_login.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "data/clock.h"
#include "shell/sign_in.h"
#include "shell/ui/sign_in_window.h"
#include "station/app_context.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(QrLogin, AConfirmedScanSignsInOnTheWindowThread) {
  REQUIRE_CLOUD();
  const std::string openid = "oUI" + std::to_string(newQrState());
  const std::string account = makeTestAccount("ui-pw", "|800|1700|||||||", openid);
  TempDir dir;
  SystemClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), cloudDeployment(), clock, prompts);
  app.remembered().save({account, "ui-pw"});
  SignIn signIn(app);
  bool opened = false;
  signIn.onSignedIn = [&] { opened = true; };
  auto* window = new SignInWindow(signIn);
  window->show();
  auto* qr = new QrLogin(app, signIn, window);
  ASSERT_TRUE(qr->start());
  EXPECT_FALSE(window->qrPicture()->pixmap().isNull());

  ASSERT_EQ(confirmScan(openid, qr->state()), 200);
  ASSERT_TRUE(waitFor([&] { return opened; }, 10000));
  EXPECT_EQ(app.session().user, account);
  EXPECT_EQ(app.session().role, "超级管理员");
  delete window;  // also ends the watcher
}

TEST(QrLogin, ClosingTheWindowStopsAWaitingWatcher) {
  REQUIRE_CLOUD();
  TempDir dir;
  SystemClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), cloudDeployment(), clock, prompts);
  SignIn signIn(app);
  SignInWindow window(signIn);
  window.show();
  QrLogin qr(app, signIn, &window);
  ASSERT_TRUE(qr.start());
  window.close();  // the watcher is inside a long poll now
  qr.stop();       // returns once the thread has ended
  EXPECT_FALSE(signIn.finished());
}

TEST(QrLogin, APlatformThatIsDownLeavesANoteInsteadOfThePicture) {
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  Deployment d;
  d.wxOpenBase = "http://127.0.0.1:1";
  AppContext app(dir.str(), d, clock, prompts);
  SignIn signIn(app);
  SignInWindow window(signIn);
  QrLogin qr(app, signIn, &window);
  EXPECT_FALSE(qr.start());
  EXPECT_EQ(window.qrPicture()->text(), QStringLiteral("二维码暂不可用"));
}

}  // namespace
