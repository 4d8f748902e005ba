/*
 * Prices an order grid whose row 0 holds headers and whose later rows hold one product each:
 * insertUnitPrices fills column 4 at a price level, totalCost sums price times quantity from that
 * column, and grossProfit sums (sales − buy) times quantity from the product cache into a "毛利润"
 * column. Both sums use checked multiplication and addition, so they report instead of
 * overflowing. Every row with a missing price or an out-of-range quantity is named before either
 * sum is refused. closePrices trims the grid back to four columns, dropping the price and
 * gross-profit columns together.
 */
#include "orders/order_pricing.h"

#include <algorithm>

#include "data/numbers.h"
#include "data/prompts.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "orders/mall_statistics.h"
#include "orders/money.h"
#include "orders/order_row.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

// Fixed positions: column 2 is never read here, and every loop starts at row 1 to skip the header
// row.
constexpr int kProductColumn = 0, kNameColumn = 1, kQuantityColumn = 3, kPriceColumn = 4;

// Joins with "、"; an empty list gives an empty string.
std::string namesOf(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : "、") + n;
  return out;
}

// The quantity of a row as an order may hold it; nothing beyond that.
std::optional<long long> quantityOf(const TextGrid& grid, int row) {
  return num::readWholeWithin(grid.cell(row, kQuantityColumn), 0, kMaxQuantity);
}

std::string outOfRangeText(const std::vector<std::string>& names) {
  return "以下产品的数量超出范围（0到" + std::to_string(kMaxQuantity) + "）：" + namesOf(names);
}

}  // namespace

bool OrderPricing::insertPricesVisible(const std::string& role) {
  return mayDo(role, Duty::SeeOrderPrices);
}

bool OrderPricing::grossProfitVisible(const std::string& role) {
  return mayDo(role, Duty::SeeGrossProfit);
}

int OrderPricing::columnNamed(const std::string& header) const {
  for (int c = 0; c < grid_.columnCount(); ++c)
    if (grid_.cell(0, c) == header) return c;
  return -1;
}

void OrderPricing::insertUnitPrices(bool staffTicked, const std::string& staffBox) {
  // Only a four-column grid gains the price column. A grid that is already wider keeps its column
  // 4 and header as they are.
  if (grid_.columnCount() == 4) {
    grid_.setColumnCount(5);
    grid_.setCell(0, kPriceColumn, "单价");
  }
  std::string level;
  const std::string staff = text::trim(staffBox);
  // The level comes from the cached staff row when the box is ticked and names someone; otherwise
  // it is asked for. Cancelling returns with the price column already added but empty.
  if (staffTicked && !staff.empty()) {
    const auto all = app_.staffCache().snapshot();
    for (const StaffRow& s : *all)
      if (s.id == staff) level = text::trim(s.vip);  // the last match counts
  } else {
    const auto typed = MallStatistics::askPriceLevel(app_);
    if (!typed) return;
    level = *typed;
  }
  const auto products = app_.productCache().snapshot();
  for (const ProductRow& p : *products) {
    for (int row = 1; row < grid_.rowCount(); ++row) {
      if (grid_.cell(row, kProductColumn) != p.id) continue;
      // Only a single digit 1–7 writes a price. Any other level leaves the cells untouched. If
      // several cached products share an id, the last one's price stays.
      if (level.size() == 1 && level[0] >= '1' && level[0] <= '7')
        grid_.setCell(row, kPriceColumn, MallStatistics::priceOfLevel(p, level));
    }
  }
  grid_.fitColumnsToTexts();
}

// Cuts off everything from column 4 on, including a gross-profit column at 5 or beyond.
void OrderPricing::closePrices() { grid_.setColumnCount(4); }

