#include "retail/ui/supplier_view.h"

#include "retail/supplier_catalog.h"
#include "retail/ui/base_data_window.h"
#include "retail/ui/supplier_edit_window.h"
#include "station/app_context.h"

std::vector<std::string> SupplierView::columns() const { return SupplierCatalog::columns(); }

void SupplierView::load(TextGrid& list) {
  SupplierCatalog suppliers(app_.retail(), app_.prompts());
  SupplierCatalog::fill(list, suppliers.all());
}

void SupplierView::add(BaseDataWindow& window) {
  SupplierEditor editor(app_.retail(), app_.prompts(), window.viewList());
  editor.beginAdd();
  SupplierEditWindow edit(editor, &window);
  edit.exec();
}

void SupplierView::modify(BaseDataWindow& window) {
  SupplierEditor editor(app_.retail(), app_.prompts(), window.viewList());
  if (!editor.beginModify(window.selectedRow())) return;
  SupplierEditWindow edit(editor, &window);
  edit.exec();
}

void SupplierView::remove(BaseDataWindow& window) {
  if (window.selectedRow() < 1) return;
  SupplierCatalog suppliers(app_.retail(), app_.prompts());
  suppliers.remove(window.viewList());
}
