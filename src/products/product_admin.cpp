/*
 * Checks, stores and lists the station's products. Form values are checked for unit, role and
 * fields, then built into quoted INSERT or UPDATE statements for the `product` table that go
 * through the relay, and the product cache is reloaded afterwards. The list is filled from a cache
 * snapshot and read back by column position. Its fourteenth column packs the mall goods id and the
 * manufacturer code around a "|". Whether the purchase-price column shows is one setting, flipped
 * by the menu item's text.
 */
#include "products/product_admin.h"

#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "retail/retail_text.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "station/form_checks.h"
#include "station/roles.h"
#include "station/settings.h"
#include "station/station_rows.h"
#include "stock/counts.h"

ProductAdmin::ProductAdmin(AppContext& app) : app_(app) {}

bool ProductAdmin::unitAllowed(std::string_view unit) {
  return std::string_view(kUnits).find(unit) != std::string_view::npos;
}

bool ProductAdmin::mayManage(std::string_view role) { return mayDo(role, Duty::ManageProducts); }

bool ProductAdmin::mayManage() const { return mayManage(app_.session().role); }

// ---- the list ---------------------------------------------------------------------

std::vector<std::string> ProductAdmin::columns() {
  // Fourteen columns: rowOf reads cells back by these positions, so this order must stay in step
  // with listRow and rowOf.
  return {"ID",       "品名",    "规格",    "单位",    "进货价",  "零售价",  "入库数量",
          "出库数量", "自定价1", "自定价2", "自定价3", "自定价4", "自定价5", "厂家编号"};
}

std::vector<std::string> ProductAdmin::listRow(const ProductRow& p) {
  // Only the last cell depends on this test: when the entry has no id, name, mall id or code, that
  // cell is empty instead of a lone "|".
  const bool emptyEntry =
      p.id.empty() && p.name.empty() && p.mallGoodsId.empty() && p.manufacturerCode.empty();
  return {p.id,    p.name,
          p.spec,  p.com,
          p.buy,   p.sales,
          p.tockr, p.tockc,
          p.rice1, p.rice2,
          p.rice3, p.rice4,
          p.rice5, emptyEntry ? std::string() : p.mallGoodsId + "|" + p.manufacturerCode};
}

std::optional<ProductRow> ProductAdmin::rowOf(const TextGrid& list, int row) {
  // fillList keeps one row before the products, so products start at row 1; any row below 1 or
  // past the end gives nothing.
  if (row < 1 || row >= list.rowCount()) return std::nullopt;
  auto c = [&](int column) { return list.cell(row, column); };
  ProductRow p{c(0), c(1), c(2),  c(3),  c(4),  c(5), c(6), c(7),
               c(8), c(9), c(10), c(11), c(12), {},   {}};
  const std::string last = c(13);
  const std::size_t bar = last.find('|');
  // Example: "77|A12" gives mall id "77" and code "A12". A cell with no bar, such as "77", is all
  // mall id and leaves the code empty, because substr(0, npos) takes the whole text.
  p.mallGoodsId = last.substr(0, bar);
  if (bar != std::string::npos) p.manufacturerCode = last.substr(bar + 1);
  return p;
}

std::optional<ProductRow> ProductAdmin::selectedRow(const TextGrid& list) {
  return rowOf(list, list.currentRow());
}

void ProductAdmin::fillList(TextGrid& list, const std::string& filter) const {
  // Headers are set only on the first fill; every fill then cuts the rows back to that first one
  // before adding matches.
  if (list.columnCount() == 0) list.setHeaders(columns());
  list.setRowCount(1);
  for (const ProductRow& p : *app_.productCache().snapshot()) {
    // This is a plain substring test on the name. An empty filter occurs in every name, so all
    // products are listed; spec, unit and code play no part.
    if (p.name.find(filter) == std::string::npos) continue;
    list.addRow(listRow(p));
  }
}

// ---- the edit window ---------------------------------------------------------------

