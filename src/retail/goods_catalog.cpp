/*
 * GoodsCatalog reads rows of 商品资料 into Goods, fills the goods list grid from them, searches, and
 * deletes by name; GoodsEditor runs the add and modify form over the same table and list. The
 * list's column order (number, name, supplier, spec, unit, price, code, barcode) is shared by
 * columns, listRow, fromList and the moving fill, so they must change together. The barcode is
 * read from and written to the 备注 column. Prices travel as text but pass through fen, so the list
 * shows what the table holds. beginAdd or beginModify must come before submit, since they load the
 * suppliers and set the mode, old name and row.
 */
#include "retail/goods_catalog.h"

#include "data/numbers.h"
#include "data/prompts.h"
#include "data/retail_database.h"
#include "data/text_grid.h"
#include "retail/money.h"
#include "retail/numbered_list.h"
#include "retail/retail_text.h"
#include "retail/supplier_catalog.h"
#include "station/roles.h"

// ---- GoodsCatalog ----------------------------------------------------------

const std::vector<std::string>& GoodsCatalog::columns() {
  static const std::vector<std::string> titles = {"序号 ", "商品名称", "供货商", "规格",
                                                  "单位",  "单价",     "拼音码", "条形码"};
  return titles;
}

namespace {

// A stored price in fen: a number straight from its value (as its text would
// read), anything else through its text.
money::Cents priceOf(const RecordSet& rows, int column) {
  // A REAL goes through fromReal. An integer strictly inside ±kLimit/100 is whole yuan times 100
  // (12 gives 1200), and the bound keeps the product within the limit. Anything else, including
  // text, null or a larger integer, is read from its text by readCents.
  const RecordSet::Value* v = rows.at(column);
  if (const double* real = v ? std::get_if<double>(v) : nullptr) return money::fromReal(*real);
  if (const long long* whole = v ? std::get_if<long long>(v) : nullptr;
      whole && *whole > -money::kLimit / 100 && *whole < money::kLimit / 100)
    return *whole * 100;
  return money::readCents(rows.text(column));
}

}  // namespace

std::vector<Goods> GoodsCatalog::read(RecordSet rows) {
  std::vector<Goods> goods;
  goods.reserve(static_cast<std::size_t>(rows.recordCount()));
  // Column indexes are looked up once, before the loop over the records.
  const int name = rows.columnIndex("名称"), spec = rows.columnIndex("规格"),
            unit = rows.columnIndex("单位"), price = rows.columnIndex("单价"),
            code = rows.columnIndex("拼音码"), barcode = rows.columnIndex("备注"),
            supplier = rows.columnIndex("供货商");
  for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
    Goods g;
    g.name = rows.take(name);
    g.spec = rows.take(spec);
    g.unit = rows.take(unit);
    // Exactly as stored, to the fen: what the view shows is what "修改"
    // writes back.
    g.price = money::centsText(priceOf(rows, price));
    g.code = rows.take(code);
    g.barcode = rows.take(barcode);
    g.supplier = rows.take(supplier);
    goods.push_back(std::move(g));
  }
  return goods;
}

std::vector<Goods> GoodsCatalog::all() { return read(db_.query("select * from 商品资料")); }

std::vector<Goods> GoodsCatalog::byCode(const std::string& searchText) {
  // The search text is first turned into its pinyin code, escaped for LIKE with backslash as the
  // escape character, and wrapped in % so any position matches.
  return read(db_.query("select * from 商品资料 where 拼音码 LIKE ? ESCAPE '\\'",
                        {"%" + likeLiteral(PinyinCode(searchText)) + "%"}));
}

std::vector<Goods> GoodsCatalog::pickerMatches(const std::string& text) {
  const std::string pattern = "%" + likeLiteral(text) + "%";
  // One pattern is bound to all three placeholders, so a good matches when its barcode, pinyin
  // code or name contains the text.
  return read(db_.query(
      "select * from 商品资料 where 备注 LIKE ? ESCAPE '\\' or 拼音码 LIKE ? ESCAPE '\\' or "
      "名称 LIKE ? ESCAPE '\\'",
      {pattern, pattern, pattern}));
}

std::vector<std::string> GoodsCatalog::listRow(int number, const Goods& g) {
  return {std::to_string(number), g.name, g.supplier, g.spec, g.unit, g.price, g.code, g.barcode};
}

// Columns 1 to 7 are read; column 0 holds the row number and is not part of the good.
Goods GoodsCatalog::fromList(const TextGrid& list, int row) {
  Goods g;
  g.name = list.cell(row, 1);
  g.supplier = list.cell(row, 2);
  g.spec = list.cell(row, 3);
  g.unit = list.cell(row, 4);
  g.price = list.cell(row, 5);
  g.code = list.cell(row, 6);
  g.barcode = list.cell(row, 7);
  return g;
}

