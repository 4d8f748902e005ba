/*
 * Adds the product-specific parts to the shared people-list view: the purchase-price column, whose
 * width follows a stored setting, and the admin menu with the price toggle and the pictures item.
 * The pictures opener is kept in a function-local static that registerProductPicturesOpener fills
 * for as long as the returned registration lives.
 */
#include "products/ui/product_view.h"

#include <QAction>
#include <QMenu>

#include "data/prompts.h"
#include "station/app_context.h"
#include "station/ui/base_data_window.h"

namespace {

// A function-local static exists on first use, so a registration works whenever it happens
// relative to other static setup.
ProductPicturesOpener& picturesOpener() {
  static ProductPicturesOpener opener;
  return opener;
}

}  // namespace

ScopedRegistration registerProductPicturesOpener(ProductPicturesOpener opener) {
  return registerIn(picturesOpener(), std::move(opener));
}

ProductView::ProductView(AppContext& app) : PeopleListView(app) {}

void ProductView::refresh(BaseDataWindow& window) {
  PeopleListView::refresh(window);
  // Sizing gives every column its natural width; a hidden purchase price
  // stays hidden.
  window.setColumnWidth(listNumber(), ProductAdmin::kPurchasePriceColumn, price_.width);
}

void ProductView::opened(BaseDataWindow& window) {
  price_ = ProductAdmin::priceColumn(app_.settings());
  window.setColumnWidth(listNumber(), ProductAdmin::kPurchasePriceColumn, price_.width);
}

void ProductView::fillMenu(QMenu& menu, BaseDataWindow& window) {
  menu.setTitle(QStringLiteral("管理员菜单"));
  // The menu opens on the clicked row, which becomes the current product.
  if (auto selected = ProductAdmin::selectedRow(window.viewList())) current_ = selected;

  QAction* price = menu.addAction(QString::fromStdString(price_.itemText));
  price->setObjectName(QStringLiteral("进价"));
  // Only the role "超级管理员" may toggle the column; every other role sees the item disabled.
  price->setEnabled(app_.session().role == "超级管理员");
  QObject::connect(price, &QAction::triggered, &menu, [this, &window] {
    // togglePriceColumn stores the choice in the settings and returns the new width and item text,
    // which are applied at once.
    price_ = ProductAdmin::togglePriceColumn(app_.settings(), price_.itemText);
    window.setColumnWidth(listNumber(), ProductAdmin::kPurchasePriceColumn, price_.width);
  });

  QAction* pictures = menu.addAction(QStringLiteral("添加图片"));
  pictures->setObjectName(QStringLiteral("添加图片"));
  QObject::connect(pictures, &QAction::triggered, &menu, [this, &window] {
    // The selection is read again when the item fires; with nothing selected the user is asked to
    // choose one, and current_ stays as it was.
    const auto selected = ProductAdmin::selectedRow(window.viewList());
    if (!selected) {
      app_.prompts().message("请选择项目");
      return;
    }
    current_ = selected;
    if (picturesOpener()) picturesOpener()(window, *selected);
  });
}
