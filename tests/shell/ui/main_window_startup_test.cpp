// The main window's start-up against the real account service and relay:
// every step leaves what it should on the window, the caches load on their
// threads and hide their bars, and a station without staff keeps the staff
// bar showing.
#include "shell/ui/main_window_startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "data/clock.h"
#include "data/record_file.h"
#include "data/relay_client.h"
#include "data/text_grid.h"
#include "orders/order_entry.h"
#include "orders/ui/orders_page.h"
#include "orders/ui/service_window.h"
#include "people/staff_admin.h"
#include "shell/sign_in.h"
#include "shell/ui/home_page.h"
#include "shell/ui/main_window.h"
#include "shell/ui/tools_page.h"
#include "station/app_context.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "stock/ui/company_page.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace {

using uiinput::chooseFromButtonMenu;

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class MainWindowStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    app_ = std::make_unique<AppContext>(dir_.str(), cloudDeployment(), clock_, prompts_);
    account_ = makeTestAccount("pw-s", "|830|1700|启动奶站|0510-1|a@b.c|城东|||");
    SignIn signIn(*app_);
    signIn.onSignedIn = [] {};
    ASSERT_TRUE(signIn.accountSignIn(account_, "pw-s"));
    app_->setServiceVersion("2.1.1");
    // No mall for this station: the start-up opens no mall sign-in.
    app_->settings().writeSetting("jmpz", "scts", "真");
  }

  void addStaff(const std::string& name) {
    ASSERT_TRUE(app_->relay().execute(
        "hrdb",
        "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, "
        "`pass`, `milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, " +
            sqlQuote(name) + ", '配送员', '0', '139', '东', '32', 'p', " + sqlQuote(account_) +
            ", '1', ''); "));
  }
  void addProduct(const std::string& name) {
    ASSERT_TRUE(app_->relay().insert(
        "hrdb", "product",
        "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
        "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
        sqlQuote(name) + ",'1','瓶','1','2','0','0','1','1','1','1','1','x','*'," +
            sqlQuote(account_)));
  }

  TempDir dir_;
  FakeClock clock_{SystemClock().now()};
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
  std::string account_;
};

TEST_F(MainWindowStartupTest, EveryStepLeavesItsMarkAndTheLoadedBarsHide) {
  addStaff("甲");
  addStaff("乙");
  addProduct("鲜牛奶");
  MainWindow window(*app_);
  window.show();
  auto* startup = new MainWindowStartup(*app_, window, MallHooks{});
  startup->run();

  // 1. the notice
  EXPECT_EQ(window.homePage()->noticeLabel()->text(),
            QString::fromStdString("欢迎使用澜汐禾岚！" + cloudConfig().notice));
  // 3. orders are entered for tomorrow
  auto* orders = window.pageAs<OrdersPage>(tab::kOrders);
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->startDate().date(), clock_.now().date().addDays(1));
  // 6. the record files
  for (const char* table : {"订单", "停送", "图片"}) EXPECT_TRUE(app_->records().isOpen(table));
  // 7. the time window in the status line
  EXPECT_EQ(window.orderWindowLabel()->text(),
            QStringLiteral("允许修改订单时间段：8点30分 至 17点00分"));
  // 9. the mascot, 13. the animation, 15. the version
  ASSERT_NE(window.mascot(), nullptr);
  EXPECT_TRUE(window.mascot()->isVisible());
  EXPECT_TRUE(window.homePage()->animation()->running());
  EXPECT_EQ(window.versionLabel()->text(), QStringLiteral("Ver：2.1.1"));

  // 10. both caches load on their threads and their bars go.
  EXPECT_TRUE(waitFor(
      [&] { return window.staffCanvas()->isHidden() && window.productCanvas()->isHidden(); }));
  EXPECT_EQ(app_->staffCache().size(), 2u);
  EXPECT_EQ(app_->productCache().size(), 1u);

  // The company page saved new hours: the status line, the watcher and an
  // open service window follow.
  // Inside the new window (7:00 to 20:00) whatever the hour the test runs at.
  clock_.set({2024, 5, 1, 10, 0, 0});
  app_->session().orderEntryAllowed = true;
  QTest::mouseClick(window.sideButton(tab::kOrders), Qt::LeftButton);
  QTest::mouseClick(orders->entryButton(), Qt::LeftButton);
  ASSERT_NE(orders->serviceWindow(), nullptr);
  app_->session().workhours = "'|700|2000|启动奶站|0510-1|a@b.c|城东||||";
  app_->session().splitWorkhours();
  app_->workhoursChanged().notify();
  EXPECT_EQ(window.orderWindowLabel()->text(),
            QStringLiteral("允许修改订单时间段：7点00分 至 20点00分"));
  EXPECT_EQ(orders->serviceWindow()->timeWindowLabel()->text(),
            QStringLiteral("允许修改数据时间段：7:00至20:00"));
  startup->stop();
}

