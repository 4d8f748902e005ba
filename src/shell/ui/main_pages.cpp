/*
 * Assembles the main window's pages into an array indexed by tab number, creating each page
 * without a parent so the caller takes ownership. The shop application and mall pages come from
 * the optional factories and fall back to placeholders. createPlaceholderPage also covers any
 * index the main window finds unfilled.
 */
#include "shell/ui/main_pages.h"

#include "mall/ui/mall_goods_page.h"
#include "mall/ui/mall_orders_page.h"
#include "orders/ui/mall_statistics_page.h"
#include "orders/ui/orders_page.h"
#include "orders/ui/stops_page.h"
#include "retail/ui/goods_caption_page.h"
#include "retail/ui/sale_page.h"
#include "shell/ui/about_page.h"
#include "shell/ui/home_page.h"
#include "shell/ui/sign_in_window.h"
#include "shell/ui/tools_page.h"
#include "shell/version_check.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "stock/ui/bottles_page.h"
#include "stock/ui/company_page.h"
#include "stock/ui/stock_page.h"

StationPage* createPlaceholderPage(int index) {
  // The two mall indexes get a title and a description of their purpose; any other index gets a
  // generic numbered title, so index 5 gives "页面 5".
  switch (index) {
    case tab::kShopApplication:
      return new PlaceholderPage(index, QStringLiteral("开通商城"),
                                 QStringLiteral("在商城申请开设本站的店铺"));
    case tab::kMall:
      return new PlaceholderPage(index, QStringLiteral("商城"),
                                 QStringLiteral("商城二维码、独立商铺申请和员工注册"));
    default:
      return new PlaceholderPage(index, QStringLiteral("页面 %1").arg(index),
                                 QStringLiteral("此页面暂无内容"));
  }
}

StationPages createDefaultPages(AppContext& app, const PageFactory& shopApplication,
                                const PageFactory& mall) {
  // The array is value-initialised to nulls, so an index not assigned below stays null; the main
  // window's constructor replaces a null entry with a placeholder.
  StationPages pages{};
  pages[tab::kHome] = new HomePage(app.deployment());
  pages[tab::kMallOrders] = new MallOrdersPage(app);
  pages[tab::kOrders] = new OrdersPage(app);
  pages[tab::kCompany] = new CompanyPage(app);
  pages[tab::kStops] = new StopsPage(app);
  pages[tab::kGoodsCaption] = new GoodsCaptionPage;
  pages[tab::kMallGoods] = new MallGoodsPage(app);
  pages[tab::kSale] = new SalePage(app);
  pages[tab::kMallStatistics] = new MallStatisticsPage(app);
  pages[tab::kAbout] = new AboutPage(QString::fromStdString(runningVersion(kSignInCaption)));
  pages[tab::kStock] = new StockPage(app);
  pages[tab::kBottles] = new BottlesPage(app);
  // An empty std::function tests false, so the default arguments choose the placeholder.
  pages[tab::kShopApplication] =
      shopApplication ? shopApplication() : createPlaceholderPage(tab::kShopApplication);
  pages[tab::kMall] = mall ? mall() : createPlaceholderPage(tab::kMall);
  pages[tab::kTools] = new ToolsPage(app.settings(), app.records(), app.prompts(), app.session());
  return pages;
}
