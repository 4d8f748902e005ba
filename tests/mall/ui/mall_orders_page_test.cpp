// The mall orders page and the statistics page, driven by clicks and keys:
// their named controls, the buttons and menus reaching the logic, the row
// colours of paused orders, the new-order watch (the ring is a counter
// here: no audio device), the order tip laid into the station folder; and,
// against the real stand-in, the poller's news arriving while a save or the
// staff picker waits.
#include "mall/ui/mall_orders_page.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <mutex>

#include "data/record_file.h"
#include "data/ui/text_grid_model.h"
#include "orders/ui/mall_statistics_page.h"
#include "shell/ui/wait_hook.h"
#include "station/action_gate.h"
#include "station/app_context.h"
#include "station/station_folder.h"
#include "station/ui/page_parts.h"
#include "station/ui/theme.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/mall_orders_station.h"
#include "support/station_fixture.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "support/window_shots.h"

namespace {

using uiinput::settle;

// Runs the event loop until `done` or ten seconds have passed.
template <typename Done>
bool waitFor(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

std::vector<std::string> listedIds(MallOrdersPage& page) {
  std::vector<std::string> ids;
  for (int r = 1; r <= page.ordersGrid().dataRowCount(); ++r)
    ids.push_back(page.ordersGrid().cell(r, MallOrders::kId));
  return ids;
}

QModelIndex cellOf(MallOrdersPage& page, int row, int column) {
  return page.ordersView()->gridModel()->indexOfCell(row, column);
}

constexpr const char* kPaused =
    "7001<br />202409010001<br />鲜牛奶<br />周晓燕<br />139<br />城东区<br />建设路<br />10001<br "
    "/>"
    "7002<br />202409010002<br />酸牛奶<br />吴建国<br />138<br /><br />解放路<br />10002<br />";

class MallOrdersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mall_.server().Post(
        "/seller_api/Order/index", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard lock(mutex_);
          lastQuery_ = req.target;
          res.set_content(req.get_param_value("stop") == "2" ? kPaused : "", "text/html");
        });
    mall_.server().Post("/seller_api/order/neworder",
                        [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard lock(mutex_);
                          res.set_content(latest_, "text/html");
                        });
    ASSERT_TRUE(mall_.start());
    Deployment d;
    d.mallBase = mall_.url();
    d.newOrderPollSeconds = 1;
    app_ = std::make_unique<AppContext>(dir_.str(), d, clock_, prompts_);
    app_->session().role = "超级管理员";
    app_->mall().setShopId("321");
  }

  std::string lastQuery() {
    std::lock_guard lock(mutex_);
    return lastQuery_;
  }
  void answerLatest(std::string latest) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(latest);
  }

  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 9, 1, 9, 0, 0, 0}};
  FakePrompts prompts_;
  LocalHttpServer mall_;
  std::unique_ptr<AppContext> app_;
  std::mutex mutex_;
  std::string lastQuery_;
  std::string latest_;
};

TEST_F(MallOrdersPageTest, ControlsQueryAndThePausedRowsColours) {
  MallOrdersPage page(*app_);
  page.resize(900, 500);
  page.show();
  ASSERT_NE(page.findChild<QComboBox*>("订单管理全部状态组合框"), nullptr);
  EXPECT_EQ(page.stateBox()->count(), 6);
  EXPECT_EQ(page.orderNoBox()->placeholderText(), "订单号");
  EXPECT_EQ(page.staffBox()->placeholderText(), "配送员ID");
  ASSERT_NE(page.findChild<QCheckBox*>("筛选未保存过的订单"), nullptr);
  ASSERT_NE(page.findChild<QPushButton*>("订单查询按钮"), nullptr);

  // One order of the paused listing is saved with stop dates, the other
  // not at all: the first is olive, the second keeps its colour.
  RecordFile& r = app_->records();
  ASSERT_TRUE(r.openTable("订单"));
  ASSERT_TRUE(r.append({"7001", "202409010001", "901", "鲜牛奶", "1"}));
  ASSERT_TRUE(r.write("停送日期", "订单", "2024-9-1*2024-9-3|2024-9-5"));
  uiinput::chooseWithKeys(page.stateBox(), 4);
  QTest::keyClicks(page.staffBox(), "10001x");  // not digits: not sent
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  EXPECT_EQ(lastQuery(), "/seller_api/Order/index?status=4&stop=2");
  EXPECT_EQ(page.statusLine()->text(), "查询到2条数据");
  ASSERT_EQ(page.ordersGrid().dataRowCount(), 2);
  EXPECT_EQ(page.ordersGrid().cell(2, 5), "");
  EXPECT_EQ(page.orders().rowMark(1), MallOrders::RowMark::StopWithDates);
  EXPECT_EQ(page.orders().rowMark(2), MallOrders::RowMark::None);
  const QImage shot = page.grab().toImage();
  saveScreenshot(shot, "mall_orders_paused");
  const QModelIndex first = page.ordersView()->gridModel()->indexOfCell(1, 2);
  const QRect cell = page.ordersView()->visualRect(first);
  const QPoint at = page.ordersView()->viewport()->mapTo(&page, cell.center() + QPoint(0, 6));
  EXPECT_EQ(shot.pixelColor(at), theme::colour(theme::Colour::StopWithDates));

  // The right button on a paused order offers "更新订单".
  uiinput::MenuPick update("更新");
  uiinput::rightClickCell(page.ordersView(), cellOf(page, 2, 1));
  EXPECT_TRUE(update.wait());
  EXPECT_EQ(prompts_.messages().back(), "本地没有这个订单，请先保存订单");

  // "配送" is offered only with the new orders.
  EXPECT_FALSE(page.deliverAction()->isVisible());
  uiinput::chooseWithKeys(page.stateBox(), 0);
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  EXPECT_TRUE(page.deliverAction()->isVisible());
  EXPECT_EQ(page.footLine()->text(), "B2B商城新订单：0条");
}