void GoodsCatalog::fill(TextGrid& list, const std::vector<Goods>& goods) {
  fillNumbered(list, goods, listRow);
}

void GoodsCatalog::fill(TextGrid& list, std::vector<Goods>&& goods) {
  // Every row but row 0 is dropped before the append, so the numbering starts again at 1.
  list.setRowCount(1);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(goods.size());
  for (Goods& g : goods) {
    // The row of listRow, its texts moved rather than copied (an initializer
    // list would copy them).
    std::vector<std::string> row;
    row.reserve(8);
    // The number is taken before the push, so the first good gets 1.
    row.push_back(std::to_string(rows.size() + 1));
    for (std::string* text :
         {&g.name, &g.supplier, &g.spec, &g.unit, &g.price, &g.code, &g.barcode})
      row.push_back(std::move(*text));
    rows.push_back(std::move(row));
  }
  list.appendRows(std::move(rows));
}

bool GoodsCatalog::remove(TextGrid& list) {
  return removeCurrentByName(list, db_, prompts_, "商品", "delete from 商品资料 where 名称=?");
}

// ---- GoodsEditor -----------------------------------------------------------

const std::vector<std::string>& GoodsEditor::unitChoices() {
  static const std::vector<std::string> units = {"瓶", "盒", "屋", "杯"};
  return units;
}

bool GoodsEditor::checkRole(Prompts& prompts, const std::string& role) {
  // Goods may be managed only by roles granted Duty::ManageRetailGoods.
  return checkDuty(prompts, role, Duty::ManageRetailGoods);
}

GoodsEditor::GoodsEditor(RetailDatabase& db, Prompts& prompts, TextGrid& list)
    : db_(db), prompts_(prompts), list_(list) {}

void GoodsEditor::beginAdd() {
  mode_ = Mode::Add;
  form_ = Form{};
  // Supplier names are listed in the order the query returns them; supplierIndex indexes this
  // list.
  RecordSet rows = db_.query("select * from 供货商");
  for (rows.moveFirst(); !rows.eof(); rows.moveNext())
    form_.suppliers.push_back(rows.text("供货商名称"));
  oldName_.clear();
  row_ = -1;
  focus_ = Field::None;
}

bool GoodsEditor::beginModify(int row) {
  // Row 0 is not a good, so only rows 1 to rowCount−1 can be modified.
  if (row < 1 || row >= list_.rowCount()) return false;
  // beginAdd runs first so the supplier list is loaded before the row's supplier is looked up in
  // it; only then is the mode switched.
  beginAdd();
  mode_ = Mode::Modify;
  const Goods g = GoodsCatalog::fromList(list_, row);
  form_.name = g.name;
  form_.code = g.code;
  form_.spec = g.spec;
  form_.price = g.price;
  form_.unit = g.unit;
  form_.barcode = g.barcode;
  // A supplier that is not in the list leaves supplierIndex at −1, and submit refuses until one is
  // chosen.
  for (std::size_t i = 0; i < form_.suppliers.size(); ++i) {
    if (form_.suppliers[i] == g.supplier) {
      form_.supplierIndex = static_cast<int>(i);
      break;
    }
  }
  // The update's where clause targets oldName_, so renaming a good still finds its record.
  oldName_ = g.name;
  row_ = row;
  return true;
}

void GoodsEditor::nameChanged(const std::string& name) {
  form_.name = name;
  // Each name change overwrites any code that was typed by hand.
  form_.code = PinyinCode(name);
}

GoodsEditor::Outcome GoodsEditor::refuse(const std::string& message, Field field) {
  prompts_.message(message);
  focus_ = field;
  return Outcome::Refused;
}

bool GoodsEditor::nameTaken(const std::string& name) {
  return !db_.query("select * from 商品资料 where 名称=?", {name}).empty();
}

