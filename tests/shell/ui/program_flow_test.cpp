// From the sign-in window to the main window, as a user gets there: typed
// keys and Enter, or a click, against the real account service and relay,
// with the window wait hook of the program installed, until the main window's
// start-up has run and the event loop has turned.
#include "shell/ui/program_flow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "data/clock.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "shell/sign_in.h"
#include "shell/ui/glued_field.h"
#include "shell/ui/main_window.h"
#include "shell/ui/sign_in_window.h"
#include "shell/ui/wait_hook.h"
#include "station/app_context.h"
#include "station/ui/progress_canvas.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

void turnEventLoop(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void typeInto(GluedField* field, const QString& text) {
  field->beginEdit();
  QTest::keyClicks(field->edit(), text);
}

struct Way {
  const char* name;
  bool staffId;               // sign in with a staff id instead of the account
  bool enter;                 // Enter in the password box instead of a click on "登录"
  const char* post = "站长";  // the staff member's stored post
};

class ProgramFlowTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    app_ = std::make_unique<AppContext>(dir_.str(), cloudDeployment(), clock_, prompts_);
    installWindowWaitHook(app_->http());
  }
  void TearDown() override {
    if (app_) app_->http().setWaitHook({});
  }

  TempDir dir_;
  SystemClock clock_;
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
};

TEST_P(ProgramFlowTest, SignInOpensTheMainWindowAndTheSignInWindowGoes) {
  const Way way = GetParam();
  const std::string account = makeTestAccount("pw-9");
  std::string typedId = account, typedPassword = "pw-9";
  if (way.staffId) {
    // The staff path signs the remembered account in behind the scenes: an
    // earlier run of the program on this station folder remembered it.
    AppContext earlier(dir_.str(), cloudDeployment(), clock_, prompts_);
    SignIn first(earlier);
    ASSERT_TRUE(first.accountSignIn(account, "pw-9"));
    ASSERT_TRUE(earlier.relay().execute(
        "hrdb",
        "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`, "
        "`milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, '站长甲', " +
            sqlQuote(way.post) + ", '0', '139', '东', '32', " + sqlQuote(text::md5Hex("860297")) +
            ", " + sqlQuote(account) + ", '1', ''); "));
    auto rows = RelayClient::rows(
        earlier.relay().query("hrdb", "staff", "`id`", "`milkuser`=" + sqlQuote(account)).text, 1);
    ASSERT_EQ(rows.size(), 1u);
    typedId = rows[0][0];
    typedPassword = "860297";
  }

  // A station that said "不使用商城系统": the start-up opens no mall sign-in.
  app_->settings().writeSetting("jmpz", "scts", "真");
  ProgramFlow flow(*app_, {});
  QSignalSpy started(&flow, &ProgramFlow::mainWindowStarted);
  SignInWindow* window = flow.createSignInWindow();
  QPointer<SignInWindow> alive(window);
  window->show();
  typeInto(window->accountField(), QString::fromStdString(typedId));
  typeInto(window->passwordField(), QString::fromStdString(typedPassword));
  if (way.enter) {
    QTest::keyClick(window->passwordField()->edit(), Qt::Key_Return);
  } else {
    QTest::mouseClick(window->signInButton(), Qt::LeftButton);
  }

  ASSERT_TRUE(waitFor([&] { return started.count() == 1; })) << prompts_.messages().size();
  turnEventLoop(300);
  ASSERT_NE(flow.mainWindow(), nullptr);
  EXPECT_TRUE(flow.mainWindow()->isVisible());
  EXPECT_TRUE(alive.isNull());  // closed and deleted, after its handler returned
  EXPECT_EQ(app_->session().user, account);
  // A post that is none of the staff posts gives no role, and the status
  // line says why.
  const std::string post = way.post;
  const bool known = post == "站长";
  EXPECT_EQ(app_->session().role, !way.staffId ? "超级管理员" : known ? "站长" : "");
  const std::string who = way.staffId ? "站长甲（工号" + typedId + "）" : account;
  EXPECT_EQ(flow.mainWindow()->signedInLabel()->text().toStdString(),
            "当前用户：" + who + "  " +
                (!way.staffId ? "超级管理员"
                 : known      ? "站长"
                              : "职务“" + post + "”不是员工职务，没有管理权限"));
  // The start-up ran to its end: the version is shown.
  EXPECT_TRUE(flow.mainWindow()->versionLabel()->text().startsWith(QStringLiteral("Ver：")));
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramFlowTest,
                         ::testing::Values(Way{"AccountByEnter", false, true},
                                           Way{"AccountByClick", false, false},
                                           Way{"StaffIdByEnter", true, true},
                                           Way{"StaffIdByClick", true, false},
                                           Way{"StaffSavedAsHolder", true, true, "超级管理员"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
