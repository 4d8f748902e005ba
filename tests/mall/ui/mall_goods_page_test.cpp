// The mall goods page's grid header as the main window's start-up sets it,
// and its export reached by the right button and the keys.
#include "mall/ui/mall_goods_page.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include "data/clock.h"
#include "data/ui/text_grid_model.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "support/workbook_reader.h"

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

TEST(MallGoodsPage, ExportIsTheReportWorkbookWithTodaysDate) {
  TempDir dir;
  FakeClock clock({2026, 12, 14, 9, 0});
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  app.session().workhours = "\"||2200|城东奶站|0571-1|a@b.cn|城东|||\"";
  app.session().splitWorkhours();
  MallGoodsPage page(app);
  page.setUpGoodsHeader();
  page.goodsGrid().addRow({"901", "鲜牛奶", "3.5", "0", "在售", "杭州"});
  page.resize(700, 400);
  page.show();
  std::vector<std::string> opened;
  page.setOpener([&](const std::string& p) {
    opened.push_back(p);
    return true;
  });
  const auto book = dir / "商品.xlsx";
  prompts.answerText(book.string());
  uiinput::MenuPick picked("导出EXCEL");
  uiinput::rightClickCell(page.goodsView(), page.goodsView()->gridModel()->indexOfCell(1, 1));
  ASSERT_TRUE(picked.wait());
  uiinput::settle();
  ASSERT_EQ(opened, std::vector<std::string>{book.string()});
  const auto cells = readCells(book);
  EXPECT_EQ(cells.at("A1"), "城东奶站B2C商城产品");  // the company, though the start time is empty
  EXPECT_EQ(cells.at("A2"), "2026年12月14日");
  EXPECT_EQ(cells.at("B4"), "鲜牛奶");
  EXPECT_NE(unzipPart(book, "xl/worksheets/sheet1.xml").find("<mergeCell ref=\"A1:F1\"/>"),
            std::string::npos);
}

// "预览" on a machine where no browser starts: the address is offered in a
// box to be copied, rather than nothing happening.
TEST(MallGoodsPage, PreviewWithoutABrowserShowsTheAddressToCopy) {
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  Deployment d;
  d.mallBase = "http://127.0.0.1:9/";
  AppContext app(dir.str(), d, clock, prompts);
  MallGoodsPage page(app);
  page.setUpGoodsHeader();
  page.goodsGrid().addRow({"901", "鲜牛奶", "3.5", "0", "在售", "杭州"});
  page.resize(700, 400);
  page.show();
  std::vector<std::string> tried;
  page.setOpener([&](const std::string& target) {
    tried.push_back(target);
    return false;
  });
  uiinput::MenuPick picked("预览");
  uiinput::rightClickCell(page.goodsView(), page.goodsView()->gridModel()->indexOfCell(1, 1));
  ASSERT_TRUE(picked.wait());
  uiinput::settle();
  const std::string address = "http://127.0.0.1:9/shop/goods/detail/id/901";
  EXPECT_EQ(tried, std::vector<std::string>{address});
  const FakePrompts::Shown shown = prompts.last();
  EXPECT_EQ(shown.kind, FakePrompts::Kind::Input);
  EXPECT_EQ(shown.initial, address);
  EXPECT_NE(shown.text.find("没有能打开网页的浏览器"), std::string::npos);
}

}  // namespace
