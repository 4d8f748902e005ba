/*
 * Registers the products view and the goods synchronisation with the base-data window and carries
 * the synchronisation out, choosing download or upload by the view being shown. Both run
 * synchronously under a wait cursor and end with a report message.
 */
#include "products/ui/product_views.h"

#include <QApplication>
#include <memory>

#include "products/product_sync.h"
#include "products/ui/product_view.h"
#include "retail/goods_catalog.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"

std::vector<ScopedRegistration> registerProductViews() {
  std::vector<ScopedRegistration> registrations;
  registrations.push_back(registerBaseDataView(
      BaseDataKind::Products, [](AppContext& app) { return std::make_unique<ProductView>(app); }));
  registrations.push_back(registerBaseDataGoodsSync(runGoodsSync));
  return registrations;
}

void runGoodsSync(BaseDataWindow& window) {
  AppContext& app = window.app();
  // A role without the SyncGoods duty stops here, before the wait cursor is set.
  if (!checkDuty(app.prompts(), app.session().role, Duty::SyncGoods)) return;
  ProductSync sync(app);
  // The synchronisation runs in the foreground; the window waits for it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (window.view() && window.view()->kind() == BaseDataKind::Products) {
    const ProductSync::Download done = sync.downloadProducts();
    // The cursor is restored before the report appears, so the message box does not show the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    app.prompts().message(ProductSync::report(done));
    // List 1 is reloaded from the retail database, so it shows what the download has just written.
    TextGrid& goodsList = window.list(1);
    goodsList.setHeaders(GoodsCatalog::columns());
    GoodsCatalog::fill(goodsList, GoodsCatalog(app.retail(), app.prompts()).all());
  } else {
    const TextGrid& goodsList = window.list(1);
    std::vector<Goods> goods;
    // Rows start at 1 because row 0 holds the headers.
    for (int r = 1; r < goodsList.rowCount(); ++r)
      goods.push_back(GoodsCatalog::fromList(goodsList, r));
    const ProductSync::Upload done = sync.uploadGoods(goods);
    QApplication::restoreOverrideCursor();
    app.prompts().message(ProductSync::report(done, goods.size()));
  }
}