std::optional<long long> OrderPricing::totalCost() {
  Prompts& prompts = app_.prompts();
  if (grid_.columnCount() < 5) {
    prompts.message("没有单价，请先在菜单中选择“插入单价”");
    return std::nullopt;
  }
  std::vector<std::string> missing, outOfRange;
  // Once an addition overflows, total becomes nullopt and later rows skip the arithmetic. They are
  // still scanned, so the lists of bad rows stay complete.
  std::optional<long long> total = 0;
  for (int row = 1; row < grid_.rowCount(); ++row) {
    const auto price = money::readFen(grid_.cell(row, kPriceColumn));
    const auto quantity = quantityOf(grid_, row);
    if (!price) missing.push_back(grid_.cell(row, kNameColumn));
    if (!quantity) outOfRange.push_back(grid_.cell(row, kNameColumn));
    if (!price || !quantity || !total) continue;
    const auto amount = num::mulWhole(*quantity, *price);
    total = amount ? num::addWhole(*total, *amount) : std::nullopt;
  }
  // Only one message is shown, in this order: missing prices, then out-of-range quantities, then
  // overflow.
  if (!missing.empty()) {
    prompts.message("以下产品没有单价，无法合计：" + namesOf(missing));
    return std::nullopt;
  }
  if (!outOfRange.empty()) {
    prompts.message(outOfRangeText(outOfRange) + "，无法合计");
    return std::nullopt;
  }
  if (!total) {
    prompts.message("合计金额超出范围，无法合计");
    return std::nullopt;
  }
  prompts.message(money::yuanText(*total));
  return total;
}

std::optional<long long> OrderPricing::grossProfit() {
  Prompts& prompts = app_.prompts();
  const auto products = app_.productCache().snapshot();
  std::vector<std::string> missing, outOfRange;
  // Indexed by grid row, so slot 0 (the header) stays unused.
  std::vector<std::string> amounts(static_cast<std::size_t>(grid_.rowCount()));
  std::optional<long long> total = 0;
  for (int row = 1; row < grid_.rowCount(); ++row) {
    const std::string id = grid_.cell(row, kProductColumn);
    const ProductRow* product = nullptr;
    // An id absent from the cache leaves product null, and the row counts as missing a price.
    for (const ProductRow& p : *products)
      if (p.id == id) product = &p;
    const auto sale = product ? money::readFen(product->sales) : std::nullopt;
    const auto buy = product ? money::readFen(product->buy) : std::nullopt;
    const auto quantity = quantityOf(grid_, row);
    if (!sale || !buy) missing.push_back(grid_.cell(row, kNameColumn));
    if (!quantity) outOfRange.push_back(grid_.cell(row, kNameColumn));
    if (!sale || !buy || !quantity) continue;
    // A price has at most twelve whole digits, so the margin fits.
    const auto amount = num::mulWhole(*quantity, *sale - *buy);
    if (amount) amounts[static_cast<std::size_t>(row)] = money::yuanText(*amount);
    total = amount && total ? num::addWhole(*total, *amount) : std::nullopt;
  }
  if (!missing.empty()) {
    prompts.message("以下产品没有零售价或进货价，无法计算毛利润：" + namesOf(missing));
    return std::nullopt;
  }
  if (!outOfRange.empty()) {
    prompts.message(outOfRangeText(outOfRange) + "，无法计算毛利润");
    return std::nullopt;
  }
  if (!total) {
    prompts.message("毛利润超出范围，无法计算");
    return std::nullopt;
  }
  // An existing column headed "毛利润" in row 0 is reused, so a repeat run overwrites rather than
  // appends.
  int column = columnNamed("毛利润");
  if (column < 0) {
    // After the price column, which keeps its place (and its header) so
    // that "插入单价" and "关闭单价" still find it.
    column = std::max(grid_.columnCount(), kPriceColumn + 1);
    grid_.setColumnCount(column + 1);
    if (grid_.cell(0, kPriceColumn).empty()) grid_.setCell(0, kPriceColumn, "单价");
    grid_.setCell(0, column, "毛利润");
  }
  for (int row = 1; row < grid_.rowCount(); ++row)
    grid_.setCell(row, column, amounts[static_cast<std::size_t>(row)]);
  grid_.fitColumnsToTexts();
  prompts.message("毛利润合计：" + money::yuanText(*total) + "元");
  return total;
}
