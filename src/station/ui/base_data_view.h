// The base-data window ("商品资料") shows one of four views (BaseDataKind):
// retail goods, suppliers, staff, ordinary goods (the cloud products). The
// window is the frame (lists, toolbar, search, menus, picker contract, column
// sizing, Excel export); each view plugs in through this interface. Goods
// and suppliers live in retail/ui, staff in people/ui, products in
// products/ui.
#pragma once

#include <string>
#include <vector>

#include "station/base_data_opening.h"

class BaseDataWindow;
class QMenu;
class TextGrid;

class BaseDataView {
 public:
  virtual ~BaseDataView() = default;

  virtual BaseDataKind kind() const = 0;
  // Which list shows the view: 1 for "超级列表框1" (goods, suppliers, staff),
  // 2 for "超级列表框2" (products).
  virtual int listNumber() const { return kind() == BaseDataKind::Products ? 2 : 1; }
  // Added to the company name for the window caption ("本机商品",
  // "供应商资料", "员工信息", "商品信息-服务器商品").
  virtual std::string captionSuffix() const = 0;
  // Added to the company name for the Excel title ("-零售商品资料",
  // "-供货商资料", "-员工信息", "-普通商品资料").
  virtual std::string exportSuffix() const = 0;
  // The list's column titles.
  virtual std::vector<std::string> columns() const = 0;

  // Fills the list's rows (row 0, the titles, is set by the frame): all rows.
  virtual void load(TextGrid& list) = 0;
  // "查找" with the search box's text; "显示全部". Views without them do
  // nothing.
  virtual void find(TextGrid& list, const std::string& text) { (void)list, (void)text; }
  virtual void showAll(TextGrid& list) { (void)list; }

  // The toolbar's "添加", "修改", "删除" (the list's current row is the
  // selection; row 0 or none means nothing selected).
  virtual void add(BaseDataWindow& window) = 0;
  virtual void modify(BaseDataWindow& window) = 0;
  virtual void remove(BaseDataWindow& window) = 0;

  // The pop-up menu of a right click on the view's list; add its items.
  // Nothing added means no menu.
  virtual void fillMenu(QMenu& menu, BaseDataWindow& window) { (void)menu, (void)window; }
  // Runs after the view has been loaded and shown (batch generation of
  // delivery staff, the synchronisation question).
  virtual void opened(BaseDataWindow& window) { (void)window; }
};
