// View 4 of the base-data window: the station's cloud products (普通商品)
// from the product cache, with the product edit window, deletion, and the
// menu "管理员菜单" ("隐藏进价"/"显示进价", "添加图片").
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "people/product_admin.h"
#include "people/ui/product_edit_window.h"
#include "retail/ui/base_data_view.h"

class AppContext;

// What "添加图片" opens: the pictures window of a product (set once at start
// by the part that owns the pictures; without it the item only makes the
// product the current one).
using ProductPicturesOpener = std::function<void(BaseDataWindow&, const ProductRow&)>;
void setProductPicturesOpener(ProductPicturesOpener opener);

class ProductView : public BaseDataView {
 public:
  explicit ProductView(AppContext& app);

  int number() const override { return 4; }
  std::string captionSuffix() const override { return "商品信息-服务器商品"; }
  std::string exportSuffix() const override { return "-普通商品资料"; }
  std::vector<std::string> columns() const override { return ProductAdmin::columns(); }

  void load(TextGrid& list) override;
  // Only the products whose name contains the text.
  void find(TextGrid& list, const std::string& text) override;

  void add(BaseDataWindow& window) override;
  void modify(BaseDataWindow& window) override;
  void remove(BaseDataWindow& window) override;
  void fillMenu(QMenu& menu, BaseDataWindow& window) override;
  // Applies "set"/"hide" to the "进货价" column.
  void opened(BaseDataWindow& window) override;

  ProductEditWindow* editWindow() const { return editor_; }
  // The menu item's current text: "隐藏进价" or "显示进价".
  const std::string& priceItemText() const { return price_.itemText; }
  // The product the menu was last opened on (the pictures window's product).
  const std::optional<ProductRow>& currentProduct() const { return current_; }

 private:
  void openEditor(BaseDataWindow& window, ProductEditWindow::Mode mode);
  void refresh(BaseDataWindow& window);

  AppContext& app_;
  ProductAdmin admin_;
  std::string filter_;
  ProductAdmin::PriceColumn price_;
  std::optional<ProductRow> current_;
  QPointer<ProductEditWindow> editor_;
};
