#include "mall/ui/mall_goods_page.h"

#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

MallGoodsPage::MallGoodsPage(QWidget* parent)
    : StationPage(tab::kMallGoods, QStringLiteral("B2C商城商品"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("B2C商城商品"),
      QStringLiteral("本店在商城上架的商品：编号、品名、单价、状态、定金和产品所在地。"));
  goodsView_ = new GridView(goods_, QStringLiteral("商品管理高级表格"),
                            QStringLiteral("商城商品将在这里列出"), this);
  body->addWidget(goodsView_, 1);
}

void MallGoodsPage::setUpGoodsHeader(TextGrid& grid) {
  grid.setHeaders({"B2C编号", "品名", "单价", "状态", "定金", "产品所在地"});
  grid.setColumnWidth(1, 240);
}