// A scanned order number ends in Enter: that runs the query with it.
TEST_F(MallOrdersPageTest, EnterInTheOrderNumberBoxRunsTheQuery) {
  MallOrdersPage page(*app_);
  page.resize(900, 500);
  uiinput::showActive(&page);
  uiinput::chooseWithKeys(page.stateBox(), 1);
  QTest::mouseClick(page.orderNoBox(), Qt::LeftButton);
  QTest::keyClicks(page.orderNoBox(), "202409010002");
  QTest::keyClick(page.orderNoBox(), Qt::Key_Return);
  EXPECT_EQ(lastQuery(), "/seller_api/Order/index?status=4&order_num=202409010002");
  EXPECT_EQ(page.statusLine()->text(), "查询到0条数据");
}

// The watch: an expired session is told (and the sign-in offered) once; a
// new order rings and lists what is to be saved.
TEST_F(MallOrdersPageTest, TheWatchTellsOfAnExpiredSessionAndRingsAtANewOrder) {
  MallOrdersPage page(*app_);
  int rang = 0, signIn = 0;
  page.setRinger([&] { ++rang; });
  page.setSignInOpener([&] { ++signIn; });
  answerLatest("<title>登录 - 商户管理系统</title>");
  prompts_.answer(FakePrompts::Button::Ok);
  page.startWatch();
  ASSERT_TRUE(waitFor([&] { return signIn == 1; }));
  EXPECT_EQ(prompts_.last().kind, FakePrompts::Kind::OkCancel);

  answerLatest("202409010009");
  ASSERT_TRUE(waitFor([&] { return rang == 1 && page.deliverAction()->isVisible(); }));
  EXPECT_EQ(app_->newOrderWatch().flag(), 1);
  EXPECT_EQ(page.deliverAction()->text(),
            "保存");  // nothing new to assign: copy what is in delivery
  EXPECT_EQ(lastQuery(), "/seller_api/Order/index?status=4");
  page.stopWatch();
}

TEST(OrderTip, IsLaidIntoTheStationFolder) {
  ASSERT_TRUE(QFile::exists(":/install/mp3/order_tip.mp3"));
  TempDir dir;
  ASSERT_TRUE(station::layDownStationFolder(dir.str()));
  const std::string mp3 = readFileBytes(dir / "mp3/order_tip.mp3");
  ASSERT_GT(mp3.size(), 1000u);
  EXPECT_EQ(mp3.substr(0, 3), "ID3");
}