TEST_F(MainWindowStartupTest, WithoutStaffTheStaffBarSaysSoUntilStaffAreGenerated) {
  addProduct("酸奶");
  MainWindow window(*app_);
  window.show();
  auto* startup = new MainWindowStartup(*app_, window, MallHooks{});
  startup->run();
  EXPECT_TRUE(waitFor([&] { return window.productCanvas()->isHidden(); }));
  // The staff bar says there are no staff instead of loading forever.
  EXPECT_TRUE(waitFor([&] {
    return window.staffCanvas()->caption() == QString::fromUtf8(MainWindowStartup::kNoStaffText);
  }));
  EXPECT_FALSE(window.staffCanvas()->isHidden());
  EXPECT_EQ(app_->staffCache().size(), 0u);
  EXPECT_EQ(app_->productCache().size(), 1u);
  // Generated staff take the bar away.
  StaffAdmin staff(*app_);
  EXPECT_EQ(staff.generate(2, "城东"), 2);
  staff.reloadCache();
  EXPECT_TRUE(window.staffCanvas()->isHidden());
  startup->stop();
}

TEST_F(MainWindowStartupTest, AMallSignInLaterEnablesTheShopItemsAtOnce) {
  MainWindow window(*app_);
  window.show();
  auto* startup = new MainWindowStartup(*app_, window, MallHooks{});
  startup->run();
  ToolsPage* tools = window.toolsPage();
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(tools->productEntryAction()->isEnabled());
  EXPECT_FALSE(tools->staffRegisterAction()->isEnabled());
  // What a successful sign-in leaves (the mall itself is tested with the
  // mall session) and then tells.
  app_->mall().setShopId("12");
  app_->mallSignedIn().notify();
  EXPECT_TRUE(tools->productEntryAction()->isEnabled());
  EXPECT_TRUE(tools->staffRegisterAction()->isEnabled());
  EXPECT_TRUE(tools->shopStaffIdAction()->isEnabled());
  // The registration code carries its own caption, and order entry's again
  // when that code comes back.
  EXPECT_EQ(tools->qrCaption()->text(), QStringLiteral("配送员扫码录入订单"));
  QTest::mouseClick(window.sideButton(tab::kTools), Qt::LeftButton);
  ASSERT_TRUE(
      chooseFromButtonMenu(tools->toolButton(2), tools->menuTwo(), QStringLiteral("员工注册")));
  EXPECT_EQ(tools->qrCaption()->text(), QStringLiteral("配送员扫码注册商城员工"));
  ASSERT_TRUE(
      chooseFromButtonMenu(tools->toolButton(1), tools->menuOne(), QStringLiteral("订单录入")));
  EXPECT_EQ(tools->qrCaption()->text(), QStringLiteral("配送员扫码录入订单"));
  startup->stop();
}

