// The mall orders page and the statistics page: their named controls, the
// buttons and menus reaching the logic, the row colours of paused orders,
// the ring at a new order (a counter here: no audio device), and the order
// tip laid into the station folder.
#include "mall/ui/mall_orders_page.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include "data/record_file.h"
#include "data/ui/text_grid_model.h"
#include "orders/ui/mall_statistics_page.h"
#include "station/app_context.h"
#include "station/station_folder.h"
#include "station/ui/page_parts.h"
#include "station/ui/theme.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/window_shots.h"

namespace {

constexpr const char* kPaused =
    "7001<br />202409010001<br />鲜牛奶<br />周晓燕<br />139<br />城东区<br />建设路<br />10001<br "
    "/>"
    "7002<br />202409010002<br />酸牛奶<br />吴建国<br />138<br /><br />解放路<br />10002<br />";

class MallOrdersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mall_.server().Post(
        "/seller_api/Order/index", [this](const httplib::Request& req, httplib::Response& res) {
          lastQuery_ = req.target;
          res.set_content(req.get_param_value("stop") == "2" ? kPaused : "", "text/html");
        });
    ASSERT_TRUE(mall_.start());
    Deployment d;
    d.mallBase = mall_.url();
    app_ = std::make_unique<AppContext>(dir_.str(), d, clock_, prompts_);
    app_->session().role = "超级管理员";
  }

  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 9, 1, 9, 0, 0, 0}};
  FakePrompts prompts_;
  LocalHttpServer mall_;
  std::unique_ptr<AppContext> app_;
  std::string lastQuery_;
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
  page.stateBox()->setCurrentIndex(4);
  page.staffBox()->setText("10001x");  // not digits: not sent
  page.queryButton()->click();
  EXPECT_EQ(lastQuery_, "/seller_api/Order/index?status=4&stop=2");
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

  // "配送" is offered only with the new orders.
  EXPECT_FALSE(page.deliverAction()->isVisible());
  page.stateBox()->setCurrentIndex(0);
  page.queryButton()->click();
  EXPECT_TRUE(page.deliverAction()->isVisible());
  EXPECT_EQ(page.footLine()->text(), "B2B商城新订单：0条");
}

TEST_F(MallOrdersPageTest, ANewOrderRingsAndLists) {
  MallOrdersPage page(*app_);
  int rang = 0;
  page.setRinger([&] { ++rang; });
  page.newOrderArrived();
  EXPECT_EQ(rang, 1);
  EXPECT_TRUE(page.deliverAction()->isVisible());
  // The expired session is told and the sign-in offered.
  int signIn = 0;
  page.setSignInOpener([&] { ++signIn; });
  prompts_.answer(FakePrompts::Button::Ok);
  page.sessionExpired();
  EXPECT_EQ(signIn, 1);
  EXPECT_EQ(prompts_.last().kind, FakePrompts::Kind::OkCancel);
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
  page.endTickBox()->setChecked(true);
  page.endBox()->setDate(QDate(2024, 9, 3));
  page.findChild<QPushButton*>("快速统计")->click();
  ASSERT_EQ(page.statisticsGrid().dataRowCount(), 1);
  EXPECT_EQ(page.statisticsGrid().row(1),
            (std::vector<std::string>{"901", "鲜牛奶", "袋", "6", "2.5"}));
  QSignalSpy settled(&page, &MallStatisticsPage::settled);
  page.action("费用结算")->trigger();
  ASSERT_EQ(settled.count(), 1);
  EXPECT_EQ(settled.at(0).at(0).toString(), "2024年9月2日到2024年9月3日合计：15元");
  EXPECT_EQ(page.settlementLabel()->text(), settled.at(0).at(0).toString());
  page.resize(900, 500);
  saveScreenshot(page.grab().toImage(), "mall_statistics");
}

}  // namespace