ProductForm ProductAdmin::formFor(const std::optional<ProductRow>& selected) {
  ProductForm f;
  // With no selection the form is empty. The mall goods id is never put into the form, so modify
  // takes it from the selected row again.
  if (!selected) return f;
  const ProductRow& p = *selected;
  f.id = p.id;
  f.name = p.name;
  f.spec = p.spec;
  f.unit = p.com;
  f.buy = p.buy;
  f.sales = p.sales;
  f.tockr = p.tockr;
  f.tockc = p.tockc;
  f.vip = {p.rice1, p.rice2, p.rice3, p.rice4, p.rice5};
  f.code = p.manufacturerCode;
  return f;
}

CacheLoad ProductAdmin::reloadCache() {
  return loadProductCache(app_.relay(), app_.session().user, app_.productCache());
}

std::optional<std::string> ProductAdmin::formFault(const ProductForm& f) {
  using K = FieldRule::Kind;
  // Each rule gives a label, a kind, whether the field is required, and a length limit. The labels
  // VIP2..VIP6 belong to vip[0]..vip[4], and the required sales price is the VIP1 price.
  auto fault = checkForm({
      {{"品名", K::Text, true, 200}, f.name},
      {{"规格", K::Text, false, 100}, f.spec},
      {{"进价", K::Money, false, 30}, f.buy},
      {{"售价", K::Money, true, 30}, f.sales},
      {{"VIP2", K::Money, false, 30}, f.vip[0]},
      {{"VIP3", K::Money, false, 30}, f.vip[1]},
      {{"VIP4", K::Money, false, 30}, f.vip[2]},
      {{"VIP5", K::Money, false, 30}, f.vip[3]},
      {{"VIP6", K::Money, false, 30}, f.vip[4]},
      {{"入库数量", K::Whole, false, 30}, f.tockr},
      {{"出库数量", K::Whole, false, 30}, f.tockc},
      {{"厂家编号", K::Text, false, 100}, f.code},
  });
  if (fault) return fault;
  // The stock totals are counts the stock page adds to: beyond its bound a
  // sum could no longer be exact.
  const std::pair<const char*, const std::string*> totals[] = {{"入库数量", &f.tockr},
                                                               {"出库数量", &f.tockc}};
  for (const auto& [label, value] : totals) {
    // The Whole check above has already passed. readCount adds the upper bound, and the message is
    // the label, "最多 " and kMostTotal, for example "入库数量最多 " followed by that number.
    if (!counts::readCount(*value))
      return std::string(label) + "最多 " + std::to_string(counts::kMostTotal);
  }
  return std::nullopt;
}

// The checks run in a fixed order: unit, then role, then fields. Only the first problem is shown,
// so a user without the right still sees a unit message first.
bool ProductAdmin::checkRoleAndUnit(const ProductForm& form) {
  // An empty unit is no unit, although "" occurs within every text.
  if (text::trim(form.unit).empty() || !unitAllowed(form.unit)) {
    app_.prompts().message(std::string("单位只能是，") + kUnits);
    return false;
  }
  if (!mayManage()) {
    station_rows::warnNoRight(app_.prompts());
    return false;
  }
  if (auto fault = formFault(form)) {
    app_.prompts().message(*fault);
    return false;
  }
  return true;
}

ProductAdmin::Outcome ProductAdmin::add(ProductForm& form) {
  if (!checkRoleAndUnit(form)) return Outcome::Refused;
  // An empty manufacturer code is stored as "*". A new product has no mall goods id yet, so that
  // part is "*" as well: code "A12" gives `bz` "*|A12".
  const std::string code = form.code.empty() ? "*" : form.code;
  // The id is NULL and is read back afterwards through newestId. Twelve form values follow in
  // column order, from name to rice5, then the pinyin code, `bz`, and the user in `milkname`.
  std::string values = "NULL";
  for (const std::string* v :
       {&form.name, &form.spec, &form.unit, &form.buy, &form.sales, &form.tockr, &form.tockc,
        &form.vip[0], &form.vip[1], &form.vip[2], &form.vip[3], &form.vip[4]}) {
    values += ", " + sqlQuote(*v);
  }
  values += ", " + sqlQuote(PinyinCode(form.name)) + ", " + sqlQuote("*|" + code) + ", " +
            sqlQuote(app_.session().user);
  const std::string statement =
      "INSERT INTO `product` (`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, "
      "`rice1`, `rice2`, `rice3`, `rice4`, `rice5`, `pym`, `bz`, `milkname`) VALUES (" +
      values + "); ";
  if (!station_rows::insert(app_, statement)) return Outcome::Failed;
  // The reload's result is not looked at: the insert has already succeeded, so the outcome is Done
  // either way.
  reloadCache();
  // An id that could not be read (said) leaves the form's id empty.
  form.id = station_rows::newestId(app_, "product", "milkname").value_or("");
  return Outcome::Done;
}

