// The station's products (the ordinary goods, 普通商品): the cloud table
// `product` of the shared database, kept in the product cache. Adding,
// modifying and deleting products, the product list (view 4 of the base-data
// window) and its purchase-price column.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/caches.h"
#include "station/station_rows.h"

class AppContext;
class Settings;
class TextGrid;

// The fields of the product edit window "添加（修改）产品".
struct ProductForm {
  std::string id;                  // "编号："
  std::string name;                // "品名："
  std::string spec;                // "规格："
  std::string unit;                // "单位："
  std::string buy;                 // "进价："
  std::string sales;               // "售价：" (the VIP1 price)
  std::string tockr;               // stock-in, kept in a hidden field
  std::string tockc;               // stock-out, kept in a hidden field
  std::array<std::string, 5> vip;  // "VIP2：".."VIP6：", stored as `rice1`..`rice5`
  std::string code;                // "厂家编号："
};

class ProductAdmin {
 public:
  using Outcome = station_rows::Outcome;

  explicit ProductAdmin(AppContext& app);

  // The units a product may have: the entered unit must occur within this
  // text, so "塑瓶" and even "瓶/塑" pass while "公斤" does not.
  static constexpr const char* kUnits = "瓶/塑瓶/袋/盒/杯/屋/箱/件";
  static bool unitAllowed(std::string_view unit);
  // Products are managed by 超级管理员, 站长 and 管理员: a role is accepted
  // when it occurs within "超级管理员站长".
  static bool mayManage(std::string_view role);
  bool mayManage() const;

  // ---- the product list ----------------------------------------------------
  static std::vector<std::string> columns();
  // Index of the "进货价" column.
  static constexpr int kPurchasePriceColumn = 4;
  // id .. rice5, then mall id + "|" + manufacturer code. An empty cache entry
  // gives an empty row.
  static std::vector<std::string> listRow(const ProductRow& product);
  static std::optional<ProductRow> rowOf(const TextGrid& list, int row);
  static std::optional<ProductRow> selectedRow(const TextGrid& list);
  // Refills the list: the products whose name contains the filter (all for
  // an empty filter).
  void fillList(TextGrid& list, const std::string& filter = "") const;

  // ---- the edit window ------------------------------------------------------
  static ProductForm formFor(const std::optional<ProductRow>& selected);
  // Save in add mode; on success form.id becomes the new product's id
  // (empty, after saying so, when it could not be read).
  Outcome add(ProductForm& form);
  // Save in modify mode: the row whose id is the form's "编号：" text; the
  // mall id part of `bz` stays the selected row's. A relay failure is not
  // reported; an id that is not digits is refused before any statement.
  Outcome modify(const ProductForm& form, const std::optional<ProductRow>& selected);
  // Toolbar "删除": asks "确定要删除" first; "成功删除".
  Outcome remove(const std::optional<ProductRow>& selected);

  CacheLoad reloadCache();

  // What is wrong with the form ("品名不能为空", "品名最多 200 个字",
  // "售价只能是数字，最多两位小数", ...), field by field; nothing when it may
  // be saved. The unit has its own check.
  static std::optional<std::string> formFault(const ProductForm& form);

  // ---- the purchase-price column ("管理员菜单") ----------------------------------
  struct PriceColumn {
    std::string itemText;  // the menu item: "隐藏进价" or "显示进价"
    int width = 50;        // of the "进货价" column: 50 shown, 0 hidden
  };
  // From "set"/"hide" ("真" hides the column).
  static PriceColumn priceColumn(const Settings& settings);
  // The menu item clicked while it read `itemText`: "显示进价" shows the
  // column and writes "假", anything else hides it and writes "真".
  static PriceColumn togglePriceColumn(Settings& settings, const std::string& itemText);

 private:
  bool checkRoleAndUnit(const ProductForm& form);

  AppContext& app_;
};