GoodsEditor::Outcome GoodsEditor::submit() {
  focus_ = Field::None;
  Form& f = form_;
  f.name = SqlSafeTextTrimmed(f.name);
  f.code = SqlSafeTextTrimmed(f.code);
  f.spec = SqlSafeTextTrimmed(f.spec);
  f.barcode = SqlSafeTextTrimmed(f.barcode);
  f.unit = SqlSafeTextTrimmed(f.unit);
  // A price below the fen ("1.234") would be charged rounded: refused as the
  // product form refuses it, with the box left as typed so the cashier sees
  // what was wrong.
  if (money::finerThanCents(f.price)) return refuse(kPriceDecimals, Field::Price);
  // The price in fen, as the counter charges it; stored as the REAL of that
  // figure, so it reads back as the same text.
  const money::Cents price = money::readCents(f.price);
  // The price text is rewritten from its fen: "3.00" becomes "3" and "12.50" becomes "12.5". A
  // non-number reads as 0 and is refused below as not above 0.
  f.price = money::centsText(price);

  const bool chosen =
      f.supplierIndex >= 0 && f.supplierIndex < static_cast<int>(f.suppliers.size());
  // The checks run in this order, and the focus goes to the first field that fails.
  if (price <= 0) return refuse("单价不许小于等于0", Field::Price);
  // kMostPrice is 9,999,999,999 fen, that is 99,999,999.99.
  if (price > kMostPrice) return refuse(kPriceTooHigh, Field::Price);
  if (f.name.empty()) return refuse("商品名称不能为空", Field::Name);
  if (f.code.empty()) return refuse(kEmptyCode, Field::Code);
  if (f.spec.empty()) return refuse("规格不能为空", Field::Spec);
  if (f.unit.empty()) return refuse("单位不能为空", Field::Unit);
  if (!chosen) return refuse("必须填写供货商", Field::Supplier);
  const std::string supplier = f.suppliers[static_cast<std::size_t>(f.supplierIndex)];

  // Uniqueness is checked only when adding or renaming, so a modified good keeping its own name
  // does not clash with itself.
  if (mode_ == Mode::Add || f.name != oldName_) {
    if (nameTaken(f.name))
      return refuse("商品名称【" + f.name + "】重复，请重新输入。", Field::Name);
  }
  // Built from the cleaned texts and the normalized price, so the list row matches the stored
  // record.
  const Goods stored{f.name, f.spec, f.unit, f.price, f.code, f.barcode, supplier};

  if (mode_ == Mode::Add) {
    if (!db_.execute("insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values "
                     "(?,?,?,?,?,?,?)",
                     {f.name, f.spec, f.unit, money::toReal(price), f.code, f.barcode, supplier})) {
      prompts_.message("添加商品失败");
      return Outcome::Refused;
    }
    // With goods in rows 1 to n, rowCount is n+1, which is the next number.
    const int row = list_.addRow(GoodsCatalog::listRow(list_.rowCount(), stored));
    // Only the name and code are cleared; spec, price, unit, barcode and supplier stay for the
    // next good.
    if (f.keepAdding) {
      f.name.clear();
      f.code.clear();
      return Outcome::KeepOpen;
    }
    list_.setCurrent(row, 0);
    return Outcome::Close;
  }

  if (!db_.execute(
          "update 商品资料 set 名称=?,规格=?,单位=?,单价=?,拼音码=?,备注=?,供货商=? "
          "where 名称=?",
          {f.name, f.spec, f.unit, money::toReal(price), f.code, f.barcode, supplier, oldName_})) {
    prompts_.message("修改商品失败");
    return Outcome::Refused;
  }
  // The list row is rewritten only if the remembered row is still in range, and it keeps its
  // number.
  if (row_ >= 1 && row_ < list_.rowCount()) list_.setRow(row_, GoodsCatalog::listRow(row_, stored));
  return Outcome::Close;
}

int GoodsEditor::importProducts(const std::vector<ProductRow>& products) {
  // An empty list returns 0 without showing any message.
  if (products.empty()) return 0;
  // keepAdding makes each accepted submit return KeepOpen, without closing or moving the current
  // row.
  form_.keepAdding = true;
  // If the default supplier cannot be ensured, the list stays empty, the index is −1, and every
  // good is refused.
  if (form_.suppliers.empty() &&
      SupplierCatalog::ensureSupplier(db_, SupplierCatalog::kDefaultSupplier))
    form_.suppliers.push_back(SupplierCatalog::kDefaultSupplier);
  // With 3 suppliers index 1 is used, with 1 supplier index 0, and with none −1.
  const int supplier = form_.suppliers.size() >= 2 ? 1 : form_.suppliers.empty() ? -1 : 0;
  int added = 0;
  for (const ProductRow& p : products) {
    form_.barcode = p.manufacturerCode;
    form_.name = p.name;
    form_.code = PinyinLetters(p.name);
    form_.spec = p.spec;
    form_.price = p.sales;
    form_.unit = p.com;
    form_.supplierIndex = supplier;
    // KeepOpen counts as added; each refusal has already shown its own message.
    if (submit() != Outcome::Refused) ++added;
  }
  prompts_.message("导入 " + std::to_string(added) + " 个，跳过 " +
                   std::to_string(static_cast<int>(products.size()) - added) + " 个");
  return added;
}
