// Page 6, "B2C商城商品": the shop's goods on the mall in the grid
// "商品管理高级表格".
#pragma once

#include "data/text_grid.h"
#include "station/ui/station_page.h"

class GridView;

class MallGoodsPage : public StationPage {
  Q_OBJECT

 public:
  explicit MallGoodsPage(QWidget* parent = nullptr);

  // The grid's header row, set when the main window opens: "B2C编号", "品名",
  // "单价", "状态", "定金", "产品所在地", with "品名" 240 pixels wide.
  static void setUpGoodsHeader(TextGrid& grid);
  void setUpGoodsHeader() { setUpGoodsHeader(goods_); }

  TextGrid& goodsGrid() { return goods_; }
  GridView* goodsView() const { return goodsView_; }

 private:
  TextGrid goods_;
  GridView* goodsView_;
};
