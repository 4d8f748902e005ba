// The pop-up menu "普通订单" of the ordinary-order grid: its items, which
// roles see the price and profit items, and that they reach the grid and
// read the page's own staff box.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "data/clock.h"
#include "orders/ui/orders_page.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/page_parts.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace {

using namespace uiinput;

TEST(OrderPricingMenu, ItemsRolesAndPrices) {
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  app.session().role = "会计";
  ProductRow milk;
  milk.id = "11";
  milk.name = "鲜牛奶";
  milk.sales = "2.5";
  milk.rice2 = "2.2";
  milk.buy = "1.2";
  app.productCache().replace({milk});
  StaffRow staff;
  staff.id = "501";
  staff.vip = "3";
  app.staffCache().replace({staff});
  OrdersPage page(app);
  page.ordersGrid().setHeaders({"产品编号", "产品名称", "单位", "数量"});
  page.ordersGrid().addRow({"11", "鲜牛奶", "袋", "4"});

  page.resize(740, 480);
  page.show();

  QMenu* menu = page.pricingMenu();
  ASSERT_NE(menu, nullptr);
  auto item = [menu](const char* name) { return menu->findChild<QAction*>(name); };
  for (const char* name :
       {"插入单价", "关闭单价", "打印预览", "打印报表", "输出EXCEL", "合计费用", "计算毛利润"})
    ASSERT_NE(item(name), nullptr) << name;
  // Each command is a right click on the grid and the entry picked with the keys.
  auto choose = [&](const char* text) {
    return chooseFromViewMenu(page.ordersView(), menu, QString::fromUtf8(text));
  };
  rightClick(page.ordersView()->viewport(), cellCentre(page.ordersView(), 0, 0));
  ASSERT_TRUE(menu->isVisible());
  EXPECT_TRUE(item("插入单价")->isVisible());
  EXPECT_FALSE(item("计算毛利润")->isVisible());
  QTest::keyClick(menu, Qt::Key_Escape);

  // Before any price is shown there is nothing to total.
  ASSERT_TRUE(choose("合计费用"));
  EXPECT_EQ(prompts.messages().back(), "没有单价，请先在菜单中选择“插入单价”");
  ASSERT_TRUE(choose("插入单价"));  // 会计 may not type a level, and is not asked one
  EXPECT_EQ(prompts.messages().back(), "权限不够");
  // The ticked staff box of the page gives the level without a role.
  const QPoint box(8, page.staffCheck()->height() / 2);
  QTest::mouseClick(page.staffCheck(), Qt::LeftButton, {}, box);
  QTest::mouseClick(page.staffBox(), Qt::LeftButton);
  QTest::keyClicks(page.staffBox(), QStringLiteral("501"));
  ASSERT_TRUE(choose("插入单价"));
  EXPECT_EQ(page.ordersGrid().cell(1, 4), "2.2");
  QTest::mouseClick(page.staffCheck(), Qt::LeftButton, {}, box);
  app.session().role = "站长";
  prompts.answerText("1");
  ASSERT_TRUE(choose("插入单价"));
  EXPECT_EQ(page.ordersGrid().cell(1, 4), "2.5");
  ASSERT_TRUE(choose("合计费用"));
  EXPECT_EQ(prompts.messages().back(), "10");
  ASSERT_TRUE(choose("计算毛利润"));  // shown to 站长
  EXPECT_EQ(prompts.messages().back(), "毛利润合计：5.2元");
  ASSERT_TRUE(choose("关闭单价"));
  EXPECT_EQ(page.ordersGrid().columnCount(), 4);
}

}  // namespace
