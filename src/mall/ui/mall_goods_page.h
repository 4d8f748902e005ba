// Page 6, "B2C商城商品": the shop's goods on the mall in the grid
// "商品管理高级表格", the buttons "查询" and "保存商品ID", the pop-up menu
// "商品处理" of the grid (图片管理, 导出EXCEL, 删除, 预览) and the foot line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "data/text_grid.h"
#include "mall/mall_goods.h"
#include "station/ui/station_page.h"

class AppContext;
class GridView;
class QLabel;
class QMenu;
class QPushButton;
class ReportOutput;

class MallGoodsPage : public StationPage {
  Q_OBJECT

 public:
  explicit MallGoodsPage(AppContext& app, QWidget* parent = nullptr);
  ~MallGoodsPage() override;

  // The grid's header row, set when the main window opens (MallGoods::setUpHeader).
  static void setUpGoodsHeader(TextGrid& grid);
  void setUpGoodsHeader() { setUpGoodsHeader(goods_->grid()); }

  MallGoods& goods() { return *goods_; }
  TextGrid& goodsGrid() { return goods_->grid(); }
  GridView* goodsView() const { return goodsView_; }
  QPushButton* queryButton() const { return query_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* statusLine() const { return status_; }

  // The pop-up menu "商品处理", as the right mouse button shows it.
  std::unique_ptr<QMenu> goodsMenu();
  // Where a web address and a written workbook are opened (the desktop's
  // browser and spreadsheet program unless replaced, as tests do).
  void setOpener(std::function<bool(const std::string& urlOrFile)> opener);
  ReportOutput* reportOutput() const { return output_; }

 private:
  // The buttons and the entries of "商品处理".
  void query();
  void saveGoodsNumbers();
  void managePictures();
  void exportToExcel();
  void removeGoods();
  void preview();

  void showStatus();
  int selectedRow() const;

  AppContext& app_;
  std::unique_ptr<MallGoods> goods_;
  GridView* goodsView_;
  QPushButton* query_;
  QPushButton* save_;
  QLabel* status_;
  std::function<bool(const std::string&)> open_;
  ReportOutput* output_;
};