TEST_F(MainWindowStartupTest, OrderEntryFollowsTheCompanyPagesTimeWindow) {
  MainWindow window(*app_);
  window.show();
  auto* startup = new MainWindowStartup(*app_, window, MallHooks{});
  startup->run();
  auto* company = window.pageAs<CompanyPage>(tab::kCompany);
  ASSERT_NE(company, nullptr);
  // "设       置" fills the page for "企业信息".
  QTest::mouseClick(window.sideButton(tab::kTools), Qt::LeftButton);
  EXPECT_EQ(company->box(CompanyPage::kStart)->text(), QStringLiteral("830"));
  ToolsPage* tools = window.toolsPage();
  ASSERT_TRUE(
      chooseFromButtonMenu(tools->toolButton(1), tools->menuOne(), QStringLiteral("企业信息")));
  ASSERT_EQ(window.currentTab(), tab::kCompany);
  auto type = [](QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  };

  // A window of one minute's length holds no whole minute: entry closes.
  QTest::mouseClick(company->editButton(), Qt::LeftButton);
  type(company->box(CompanyPage::kStart), QStringLiteral("1:00"));
  type(company->box(CompanyPage::kEnd), QStringLiteral("1:01"));
  QTest::mouseClick(company->editButton(), Qt::LeftButton);
  uiinput::settle();  // the notice of the saved hours runs after the click
  EXPECT_EQ(window.orderWindowLabel()->text(),
            QStringLiteral("允许修改订单时间段：1点00分 至 1点01分"));
  EXPECT_FALSE(app_->session().orderEntryAllowed);
  startup->stop();
  // After the start-up stopped, a change is no longer followed.
  QTest::mouseClick(company->editButton(), Qt::LeftButton);
  type(company->box(CompanyPage::kEnd), QStringLiteral("2359"));
  QTest::mouseClick(company->editButton(), Qt::LeftButton);
  uiinput::settle();
  EXPECT_EQ(app_->session().workhoursPiece(3), "2359");
  EXPECT_EQ(window.orderWindowLabel()->text(),
            QStringLiteral("允许修改订单时间段：1点00分 至 1点01分"));
}

TEST_F(MainWindowStartupTest, TheServiceWindowsTimeLockLiftsWhenEntryIsAllowedAgain) {
  clock_.set({2024, 5, 1, 10, 0, 0});  // inside 8:30 to 17:00
  MainWindow window(*app_);
  window.show();
  auto* startup = new MainWindowStartup(*app_, window, MallHooks{});
  startup->run();
  auto* orders = window.pageAs<OrdersPage>(tab::kOrders);
  ASSERT_NE(orders, nullptr);
  QTest::mouseClick(window.sideButton(tab::kOrders), Qt::LeftButton);
  QTest::mouseClick(orders->entryButton(), Qt::LeftButton);
  ServiceWindow* service = orders->serviceWindow();
  ASSERT_NE(service, nullptr);
  EXPECT_NE(service->gridView()->editTriggers(), QAbstractItemView::NoEditTriggers);

  // The clock leaves the window: the watcher ends order entry, and the
  // open window locks its grid.
  clock_.set({2024, 5, 1, 17, 30, 0});
  ASSERT_TRUE(waitFor([&] {
    return service->timeWindowLabel()->text() ==
           QStringLiteral("允许修改数据时间段：8:30至17:00（已锁定）");
  }));
  EXPECT_EQ(service->gridView()->editTriggers(), QAbstractItemView::NoEditTriggers);

  // The company page moves the end to 18:00, so the clock is back inside
  // the window: the lock lifts in the open window.
  auto* company = window.pageAs<CompanyPage>(tab::kCompany);
  ASSERT_NE(company, nullptr);
  QTest::mouseClick(window.sideButton(tab::kTools), Qt::LeftButton);
  ToolsPage* tools = window.toolsPage();
  ASSERT_TRUE(
      chooseFromButtonMenu(tools->toolButton(1), tools->menuOne(), QStringLiteral("企业信息")));
  QTest::mouseClick(company->editButton(), Qt::LeftButton);
  QLineEdit* end = company->box(CompanyPage::kEnd);
  QTest::mouseClick(end, Qt::LeftButton);
  QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(end, QStringLiteral("1800"));
  QTest::mouseClick(company->editButton(), Qt::LeftButton);
  uiinput::settle();
  EXPECT_TRUE(app_->session().orderEntryAllowed);
  EXPECT_EQ(service->timeWindowLabel()->text(), QStringLiteral("允许修改数据时间段：8:30至18:00"));
  // A quantity is typed again, once the window is active and its grid open.
  uiinput::showActive(service);
  ASSERT_TRUE(waitFor(
      [&] { return service->gridView()->editTriggers() != QAbstractItemView::NoEditTriggers; }));
  ASSERT_TRUE(uiinput::chooseFromViewMenu(service->gridView(), service->fileMenu(),
                                          QStringLiteral("增加")));
  uiinput::typeIntoCell(service->gridView(), 0, OrderEntry::kNumber, QStringLiteral("7"));
  EXPECT_EQ(service->entry().grid().cell(1, OrderEntry::kNumber), "7");
  startup->stop();
}

}  // namespace
