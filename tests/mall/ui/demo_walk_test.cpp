// The README's walk on a freshly seeded demo station, as a new user takes
// it: scripts/demo-order.sh places a customer's order, "商城订单" lists it,
// the orders without a staff member get one with the right button and the
// staff picker, "配送" hands them to the mall and copies them into 订单,
// "商城订单统计" counts the order on its first day and "配送单" lists it
// for its staff member. Real station-cloud with the demo seed (a shop of
// its own beside the test run's others), the real script, real windows.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "data/atomic_file.h"
#include "data/record_file.h"
#include "data/ui/text_grid_model.h"
#include "demo_seed.h"
#include "mall/mall_sign_in.h"
#include "mall/ui/mall_orders_page.h"
#include "orders/ui/delivery_list_window.h"
#include "orders/ui/mall_statistics_page.h"
#include "people/ui/people_views.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_parts.h"
#include "store_connection.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace fs = std::filesystem;

namespace {

// The demo's delivery staff registered on the mall (their mobile numbers).
const char* const kRegisteredMobiles[] = {"13800000005", "13800000006", "13800000007"};

// What a double click on a row of a list sends.
void doubleClickRow(QTableView* view, int gridRow) {
  const QPoint at = view->visualRect(view->model()->index(gridRow - 1, 1)).center();
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// A date box ("yyyy年MM月dd日") brought to `day` as a person does it with the
// mouse and the arrows: a click into the year, then the month, then the day,
// each stepped with Up or Down (the day is set last, so a month change that
// shortens it does no harm).
void stepTo(QDateEdit* box, const QDate& day) {
  auto* edit = box->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  const QString marks[] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
  const std::function<int(const QDate&)> part[] = {[](const QDate& d) { return d.year(); },
                                                   [](const QDate& d) { return d.month(); },
                                                   [](const QDate& d) { return d.day(); }};
  for (int section = 0; section < 3; ++section) {
    const QString shown = edit->text();
    // Between the section's last two digits.
    const int x =
        edit->fontMetrics().horizontalAdvance(shown.left(shown.indexOf(marks[section]) - 1)) + 2;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    const int want = part[section](day);
    for (int i = 0; i < 40 && part[section](box->date()) != want; ++i)
      QTest::keyClick(box, part[section](box->date()) < want ? Qt::Key_Up : Qt::Key_Down);
  }
}

// Runs a command, its output and exit status.
std::string runCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int raw = ::pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(DemoWalk, TheFirstMallOrderIsAssignedSavedCountedAndListed) {
  REQUIRE_CLOUD();
  // The demo's staff members keep their mobile numbers: one left by an
  // earlier run on this database would belong to that run's shop.
  {
    StoreConnection c(cloudAdmin());
    for (const char* mobile : kRegisteredMobiles) {
      ASSERT_TRUE(c.run(std::string("DELETE FROM `member` WHERE `username`='") + mobile + "'"));
    }
  }
  static int run = 0;
  DemoAccount demo;
  demo.user = "demo" + std::to_string(::getpid()) + "x" + std::to_string(run++);
  demo.openid.clear();
  demo.shopId = 0;  // the next free shop number: the test run has shops of its own
  std::string error;
  ASSERT_TRUE(seedDemo(cloudAdmin(), demo, &error)) << error;

  TempDir dir;
  // The pages open on the machine's day; the clock of the station's own
  // rules is the same day.
  FakeClock clock(SystemClock().now());
  FakePrompts prompts;
  AppContext app(dir.str(), cloudDeployment(), clock, prompts);
  Session& session = app.session();
  session.user = demo.user;
  session.password = demo.password;
  session.role = "超级管理员";
  session.workhours = "\"|600|2200|禾岚示范奶站|0510-88886666|demo@example.com|城东区|||\"";
  session.splitWorkhours();
  signRelayIn(app.relay(), demo.user, demo.password);
  ASSERT_TRUE(MallSignIn(app).signIn(demo.user, demo.password));
  ASSERT_TRUE(app.mall().shopIdValid());
  ASSERT_EQ(loadStaffCache(app.relay(), demo.user, app.staffCache()), CacheLoad::Loaded);
  ASSERT_EQ(loadProductCache(app.relay(), demo.user, app.productCache()), CacheLoad::Loaded);
  // The three registered delivery staff carry their mall ids; the fourth
  // is no mall member.
  std::map<std::string, std::string> mallIds;
  for (const StaffRow& s : *app.staffCache().snapshot()) mallIds[s.name] = s.shop_staff_id;
  for (const char* name : {"刘强", "陈伟", "杨洋"}) {
    EXPECT_TRUE(isDigits(mallIds[name])) << name << ": " << mallIds[name];
  }
  EXPECT_EQ(mallIds["黄磊"], "");
  const std::string liu = mallIds["刘强"];

  // scripts/demo-order.sh, as the README has the user run it beside the
  // demo: its station folder's settings and the services' admin token.
  const fs::path var = dir / "var";
  const fs::path station = dir / "station";
  fs::create_directories(var / "services-demo");
  fs::create_directories(station);
  ASSERT_TRUE(files::writeAtomically((var / "services-demo" / "admin-token").string(),
                                     cloudConfig().adminToken + "\n", 0600));
  const char* deployment = std::getenv("MS_DEPLOYMENT");
  ASSERT_NE(deployment, nullptr);
  fs::copy_file(deployment, station / "deployment.ini");
  int status = 0;
  const std::string said = runCommand(
      "VAR_DIR=" + shellQuoted(var.string()) + " STATION_HOME=" + shellQuoted(station.string()) +
          " DEMO_SELLER=" + shellQuoted(demo.user) + " bash " +
          shellQuoted(std::string(MS_SOURCE_DIR) + "/scripts/demo-order.sh") + " 2",
      &status);
  ASSERT_EQ(status, 0) << said;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m,
                                std::regex("new mall order (\\d+) \\(id (\\d+)\\): 2 a day, "
                                           "(\\d{4}-\\d{2}-\\d{2}) to \\S+, for (\\S+)")))
      << said;
  const std::string orderNo = m[1], orderId = m[2], customer = m[4];
  const QDate firstDay = QDate::fromString(QString::fromStdString(m[3]), Qt::ISODate);

