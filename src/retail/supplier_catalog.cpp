/*
 * Reads, filters, lists and edits the suppliers in table 供货商. SupplierCatalog turns table rows
 * into Supplier values and into list rows (序号, then name, phone, address, contact, remark), and
 * reads list rows back. SupplierEditor fills its Form either empty or from a list row; submit()
 * then cleans the form, checks the name, writes the table and adds or rewrites the matching list
 * row. beginAdd or beginModify must run before submit, which acts on the mode and row they set.
 */
#include "retail/supplier_catalog.h"

#include "data/prompts.h"
#include "data/retail_database.h"
#include "data/text_grid.h"
#include "retail/numbered_list.h"
#include "retail/retail_text.h"

// ---- SupplierCatalog -------------------------------------------------------

const std::vector<std::string>& SupplierCatalog::columns() {
  static const std::vector<std::string> titles = {"序号 ", "供应商名称", "联系电话",
                                                  "地址",  "联系人",     "备注"};
  return titles;
}

std::vector<Supplier> SupplierCatalog::all() {
  std::vector<Supplier> out;
  // The column 备注 is read into the field business, which the list shows under "备注".
  RecordSet rows = db_.query("select * from 供货商");
  for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
    out.push_back(Supplier{rows.text("供货商名称"), rows.text("电话"), rows.text("地址"),
                           rows.text("联系人"), rows.text("备注")});
  }
  return out;
}

std::vector<Supplier> SupplierCatalog::matching(const std::string& text) {
  std::vector<Supplier> out = all();
  if (text.empty()) return out;
  // Matching is a plain byte substring test, so it is case sensitive, and address and remark are
  // never searched.
  std::erase_if(out, [&](const Supplier& s) {
    return s.name.find(text) == std::string::npos && s.contact.find(text) == std::string::npos &&
           s.phone.find(text) == std::string::npos;
  });
  return out;
}

std::vector<std::string> SupplierCatalog::listRow(int number, const Supplier& s) {
  // The column order must mirror columns() and fromList: cells 1 to 5 hold name, phone, address,
  // contact and business.
  return {std::to_string(number), s.name, s.phone, s.address, s.contact, s.business};
}

Supplier SupplierCatalog::fromList(const TextGrid& list, int row) {
  return Supplier{list.cell(row, 1), list.cell(row, 2), list.cell(row, 3), list.cell(row, 4),
                  list.cell(row, 5)};
}

void SupplierCatalog::fill(TextGrid& list, const std::vector<Supplier>& suppliers) {
  fillNumbered(list, suppliers, listRow);
}

bool SupplierCatalog::remove(TextGrid& list) {
  return removeCurrentByName(list, db_, prompts_, "供货商",
                             "delete from 供货商 where 供货商名称=?");
}

// ---- SupplierEditor --------------------------------------------------------

SupplierEditor::SupplierEditor(RetailDatabase& db, Prompts& prompts, TextGrid& list)
    : db_(db), prompts_(prompts), list_(list) {}

void SupplierEditor::beginAdd() {
  mode_ = Mode::Add;
  form_ = Form{};
  oldName_.clear();
  row_ = -1;
}

bool SupplierEditor::beginModify(int row) {
  // Row 0 holds the titles, so only rows 1 to rowCount()-1 are data rows.
  if (row < 1 || row >= list_.rowCount()) return false;
  mode_ = Mode::Modify;
  const Supplier s = SupplierCatalog::fromList(list_, row);
  // Form and Supplier order their fields differently, so each field is passed by position here and
  // again in submit.
  form_ = Form{s.name, s.address, s.contact, s.phone, s.business};
  oldName_ = s.name;
  row_ = row;
  return true;
}

bool SupplierEditor::submit() {
  Form& f = form_;
  f.name = SqlSafeTextTrimmed(f.name);
  f.address = SqlSafeTextTrimmed(f.address);
  f.contact = SqlSafeTextTrimmed(f.contact);
  f.phone = SqlSafeTextTrimmed(f.phone);
  f.business = SqlSafeTextTrimmed(f.business);
  if (f.name.empty()) {
    prompts_.message("必须填写供应商名称！");
    return false;
  }
  // The name is checked for a duplicate only when adding or renaming, so saving a supplier under
  // its own unchanged name passes.
  if (mode_ == Mode::Add || f.name != oldName_) {
    if (!db_.query("select * from 供货商 where 供货商名称=?", {f.name}).empty()) {
      prompts_.message("供货商名称重复，请重新填写。");
      return false;
    }
  }
  const Supplier stored{f.name, f.phone, f.address, f.contact, f.business};
  if (mode_ == Mode::Add) {
    if (!db_.execute("insert into 供货商(供货商名称,电话,地址,联系人,备注) values (?,?,?,?,?)",
                     {f.name, f.phone, f.address, f.contact, f.business})) {
      prompts_.message("添加供货商失败");
      return false;
    }
    // Because row 0 holds the titles, the row count before adding is both the new row's index and
    // its 序号. For example, with 3 suppliers shown, rowCount is 4 and the new row becomes number 4.
    const int row = list_.addRow(SupplierCatalog::listRow(list_.rowCount(), stored));
    list_.setCurrent(row, 0);
    return true;
  }
  // Goods and sale lines that carry the old name keep it: rows are linked by
  // equal texts only.
  if (!db_.execute("update 供货商 set 供货商名称=?,电话=?,地址=?,联系人=?,备注=? "
                   "where 供货商名称=?",
                   {f.name, f.phone, f.address, f.contact, f.business, oldName_})) {
    prompts_.message("修改供货商失败");
    return false;
  }
  // The row is rewritten only while it still lies within the list.
  if (row_ >= 1 && row_ < list_.rowCount())
    list_.setRow(row_, SupplierCatalog::listRow(row_, stored));
  return true;
}

bool SupplierCatalog::ensureSupplier(RetailDatabase& db, const std::string& name) {
  // A supplier of that name that already exists is left untouched; otherwise only the name and a
  // fixed remark are stored.
  if (!db.query("select * from 供货商 where 供货商名称=?", {name}).empty()) return true;
  return db.execute("insert into 供货商(供货商名称,备注) values (?,?)",
                    {name, std::string("云端产品导入时建立")});
}
