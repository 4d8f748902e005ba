// The price and cost commands of the ordinary-order grid "高级表格_订奶"
// (columns 产品编号, 产品名称, 单位, 数量, and 单价 once prices are shown):
// unit prices by VIP level, the total cost, and the gross profit.
//
// Money is whole fen: a missing or unreadable price is named, never taken
// as 0, and no total is given while one is missing. A quantity is one an
// order may hold (0..kMaxQuantity); a row beyond that is named, and a sum
// that would not fit is refused, never wrapped.
#pragma once

#include <optional>
#include <string>

class AppContext;
class TextGrid;

class OrderPricing {
 public:
  OrderPricing(AppContext& app, TextGrid& grid) : app_(app), grid_(grid) {}

  // Which items of the pop-up menu "普通订单" the role sees.
  static bool insertPricesVisible(const std::string& role);  // "插入单价"
  static bool grossProfitVisible(const std::string& role);   // "计算毛利润"

  // "插入单价": the price of the staff member's VIP level (when the check
  // box "员工编号：" is ticked and the staff box holds a station staff id),
  // else of a typed level ("1".."7", typing needs 超级管理员, 站长 or 管理员).
  void insertUnitPrices(bool staffTicked, const std::string& staffBox);
  // "关闭单价".
  void closePrices();
  // "合计费用": quantity × unit price over the rows, in fen, shown in a
  // message box; nothing when it can't: without the price column it says
  // the prices are not shown, else it names the rows it can't total.
  std::optional<long long> totalCost();
  // "计算毛利润": per row quantity × (sale price − purchase price) of the
  // product, in a column "毛利润" of its own, and the total in a message.
  std::optional<long long> grossProfit();

 private:
  int columnNamed(const std::string& header) const;

  AppContext& app_;
  TextGrid& grid_;
};