  // "商城订单", "订金已付": the new order waits for a staff member.
  const ScopedRegistration staffView = registerStaffView();
  MallOrdersPage orders(app);
  orders.resize(1000, 560);
  uiinput::showActive(&orders);
  QTest::mouseClick(orders.queryButton(), Qt::LeftButton);
  TextGrid& grid = orders.ordersGrid();
  const int row = grid.findRow(MallOrders::kId, orderId);
  ASSERT_GE(row, 1) << orders.statusLine()->text().toStdString();
  EXPECT_EQ(grid.cell(row, MallOrders::kOrderNo), orderNo);
  EXPECT_EQ(grid.cell(row, MallOrders::kStaff), "0");

  // Every order without a staff member gets 刘强: the right button on its
  // staff cell, a double click on his row of the picker.
  auto cell = [&](int r, int c) { return orders.ordersView()->gridModel()->indexOfCell(r, c); };
  for (int r = 1; r <= grid.dataRowCount(); ++r) {
    if (grid.cell(r, MallOrders::kStaff) != "0") continue;
    uiinput::whenShown<BaseDataWindow>([](BaseDataWindow* picker) {
      TextGrid& staff = picker->list(1);
      int at = -1;
      for (int i = 1; i <= staff.dataRowCount(); ++i)
        if (staff.cell(i, 1) == "刘强") at = i;
      ASSERT_GE(at, 1);
      doubleClickRow(picker->listView(1), at);
    });
    uiinput::rightClickCell(orders.ordersView(), cell(r, MallOrders::kStaff));
    uiinput::settle();
    ASSERT_EQ(prompts.messages().back(), "修改成功");
    EXPECT_EQ(grid.cell(r, MallOrders::kStaff), liu);
  }

  // "配送" from the right button's menu: the count per staff member is
  // shown first, then the orders go into delivery and into 订单.
  uiinput::MenuPick deliver("配送");
  uiinput::rightClickCell(orders.ordersView(), cell(1, MallOrders::kName));
  ASSERT_TRUE(deliver.wait());
  uiinput::settle();
  const auto asked = prompts.texts(FakePrompts::Kind::OkCancel);
  ASSERT_FALSE(asked.empty()) << prompts.messages().back();
  EXPECT_NE(asked.back().find("刘强（商城ID " + liu + "）"), std::string::npos) << asked.back();
  ASSERT_EQ(prompts.messages().back(), "订单信息已经同步到本地！");
  RecordFile& records = app.records();
  ASSERT_TRUE(records.openTable("订单"));
  ASSERT_TRUE(records.first() && records.find("订单编号", orderNo));
  EXPECT_EQ(records.read("员工ID"), liu);
  EXPECT_EQ(records.read("数量"), "2");

  // "商城订单统计" on the order's first day counts it.
  MallStatisticsPage statistics(app);
  statistics.resize(1000, 560);
  uiinput::showActive(&statistics);
  stepTo(statistics.startBox(), firstDay);
  ASSERT_EQ(statistics.startBox()->date(), firstDay);
  QTest::mouseClick(statistics.findChild<QPushButton*>(QStringLiteral("本地统计")), Qt::LeftButton);
  uiinput::settle();
  TextGrid& counted = statistics.statisticsGrid();
  long long total = 0;
  for (int r = 1; r <= counted.dataRowCount(); ++r) total += std::stoll(counted.cell(r, 3));
  EXPECT_GE(total, 2);

  // "配送单" of that day lists the customer with 刘强 and two a day.
  QTest::mouseClick(statistics.findChild<QPushButton*>(QStringLiteral("配送单")), Qt::LeftButton);
  uiinput::settle();
  DeliveryListWindow* list = statistics.deliveryListWindow();
  ASSERT_NE(list, nullptr);
  const int line = list->grid().findRow(1, customer);
  ASSERT_GE(line, 1);
  EXPECT_EQ(list->grid().cell(line, 0), "刘强(" + liu + ")");
  EXPECT_EQ(list->grid().cell(line, 5), "2");
  list->close();
}

}  // namespace
