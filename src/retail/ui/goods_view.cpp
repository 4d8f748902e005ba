/*
 * The goods view of the base-data window. Each list call builds a GoodsCatalog over the retail
 * database and the prompts, then fills the given TextGrid with the goods it returns. add and
 * modify check the role and then run a GoodsEditor, bound to the window's list, inside a modal
 * GoodsEditWindow. remove checks the ManageRetailGoods duty and lets the catalog delete from the
 * window's list.
 */
#include "retail/ui/goods_view.h"

#include <QMenu>

#include "data/prompts.h"
#include "retail/goods_catalog.h"
#include "retail/ui/goods_edit_window.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"

std::vector<std::string> GoodsView::columns() const { return GoodsCatalog::columns(); }

void GoodsView::load(TextGrid& list) {
  GoodsCatalog goods(app_.retail(), app_.prompts());
  const BaseDataOpening& o = app_.baseDataOpening();
  // When the window was opened as the sale screen's picker, the opening's search text filters the
  // goods.
  GoodsCatalog::fill(list, o.picker ? goods.pickerMatches(o.searchText) : goods.all());
}

void GoodsView::find(TextGrid& list, const std::string& text) {
  GoodsCatalog goods(app_.retail(), app_.prompts());
  GoodsCatalog::fill(list, goods.byCode(text));
}

void GoodsView::showAll(TextGrid& list) {
  GoodsCatalog goods(app_.retail(), app_.prompts());
  GoodsCatalog::fill(list, goods.all());
}

void GoodsView::add(BaseDataWindow& window) {
  if (!GoodsEditor::checkRole(app_.prompts(), app_.session().role)) return;
  GoodsEditor editor(app_.retail(), app_.prompts(), window.viewList());
  editor.beginAdd();
  GoodsEditWindow edit(editor, app_.productCache(), &window);
  edit.exec();
}

void GoodsView::modify(BaseDataWindow& window) {
  const int row = window.selectedRow();
  // A selected row below 1 is not a goods row; modify returns silently, while remove tells the
  // user.
  if (row < 1) return;
  if (!GoodsEditor::checkRole(app_.prompts(), app_.session().role)) return;
  GoodsEditor editor(app_.retail(), app_.prompts(), window.viewList());
  // The editor may refuse the row; then no window opens.
  if (!editor.beginModify(row)) return;
  GoodsEditWindow edit(editor, app_.productCache(), &window);
  edit.exec();
}

void GoodsView::remove(BaseDataWindow& window) {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::ManageRetailGoods)) return;
  if (window.selectedRow() < 1) {
    app_.prompts().message("请先在列表中选择要删除的商品");
    return;
  }
  GoodsCatalog goods(app_.retail(), app_.prompts());
  goods.remove(window.viewList());
}

void GoodsView::fillMenu(QMenu& menu, BaseDataWindow& window) {
  menu.setTitle(QStringLiteral("同步"));
  QAction* check = menu.addAction(QStringLiteral("同步检测"));
  check->setObjectName(QStringLiteral("同步检测"));
  // The lambda holds the window by reference; using the window as context object ends the
  // connection if the window is destroyed.
  QObject::connect(check, &QAction::triggered, &window, [&window] { window.runGoodsSync(); });
}
