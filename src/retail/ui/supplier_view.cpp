/*
 * Connects the supplier view of the base-data window to the supplier catalog and its editor.
 * Listing and search each build a new SupplierCatalog over the retail store and prompts, then fill
 * the grid. Add and modify open a modal edit window over a SupplierEditor bound to the window's
 * list. Removal first checks the role's duty and a selection.
 */
#include "retail/ui/supplier_view.h"

#include "data/prompts.h"
#include "data/text.h"
#include "retail/supplier_catalog.h"
#include "retail/ui/supplier_edit_window.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"

std::vector<std::string> SupplierView::columns() const { return SupplierCatalog::columns(); }

void SupplierView::load(TextGrid& list) {
  SupplierCatalog suppliers(app_.retail(), app_.prompts());
  SupplierCatalog::fill(list, suppliers.all());
}

void SupplierView::find(TextGrid& list, const std::string& text) {
  SupplierCatalog suppliers(app_.retail(), app_.prompts());
  // Blanks around the typed text are trimmed before matching.
  SupplierCatalog::fill(list, suppliers.matching(text::trim(text)));
}

void SupplierView::add(BaseDataWindow& window) {
  SupplierEditor editor(app_.retail(), app_.prompts(), window.viewList());
  editor.beginAdd();
  SupplierEditWindow edit(editor, &window);
  edit.exec();
}

void SupplierView::modify(BaseDataWindow& window) {
  SupplierEditor editor(app_.retail(), app_.prompts(), window.viewList());
  // When beginModify refuses the selected row, no edit window opens.
  if (!editor.beginModify(window.selectedRow())) return;
  SupplierEditWindow edit(editor, &window);
  edit.exec();
}

void SupplierView::remove(BaseDataWindow& window) {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::ManageSuppliers)) return;
  // A selected row below 1 counts as no selection, so only the message is shown.
  if (window.selectedRow() < 1) {
    app_.prompts().message("请先在列表中选择要删除的供货商");
    return;
  }
  SupplierCatalog suppliers(app_.retail(), app_.prompts());
  suppliers.remove(window.viewList());
}
