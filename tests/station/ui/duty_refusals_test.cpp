// A delivery staff member (配送员) signed in presses each button and menu
// entry that changes shared data: every one says "权限不够！请联系管理员" and
// nothing else, before any question, picker or request. The station's
// services are one local server that lists mall orders and records every
// request, so a request sent anyway is seen.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/ui/text_grid_model.h"
#include "mall/mall_hooks.h"
#include "mall/mall_orders.h"
#include "mall/ui/mall_orders_page.h"
#include "mall/ui/mall_page.h"
#include "mall/ui/shop_application_page.h"
#include "orders/ui/stops_page.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "stock/ui/bottles_page.h"
#include "stock/ui/stock_page.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace {

// Two new orders, both with a mall staff id.
constexpr const char* kListing =
    "7001<br />202409010001<br />鲜牛奶<br />周晓燕<br />139<br />城东区<br />建设路<br />10001<br "
    "/>7002<br />202409010002<br />酸牛奶<br />吴建国<br />138<br /><br />解放路<br />10002<br />";

class DutyRefusalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Post("/seller_api/Order/index",
                          [](const httplib::Request&, httplib::Response& res) {
                            res.set_content(kListing, "text/html");
                          });
    ASSERT_TRUE(server_.start());
    Deployment d;
    d.accountBase = d.relayBase = d.mallBase = d.staffSiteBase = d.qrImageBase = server_.url();
    app_ = std::make_unique<AppContext>(dir_.str(), d, clock_, prompts_);
    Session& s = app_->session();
    s.uid = "42";
    s.user = "station42";
    s.password = "pw";
    s.role = "配送员";
    app_->mall().setShopId("321");
    app_->staffCache().replace(
        {StaffRow{"501", "刘强", "配送员", "0", "13900000001", "", "", "", "2", "10001"},
         StaffRow{"502", "陈伟", "配送员", "0", "13900000002", "", "", "", "3", "10002"}});
    // A window opened anyway (a picker, an entry window) is noted and
    // closed, so that a fault ends the test instead of waiting on it.
    closer_.setInterval(20);
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened_.push_back(d->objectName().toStdString() + "/" + d->windowTitle().toStdString());
        d->reject();
      }
    });
    closer_.start();
  }

  // What one action showed and sent, from `before` requests on.
  void expectRefused(const std::string& action, std::size_t before) {
    // The hover hints (balloons) aside.
    std::string all;
    for (const auto& one : prompts_.shown())
      if (one.kind != FakePrompts::Kind::Balloon)
        all += (one.kind == FakePrompts::Kind::Message ? "[" : "[?") + one.text + "]";
    const std::vector<std::string> opened = opened_;
    prompts_.clear();
    opened_.clear();
    EXPECT_EQ(all, "[权限不够！请联系管理员]") << action;
    EXPECT_EQ(server_.requests().size(), before) << action << ": " << server_.lastRequest().path;
    EXPECT_TRUE(opened.empty()) << action << ": " << opened.front();
  }

  static QPushButton* button(QWidget& page, const char* name) {
    auto* b = page.findChild<QPushButton*>(QString::fromUtf8(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 9, 1, 9, 0, 0, 0}};
  FakePrompts prompts_;
  LocalHttpServer server_;
  std::unique_ptr<AppContext> app_;
  QTimer closer_;
  std::vector<std::string> opened_;
};

TEST_F(DutyRefusalsTest, DeliveryStaffAreRefusedEveryButtonOfThePages) {
  BottlesPage bottles(*app_);
  StockPage stock(*app_);
  StopsPage stops(*app_);
  MallPage mall(*app_, MallHooks{});
  ShopApplicationPage application(*app_, MallHooks{});
  // A staff member and a mobile number typed, so that only the duty stands
  // between the press and the work.
  uiinput::type(stops.findChild<QLineEdit*>(QStringLiteral("停送编辑框")), QStringLiteral("501"));
  uiinput::type(application.findChild<QLineEdit*>(QStringLiteral("手机号码")),
                QStringLiteral("13900000009"));

  struct Press {
    QWidget* page;
    const char* button;
  };
  const Press presses[] = {
      {&bottles, "领瓶(F3）"}, {&bottles, "回瓶(F4）"},     {&bottles, "领箱(F5）"},
      {&bottles, "回箱(F6）"}, {&bottles, "员工（F8）"},    {&stock, "商品入库"},
      {&stock, "商品出库"},    {&stock, "保存到服务器"},    {&stops, "添加"},
      {&stops, "删除"},        {&mall, "员工商城批量注册"}, {&application, "提  交"},
      {&bottles, "移出台账"},  {&stock, "撤销登记"},
  };
  for (const Press& p : presses) {
    p.page->show();
    const std::size_t before = server_.requests().size();
    uiinput::click(button(*p.page, p.button));
    uiinput::settle();
    expectRefused(p.button, before);
    p.page->hide();
  }
}

TEST_F(DutyRefusalsTest, DeliveryStaffAreRefusedTheMallOrderMenus) {
  MallOrdersPage page(*app_);
  page.resize(900, 500);
  page.show();
  auto cell = [&](int row, int column) {
    return page.ordersView()->gridModel()->indexOfCell(row, column);
  };
  struct Entry {
    int state;          // the listing chosen before "查询"
    int column;         // the column right-clicked
    const char* entry;  // the menu entry chosen; none for the staff column
  };
  const Entry entries[] = {
      {0, MallOrders::kName, "配送"},     {0, MallOrders::kStaff, nullptr},
      {5, MallOrders::kName, "同意申请"}, {5, MallOrders::kName, "拒绝申请"},
      {4, MallOrders::kName, "更新"},
  };
  std::size_t queries = 0;
  for (const Entry& e : entries) {
    const std::string what = e.entry ? e.entry : "配送员列";
    uiinput::chooseWithKeys(page.stateBox(), e.state);
    uiinput::click(page.queryButton());
    ASSERT_EQ(page.ordersGrid().dataRowCount(), 2) << what;
    // The server notes a request after answering it: the listing's own
    // request is counted before the press.
    const std::size_t before = ++queries;
    ASSERT_TRUE(uiinput::waitUntil([&] { return server_.requests().size() >= before; }));
    prompts_.clear();
    if (e.entry) {
      uiinput::MenuPick pick(QString::fromUtf8(e.entry));
      uiinput::rightClickCell(page.ordersView(), cell(1, e.column));
      EXPECT_TRUE(pick.wait()) << what;
    } else {
      uiinput::rightClickCell(page.ordersView(), cell(1, e.column));
    }
    uiinput::settle();
    expectRefused(what, before);
    EXPECT_EQ(page.ordersGrid().cell(1, MallOrders::kStaff), "10001") << what;
  }
}

}  // namespace
