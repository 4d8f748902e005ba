/*
 * Registers factories that build a GoodsView or a SupplierView for the base-data window's goods
 * and suppliers kinds, and returns both registrations so the caller can keep them alive.
 */
#include "retail/ui/retail_views.h"

#include <memory>

#include "retail/ui/goods_view.h"
#include "retail/ui/supplier_view.h"
#include "station/ui/base_data_window.h"

std::vector<ScopedRegistration> registerRetailViews() {
  std::vector<ScopedRegistration> registrations;
  registrations.push_back(registerBaseDataView(
      BaseDataKind::Goods, [](AppContext& app) { return std::make_unique<GoodsView>(app); }));
  registrations.push_back(registerBaseDataView(BaseDataKind::Suppliers, [](AppContext& app) {
    return std::make_unique<SupplierView>(app);
  }));
  return registrations;
}
