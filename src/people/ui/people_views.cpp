#include "people/ui/people_views.h"

#include <QApplication>
#include <memory>

#include "products/product_sync.h"
#include "products/ui/product_view.h"
#include "people/ui/staff_view.h"
#include "retail/goods_catalog.h"
#include "retail/ui/base_data_window.h"
#include "station/app_context.h"

void registerPeopleViews() {
  registerBaseDataView(3, [](AppContext& app) { return std::make_unique<StaffView>(app); });
  registerBaseDataView(4, [](AppContext& app) { return std::make_unique<ProductView>(app); });
  setBaseDataGoodsSync(runPeopleGoodsSync);
}

void runPeopleGoodsSync(BaseDataWindow& window) {
  AppContext& app = window.app();
  ProductSync sync(app);
  // The synchronisation runs in the foreground; the window waits for it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (window.view() && window.view()->number() == 4) {
    sync.downloadProducts();
    TextGrid& goodsList = window.list(1);
    goodsList.setHeaders(GoodsCatalog::columns());
    GoodsCatalog::fill(goodsList, GoodsCatalog(app.retail(), app.prompts()).all());
  } else {
    const TextGrid& goodsList = window.list(1);
    std::vector<Goods> goods;
    for (int r = 1; r < goodsList.rowCount(); ++r)
      goods.push_back(GoodsCatalog::fromList(goodsList, r));
    sync.uploadGoods(goods);
  }
  QApplication::restoreOverrideCursor();
}