TEST_F(MallOrdersPageTest, StatisticsPageButtonsMenuAndSettlement) {
  MallStatisticsPage page(*app_);
  for (const char* name : {"B2C订单统计员工编辑框", "起始日期框", "结束日期框"})
    EXPECT_NE(page.findChild<QWidget*>(name), nullptr) << name;
  ASSERT_NE(page.findChild<QCheckBox*>("结束日期选择框"), nullptr);
  for (const char* item :
       {"关闭价格", "显示单价", "扣除停送", "打印预览", "打印", "输出EXCEL", "费用结算"})
    EXPECT_NE(page.action(item), nullptr) << item;

  ProductRow milk;
  milk.id = "11";
  milk.name = "鲜牛奶";
  milk.com = "袋";
  milk.sales = "2.5";
  milk.mallGoodsId = "901";
  app_->productCache().replace({milk});
  RecordFile& r = app_->records();
  ASSERT_TRUE(r.openTable("订单"));
  const std::string first = std::to_string(DayStamp::ofDate(2024, 9, 1).seconds);
  const std::string last = std::to_string(DayStamp::ofDate(2024, 9, 30).seconds);
  ASSERT_TRUE(r.append({"1", "n1", "901", "鲜牛奶", "3", "0", first, last, "1", "4"}));
  page.startBox()->setDate(QDate(2024, 9, 2));
  QTest::mouseClick(page.endTickBox(), Qt::LeftButton);
  ASSERT_TRUE(page.endTickBox()->isChecked());
  page.endBox()->setDate(QDate(2024, 9, 3));
  page.resize(900, 500);
  page.show();
  QTest::mouseClick(page.findChild<QPushButton*>("快速统计"), Qt::LeftButton);
  ASSERT_EQ(page.statisticsGrid().dataRowCount(), 1);
  EXPECT_EQ(page.statisticsGrid().row(1),
            (std::vector<std::string>{"901", "鲜牛奶", "袋", "6", "2.5"}));
  QSignalSpy settled(&page, &MallStatisticsPage::settled);
  uiinput::MenuPick picked("费用结算");
  uiinput::rightClickCell(page.statisticsView(),
                          page.statisticsView()->gridModel()->indexOfCell(1, 1));
  ASSERT_TRUE(picked.wait());
  settle();
  ASSERT_EQ(settled.count(), 1);
  EXPECT_EQ(settled.at(0).at(0).toString(), "2024年9月2日到2024年9月3日合计：15元");
  EXPECT_EQ(page.settlementLabel()->text(), settled.at(0).at(0).toString());
  saveScreenshot(page.grab().toImage(), "mall_statistics");
}

// ---- against the real stand-in ---------------------------------------------------

class MallOrdersPageCloudTest : public stationtest::MallOrdersStation {
 protected:
  MallOrdersPageCloudTest() { pollSeconds_ = 1; }

  void SetUp() override {
    MallOrdersStation::SetUp();
    installWindowWaitHook(app_->http());
    page_ = std::make_unique<MallOrdersPage>(*app_);
    page_->setRinger([this] { ++rang_; });
    page_->resize(900, 500);
    page_->show();
  }
  void TearDown() override {
    page_.reset();
    if (app_) app_->http().setWaitHook({});
  }

  std::unique_ptr<MallOrdersPage> page_;
  int rang_ = 0;
};

// "配送" chosen with the right button and the keys; while the save waits on
// the mall for the second order, a customer orders again and the watch
// hears of it. The listing waits for the save to end, and every order goes
// to the mall with the staff of its own row and is copied once.
TEST_F(MallOrdersPageCloudTest, ThePollersNewsDuringASaveWaitForItToEnd) {
  const stationtest::PlacedOrder a = place({{"staff", liu_}});
  const stationtest::PlacedOrder b = place({{"staff", chen_}});
  const stationtest::PlacedOrder c = place({{"staff", liu_}});
  app_->settings().set(setting::kMallLastOrderNo, c.orderNo);  // the watch knows these three
  MallOrdersPage& page = *page_;
  page.startWatch();
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  ASSERT_EQ(listedIds(page), (std::vector<std::string>{a.id, b.id, c.id}));

  stationtest::PlacedOrder d;
  bool fired = false;
  std::vector<std::string> listedMeanwhile;
  int heldMeanwhile = 0;
  QTimer meanwhile;
  meanwhile.setInterval(5);
  QObject::connect(&meanwhile, &QTimer::timeout, [&] {
    ProgressCounter& progress = app_->progress();
    if (fired || !ActionGate::busy() || !progress.running() || progress.done() < 2) return;
    fired = true;
    d = place({{"staff", chen_}});
    waitFor([&] { return rang_ > 0; });
    listedMeanwhile = listedIds(page);
    heldMeanwhile = ActionGate::held();
  });
  meanwhile.start();
  uiinput::MenuPick deliver("配送");
  uiinput::rightClickCell(page.ordersView(), cellOf(page, 1, MallOrders::kName));
  ASSERT_TRUE(deliver.wait());
  settle();
  meanwhile.stop();
  ASSERT_TRUE(fired);
  // The tip rang at once, the listing was held.
  EXPECT_EQ(listedMeanwhile, (std::vector<std::string>{a.id, b.id, c.id}));
  EXPECT_GE(heldMeanwhile, 1);

  EXPECT_EQ(assignedTo(a.id), "501");
  EXPECT_EQ(assignedTo(b.id), "502");
  EXPECT_EQ(assignedTo(c.id), "501");
  EXPECT_EQ(assignedTo(d.id), "0");
  EXPECT_EQ(recordedOrderIds(), (std::vector<std::string>{a.id, b.id, c.id}));
  EXPECT_EQ(prompts_.messages().back(), "订单信息已经同步到本地！");
  EXPECT_EQ(listedIds(page), (std::vector<std::string>{d.id}));
  page.stopWatch();
}

