// The mall goods page's grid header as the main window's start-up sets it.
#include "mall/ui/mall_goods_page.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include "data/clock.h"
#include "data/ui/text_grid_model.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

TEST(MallGoodsPage, HeaderHasTheSixHeadingsAndAWideNameColumn) {
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  MallGoodsPage page(app);
  auto* view = page.findChild<GridView*>(QStringLiteral("商品管理高级表格"));
  ASSERT_EQ(view, page.goodsView());
  page.setUpGoodsHeader();
  // The fourth item the mall lists is the deposit, the fifth the sale state.
  const std::vector<std::string> headings = {"B2C编号", "品名", "单价",
                                             "定金",    "状态", "产品所在地"};
  EXPECT_EQ(page.goodsGrid().row(0), headings);
  EXPECT_EQ(page.goodsGrid().columnWidth(1), 240);
  // The view shows the header and applies the width.
  ASSERT_EQ(view->model()->columnCount(), 6);
  EXPECT_EQ(view->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("产品所在地"));
  EXPECT_EQ(view->horizontalHeader()->sectionSize(1), 240);
  EXPECT_EQ(page.goodsGrid().dataRowCount(), 0);
}

}  // namespace