ProductAdmin::Outcome ProductAdmin::modify(const ProductForm& form,
                                           const std::optional<ProductRow>& selected) {
  if (!checkRoleAndUnit(form)) return Outcome::Refused;
  // idToModify gets whether a row is selected and the typed id. With no id back, the save is
  // refused before any statement is built.
  const auto id = station_rows::idToModify(app_.prompts(), selected.has_value(), form.id, "编号");
  if (!id) return Outcome::Refused;
  // The typed id may name another station's product: not ours to change.
  if (!station_rows::checkOwnRow(app_, "product", *id, "本站没有编号为" + *id + "的产品")) {
    return Outcome::Refused;
  }
  // `bz` keeps the selected row's mall goods id and replaces only the code part: a selected
  // "77|old" with code "A12" becomes "77|A12".
  const std::string code = form.code.empty() ? "*" : form.code;
  const std::string statement =
      "UPDATE `product` SET `name` = " + sqlQuote(form.name) + ", `spec` = " + sqlQuote(form.spec) +
      ", `com` = " + sqlQuote(form.unit) + ", `buy` = " + sqlQuote(form.buy) +
      ", `sales` = " + sqlQuote(form.sales) + ", `tockr` = " + sqlQuote(form.tockr) +
      ", `tockc` = " + sqlQuote(form.tockc) + ", `rice1` = " + sqlQuote(form.vip[0]) +
      ", `rice2` = " + sqlQuote(form.vip[1]) + ", `rice3` = " + sqlQuote(form.vip[2]) +
      ", `rice4` = " + sqlQuote(form.vip[3]) + ", `rice5` = " + sqlQuote(form.vip[4]) +
      ", `pym` = " + sqlQuote(PinyinCode(form.name)) +
      ", `bz` = " + sqlQuote(selected->mallGoodsId + "|" + code) + " WHERE " +
      station_rows::ownIdCondition(app_, "product", *id) + "; ";
  if (!app_.relay().execute(station_rows::kDb, statement)) return Outcome::Failed;
  reloadCache();
  return Outcome::Done;
}

ProductAdmin::Outcome ProductAdmin::remove(const std::optional<ProductRow>& selected) {
  // The role first: a refused user is asked nothing.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::ManageProducts)) {
    return Outcome::Refused;
  }
  // With no selection, removeSelected gets a null id. When the delete succeeds but the reload
  // fails, the deleted id is dropped from the cache by hand so the list stops showing it.
  const Outcome removed = station_rows::removeSelected(
      app_, "product", selected ? &selected->id : nullptr, "确定要删除");
  // No row back: the last product is gone.
  if (removed == Outcome::Done && reloadCache() == CacheLoad::Failed)
    station_rows::forgetRow(app_.productCache(), selected->id);
  return removed;
}

// ---- the purchase-price column -------------------------------------------------------

ProductAdmin::PriceColumn ProductAdmin::priceColumn(const Settings& settings) {
  // A hidden column has width 0 and its item offers to show it; otherwise the width is 50 and the
  // item offers to hide it.
  if (settings.get(setting::kHidePurchasePrice)) return {"显示进价", 0};
  return {"隐藏进价", 50};
}

ProductAdmin::PriceColumn ProductAdmin::togglePriceColumn(Settings& settings,
                                                          const std::string& itemText) {
  // Returns the state after the click, so the caller can relabel the item and size the column
  // kPurchasePriceColumn from one value.
  if (itemText == "显示进价") {
    settings.set(setting::kHidePurchasePrice, false);
    return {"隐藏进价", 50};
  }
  settings.set(setting::kHidePurchasePrice, true);
  return {"显示进价", 0};
}