// "同意申请" on the first of two stop requests; while the menu is open,
// another workstation answers that request and the watch hears of a new
// order. The listing waits for the menu's choice, which goes to the order
// that was clicked (the mall no longer confirms it), never to the order
// that a new listing puts on that row.
TEST_F(MallOrdersPageCloudTest, TheMenuOfARightClickActsOnTheClickedOrder) {
  const stationtest::PlacedOrder first = place({{"staff", liu_}, {"status", "4"}});
  const stationtest::PlacedOrder second = place({{"staff", liu_}, {"status", "4"}});
  for (const auto* o : {&first, &second}) {
    ASSERT_EQ(stationtest::mallAdmin("/admin/mall/stop", {{"username", user_}, {"id", o->id}}),
              "1");
  }
  app_->settings().set(setting::kMallLastOrderNo, second.orderNo);
  MallOrdersPage& page = *page_;
  page.startWatch();
  uiinput::chooseWithKeys(page.stateBox(), 5);  // 申请停送
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  ASSERT_EQ(listedIds(page), (std::vector<std::string>{first.id, second.id}));

  uiinput::MenuPick approve("同意申请", [&] {
    StoreConnection(cloudAdmin())
        .run("UPDATE `orders` SET `stop_request`=3 WHERE `id`=" + first.id);
    place();
    EXPECT_TRUE(waitFor([&] { return rang_ > 0; }));
  });
  uiinput::rightClickCell(page.ordersView(), cellOf(page, 1, MallOrders::kName));
  ASSERT_TRUE(approve.wait());
  settle();
  EXPECT_EQ(prompts_.messages().back(), "商城没有确认，请稍后再试");
  EXPECT_EQ(orderField(second.id, "stop_request"), "1");  // still asking
  EXPECT_EQ(listedIds(page), (std::vector<std::string>{second.id}));
  page.stopWatch();
}

// The staff change by the right button on column 7: while the picker is
// open, another workstation puts the first order into delivery and the
// watch hears of a new order. The staff goes to the clicked order, and the
// listing, read again afterwards, shows it on that order's row.
TEST_F(MallOrdersPageCloudTest, ANewOrderDuringTheStaffPickerLeavesTheChangeOnItsOrder) {
  const stationtest::PlacedOrder a = place({{"staff", liu_}});
  const stationtest::PlacedOrder b = place({{"staff", liu_}});
  const stationtest::PlacedOrder c = place({{"staff", liu_}});
  app_->settings().set(setting::kMallLastOrderNo, c.orderNo);
  MallOrdersPage& page = *page_;
  page.startWatch();
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  ASSERT_EQ(listedIds(page), (std::vector<std::string>{a.id, b.id, c.id}));

  std::vector<std::string> listedMeanwhile;
  page.setStaffPicker([&]() -> std::optional<std::vector<std::string>> {
    EXPECT_EQ(stationtest::mallAdmin("/admin/mall/status",
                                     {{"username", user_}, {"id", a.id}, {"status", "4"}}),
              "1");
    place({{"staff", chen_}});
    EXPECT_TRUE(waitFor([&] { return rang_ > 0; }));
    listedMeanwhile = listedIds(page);
    return std::vector<std::string>{"502", "陈伟", "配送员", "0", "", "", "", "", "3", chen_};
  });
  prompts_.answer(FakePrompts::Button::Ok);  // "确定要更改配送员吗？"
  uiinput::rightClickCell(page.ordersView(), cellOf(page, 2, MallOrders::kStaff));
  settle();
  EXPECT_EQ(listedMeanwhile, (std::vector<std::string>{a.id, b.id, c.id}));
  EXPECT_EQ(prompts_.messages().back(), "修改成功");
  EXPECT_EQ(mallStaffOf(b.id), chen_);
  EXPECT_EQ(mallStaffOf(c.id), liu_);
  // Listed again after the change: b and c move up a row, each with its staff.
  ASSERT_EQ(page.ordersGrid().findRow(MallOrders::kId, b.id), 1);
  EXPECT_EQ(page.ordersGrid().cell(1, MallOrders::kStaff), chen_);
  EXPECT_EQ(page.ordersGrid().cell(2, MallOrders::kStaff), liu_);
  page.stopWatch();
}

}  // namespace
