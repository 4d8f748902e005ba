// View 4 of the base-data window: the station's cloud products (普通商品)
// from the product cache, with the product edit window, deletion, and the
// menu "管理员菜单" ("隐藏进价"/"显示进价", "添加图片").
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "data/scoped_registration.h"
#include "products/product_admin.h"
#include "products/ui/product_edit_window.h"
#include "station/ui/people_list_view.h"

class AppContext;

// What "添加图片" opens: the pictures window of a product (registered at
// start by the part that owns the pictures; without it the item only makes
// the product the current one).
using ProductPicturesOpener = std::function<void(BaseDataWindow&, const ProductRow&)>;
[[nodiscard]] ScopedRegistration registerProductPicturesOpener(ProductPicturesOpener opener);

// "查找" keeps only the products whose name contains the text.
class ProductView : public PeopleListView<ProductAdmin, ProductEditWindow> {
 public:
  explicit ProductView(AppContext& app);

  BaseDataKind kind() const override { return BaseDataKind::Products; }
  std::string captionSuffix() const override { return "商品信息-服务器商品"; }
  std::string exportSuffix() const override { return "-普通商品资料"; }

  void fillMenu(QMenu& menu, BaseDataWindow& window) override;
  // Applies "set"/"hide" to the "进货价" column.
  void opened(BaseDataWindow& window) override;

  // The menu item's current text: "隐藏进价" or "显示进价".
  const std::string& priceItemText() const { return price_.itemText; }
  // The product the menu was last opened on (the pictures window's product).
  const std::optional<ProductRow>& currentProduct() const { return current_; }

 protected:
  // The list again, and the purchase price's column width again.
  void refresh(BaseDataWindow& window) override;

 private:
  ProductAdmin::PriceColumn price_;
  std::optional<ProductRow> current_;
};
