/*
 * Counts, per goods item, the units to deliver for a day or a range, from the local 订单 table or
 * from the mall's sold lines, then fills the grid and works on it for prices, stop deductions and
 * settlement. Each statistic starts with beginStatistic, which fixes filter_ and empties lines_
 * and lineOf_. The scan or the online loop passes units through add, and fillGrid turns lines_
 * into rows. deductStops and settleCosts need source_ set by a finished statistic and change only
 * grid cells. forgetSettlement drops the amounts column and settlementLine_ whenever quantities or
 * prices change.
 */
#include "orders/mall_statistics.h"

#include <algorithm>

#include "data/numbers.h"
#include "data/prompts.h"
#include "data/record_file.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "mall/mall_lists.h"
#include "orders/money.h"
#include "orders/order_row.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

constexpr const char* kOrders = "订单";
// A sold line splits into this many fields; s[2] to s[8] are read below.
constexpr std::size_t kSoldItems = 9;

// Fields of 订单 the statistics read.
constexpr int kIdField = 1, kGoodsField = 3, kNameField = 4, kQuantityField = 5, kFirstField = 7,
              kLastField = 8, kStatusField = 10, kStaffField = 15, kStopField = 17;

// The local copy's state of a cancelled order, and the mall's sold-line state
// of one: neither is delivered.
constexpr const char* kCancelledLocal = "13";
constexpr const char* kCancelledOnline = "2";

const std::vector<std::string> kHeaders = {"ID", "品名", "单位", "数量", "单价"};

const std::string& rangeText() {
  // Built once on first use from kMaxQuantity and shared by the scan and the online messages.
  static const std::string text = "（0到" + std::to_string(kMaxQuantity) + "）";
  return text;
}

// The refused records named in a message, the first few of them.
std::string namedRecords(const std::vector<std::string>& records) {
  // Twelve refused records give the first ten joined by 、 followed by 等12条.
  constexpr std::size_t kNamed = 10;
  std::string out;
  for (std::size_t i = 0; i < records.size() && i < kNamed; ++i)
    out += (out.empty() ? "" : "、") + records[i];
  if (records.size() > kNamed) out += "等" + std::to_string(records.size()) + "条";
  return out;
}

}  // namespace

MallStatistics::MallStatistics(AppContext& app) : app_(app), grid_(kHeaders) {
  const LocalDateTime today = app_.clock().now().date();
  // Start and end both begin as today's date, so a first statistic without a range covers today.
  startDate = today;
  endDate = today;
}

long long MallStatistics::activeDays(long long a, long long b, long long c, long long d) {
  const long long lo = std::max(a, c);
  const long long hi = std::min(b, d);
  if (hi < lo) return 0;
  // Overlap of two closed day spans in whole days of 86400 seconds: a = 1st, b = 5th, c = 3rd, d =
  // 10th gives lo = 3rd and hi = 5th, so 2·86400/86400 + 1 = 3 days.
  return (hi - lo) / 86400 + 1;
}

std::string MallStatistics::priceOfLevel(const ProductRow& p, const std::string& level) {
  // Level 1 is sales, 2 to 6 map to rice1..rice5 (so "3" gives rice2), 7 maps to buy.
  if (level == "1") return p.sales;
  if (level == "2") return p.rice1;
  if (level == "3") return p.rice2;
  if (level == "4") return p.rice3;
  if (level == "5") return p.rice4;
  if (level == "6") return p.rice5;
  if (level == "7") return p.buy;
  return {};
}

std::optional<MallStatistics::Filter> MallStatistics::currentFilter() {
  Filter f;
  f.t1 = DayStamp::of(startDate).seconds;
  f.t2 = DayStamp::of(endDate).seconds;
  f.range = endTicked;
  f.staff = text::trim(staffFilter);
  // A 结束日期 is at most ten bytes, so one that reads as a whole number of
  // ten digits (today's day stamps) is exactly those digits, and such texts
  // compare byte for byte as their numbers do. Before 2001 the stamps are
  // shorter and the texts tell nothing.
  if (f.t1 >= 1000000000 && f.t1 <= 9999999999) f.lastAtLeast = std::to_string(f.t1);
  // Without the end tick, an earlier end date is ignored, since only t1 is used then.
  if (f.range && f.t2 < f.t1) {
    app_.prompts().message("结束日期早于起始日期，请重新选择日期");
    return std::nullopt;
  }
  return f;
}

MallStatistics::Units MallStatistics::contribution(const Filter& f, const std::string& status,
                                                   const std::string& staff,
                                                   const std::string& quantity,
                                                   const std::string& first,
                                                   const std::string& last) {
  Units u;
  // These checks mirror countedOnly, so a record that the file already filtered still passes the
  // same test here.
  if (status == kCancelledLocal) return u;
  if (!f.staff.empty() && f.staff != staff) return u;
  const long long c = num::readWhole(first), d = num::readWhole(last);
  long long days = 1;
  // Without a range, an order counts once when t1 lies in [first, last]. With a range, its
  // quantity is multiplied by its days inside [t1, t2]: 4 units over 3 days give 12.
  if (!f.range) {
    if (c > f.t1 || d < f.t1) return u;
  } else {
    days = activeDays(f.t1, f.t2, c, d);
    if (days <= 0) return u;
  }
  u.counts = true;
  const auto q = num::readWholeWithin(quantity, 0, kMaxQuantity);
  const auto units = q ? num::mulWhole(*q, days) : std::nullopt;
  // A quantity that readWholeWithin rejects, or a product that mulWhole cannot hold, marks the
  // record refused, not counted as 0.
  if (!units) {
    u.outOfRange = true;
    return u;
  }
  u.units = *units;
  return u;
}

bool MallStatistics::add(const std::string& goodsId, const std::string& name, long long units) {
  // lineOf_ maps a goods id to its index in lines_, so lines_ keeps first-seen order; an
  // overflowing sum leaves the line as it was.
  auto it = lineOf_.find(goodsId);
  if (it != lineOf_.end()) {
    const auto sum = num::addWhole(lines_[it->second].quantity, units);
    if (!sum) return false;
    lines_[it->second].quantity = *sum;
    return true;
  }
  lineOf_.emplace(goodsId, lines_.size());
  lines_.push_back({goodsId, name, units});
  return true;
}

std::vector<RecordFile::Match> MallStatistics::countedOnly() const {
  using Op = RecordFile::Match::Op;
  // These conditions only narrow what the file hands over; contribution still decides for each
  // record.
  std::vector<RecordFile::Match> where = {{"状态", Op::Differs, kCancelledLocal}};
  if (!filter_.staff.empty()) where.push_back({"员工ID", Op::Equals, filter_.staff});
  // With or without an end day, an order counts only when its last day is
  // on or after the start day.
  if (!filter_.lastAtLeast.empty()) where.push_back({"结束日期", Op::AtLeast, filter_.lastAtLeast});
  return where;
}

bool MallStatistics::scanRecords(bool byIndex) {
  RecordFile& r = app_.records();
  if (!r.openTable(kOrders)) {
    app_.prompts().message("本地订单文件打不开");
    return false;
  }
  std::optional<RecordFile::AtLeast> from;
  // byIndex starts the read at lastAtLeast on the 结束日期 index; countedOnly filters in both cases.
  if (byIndex) from = RecordFile::AtLeast{"结束日期", filter_.lastAtLeast};
  // One pass that reads only the fields the statistic needs, of the records
  // that the file does not already know cannot count; each record handed
  // over is still checked in full.
  std::vector<std::string> refused;
  bool fits = true;
  const bool read = r.forEachRecord(
      {kGoodsField, kNameField, kQuantityField, kFirstField, kLastField, kStatusField, kStaffField,
       kIdField},
      [&](const std::vector<std::string>& v) {
        // v follows the requested field list: v[0] goods id, v[1] name, v[2] quantity, v[3]/v[4]
        // first/last day, v[5] state, v[6] staff, v[7] record id.
        const Units u = contribution(filter_, v[5], v[6], v[2], v[3], v[4]);
        if (u.outOfRange) {
          refused.push_back(v[7] + "（" + v[1] + "，数量" + v[2] + "）");
        } else if (u.counts && fits) {
          // After the first overflow nothing more is added, though the read runs on; the overflow
          // message then takes the place of the refused list.
          fits = add(v[0], v[1], u.units);
        }
      },
      from, countedOnly());
  if (!read) {
    app_.prompts().message("本地订单文件读取失败");
    return false;
  }
  if (!fits) {
    app_.prompts().message("统计的数量超出范围，无法统计");
    return false;
  }
  // Refused records are only reported; the statistic still succeeds with the rest.
  if (!refused.empty()) {
    app_.prompts().message("以下订单的数量超出范围" + rangeText() + "，没有统计：" +
                           namedRecords(refused));
  }
  return true;
}

bool MallStatistics::beginStatistic() {
  const auto f = currentFilter();
  if (!f) return false;
  filter_ = *f;
  // lines_ and lineOf_ are emptied together so every index in lineOf_ points into lines_. source_
  // None keeps deduction and settlement refused until this run ends well.
  lines_.clear();
  lineOf_.clear();
  source_ = Source::None;
  return true;
}

bool MallStatistics::localStatistics() {
  if (!beginStatistic()) return false;
  // Every record is read; the file leaves out those that cannot count.
  if (!scanRecords(false)) return false;
  source_ = Source::Local;
  fillGrid();
  return true;
}

bool MallStatistics::quickStatistics() {
  if (!beginStatistic()) return false;
  // Only an order whose last day is on or after the start day can count;
  // the index on 结束日期 finds exactly those (every record is read when
  // the start day's stamp is not ten digits).
  if (!scanRecords(!filter_.lastAtLeast.empty())) return false;
  source_ = Source::Quick;
  fillGrid();
  return true;
}

bool MallStatistics::onlineStatistics() {
  if (!beginStatistic()) return false;
  // The old grid and settlement go before the request, so a failed online statistic leaves headers
  // only, never earlier figures.
  forgetSettlement();
  grid_.clear();
  grid_.setHeaders(kHeaders);
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a = client.soldGoods(
      std::to_string(filter_.t1),
      filter_.range && filter_.t2 > filter_.t1 ? std::to_string(filter_.t2) : std::string());
  if (!a.ok) {
    app_.prompts().message(a.signInPage
                               ? std::string("在线统计失败：商城登录已失效，请重新登录商城")
                               : "在线统计失败：无法连接商城（" + a.error + "）");
    return false;
  }
  // The answer is converted from UTF-8 to the local encoding before splitting; a failed split is
  // reported as incomplete data.
  const auto sold = mall::splitRecords(text::utf8ToLocal(a.text), kSoldItems);
  if (!sold) {
    app_.prompts().message("在线统计失败：商城返回的数据不完整");
    return false;
  }
  for (const auto& s : *sold) {
    // s[2] is the goods id, s[3] the name, s[4] the quantity, s[5]/s[6] the first/last day, s[7]
    // the sold-line state, s[8] the staff id.
    if (s[7] == kCancelledOnline) continue;
    if (!filter_.staff.empty() && filter_.staff != s[8]) continue;
    long long days = 1;
    if (filter_.range) {
      days = activeDays(filter_.t1, filter_.t2, num::readWhole(s[5]), num::readWhole(s[6]));
      if (days <= 0) continue;
    }
    // A quantity beyond what an order may hold makes the answer wrong as a
    // whole: nothing of it is counted.
    const auto quantity = num::readWholeWithin(s[4], 0, kMaxQuantity);
    const auto units = quantity ? num::mulWhole(*quantity, days) : std::nullopt;
    if (!units) {
      // Partial sums are dropped so lines_ never holds a half-counted answer, and source_ stays
      // None.
      lines_.clear();
      lineOf_.clear();
      app_.prompts().message("在线统计失败：商城返回的数量超出范围" + rangeText() + "：" + s[3] +
                             "，数量" + s[4]);
      return false;
    }
    if (!add(s[2], s[3], *units)) {
      lines_.clear();
      lineOf_.clear();
      app_.prompts().message("在线统计失败：统计的数量超出范围");
      return false;
    }
  }
  source_ = Source::Online;
  fillGrid();
  return true;
}

std::string MallStatistics::staffLevel() const {
  const std::string staff = text::trim(staffFilter);
  const auto all = app_.staffCache().snapshot();
  // Returns the trimmed vip of the first cached staff row whose mall id equals the filter; empty
  // with no filter or no match.
  for (const StaffRow& s : *all)
    if (!staff.empty() && s.shop_staff_id == staff) return text::trim(s.vip);
  return {};
}

void MallStatistics::fillGrid() {
  deducted_ = false;
  settlementLine_.clear();
  grid_.clear();
  grid_.setHeaders(kHeaders);
  const auto products = app_.productCache().snapshot();
  const bool byStaff = !text::trim(staffFilter).empty();
  // Without a staff filter, level 1 prices are shown; a staff level outside 1..6 leaves the price
  // column empty.
  const std::string level = byStaff ? staffLevel() : std::string("1");
  const bool levelOk = level.size() == 1 && level[0] >= '1' && level[0] <= '6';
  for (const Line& line : lines_) {
    std::string unit, price;
    for (const ProductRow& p : *products) {
      // Products are matched by mall goods id, and the first match wins; a goods item with no
      // product gets an empty unit and price.
      if (p.mallGoodsId.empty() || p.mallGoodsId != line.goodsId) continue;
      unit = p.com;
      if (levelOk) price = priceOfLevel(p, level);
      break;
    }
    grid_.addRow({line.goodsId, line.goodsName, unit, std::to_string(line.quantity), price});
  }
  grid_.fitColumnsToTexts();
}

void MallStatistics::forgetSettlement() {
  settlementLine_.clear();
  // Cutting to five columns removes only the amounts column that settleCosts adds as the sixth.
  if (grid_.columnCount() > 5) grid_.setColumnCount(5);
}

void MallStatistics::closePrices() {
  forgetSettlement();
  // Four columns drop the price too, so settleCosts refuses until 显示单价 adds the column back.
  grid_.setColumnCount(4);
}

void MallStatistics::showUnitPrices() {
  // After closePrices, the price column comes back with its header in row 0.
  if (grid_.columnCount() == 4) {
    grid_.setColumnCount(5);
    grid_.setCell(0, 4, "单价");
  }
  std::string level;
  if (!text::trim(staffFilter).empty()) {
    level = staffLevel();
  } else {
    // Without a staff filter, the level is typed behind the role check in askPriceLevel; a refusal
    // or cancel returns here.
    const auto typed = askPriceLevel(app_);
    if (!typed) return;
    level = *typed;
  }
  forgetSettlement();
  const auto products = app_.productCache().snapshot();
  for (const ProductRow& p : *products) {
    if (p.mallGoodsId.empty()) continue;
    // Row 0 is the header; each data row whose goods id equals the product's mall id gets that
    // level's price.
    for (int row = 1; row < grid_.rowCount(); ++row) {
      if (grid_.cell(row, 0) != p.mallGoodsId) continue;
      if (level.size() == 1 && level[0] >= '1' && level[0] <= '7')
        grid_.setCell(row, 4, priceOfLevel(p, level));
    }
  }
  grid_.fitColumnsToTexts();
}

bool MallStatistics::deductStops() {
  Prompts& prompts = app_.prompts();
  if (source_ == Source::None) {
    prompts.message("请先统计，再扣除停送");
    return false;
  }
  // Only fillGrid resets deducted_, so a second deduction from the same figures is refused.
  if (deducted_) {
    prompts.message("停送已经扣除过了，请重新统计后再扣除");
    return false;
  }
  std::map<std::string, int> rowOf;
  // Maps each goods id in column 0 to its grid row, so only goods shown in the grid can be
  // reduced.
  for (int row = 1; row < grid_.rowCount(); ++row) rowOf.emplace(grid_.cell(row, 0), row);
  // Without a range, the window is the single start day.
  const long long w1 = filter_.t1, w2 = filter_.range ? filter_.t2 : filter_.t1;
  std::map<int, long long> off;
  bool fits = true;
  RecordFile& r = app_.records();
  if (!r.openTable(kOrders)) {
    prompts.message("本地订单文件打不开");
    return false;
  }
  // One pass over the records: each stopped order that the statistic
  // counted gives up the stopped days inside its own days and the range.
  std::vector<RecordFile::Match> where = countedOnly();
  where.push_back({"停送日期", RecordFile::Match::Op::Differs, ""});
  const bool read = r.forEachRecord(
      {kStopField, kGoodsField, kQuantityField, kFirstField, kLastField, kStatusField, kStaffField},
      [&](const std::vector<std::string>& v) {
        // v[0] is the stop dates, v[1] the goods id, v[2] the quantity, v[3]/v[4] the first/last
        // day, v[5] the state, v[6] the staff.
        if (v[0].empty()) return;
        const auto row = rowOf.find(v[1]);
        if (row == rowOf.end()) return;
        // Only what the statistic counted: a refused quantity was not.
        const Units counted = contribution(filter_, v[5], v[6], v[2], v[3], v[4]);
        if (!counted.counts || counted.outOfRange) return;
        const auto period = mall::parseStopDates(v[0]);
        if (!period) return;
        // Stopped days are the overlap of the stop period, the order's own days and the window. A
        // stop on the 3rd–10th, an order on the 1st–5th and a window of the 4th–20th give the 4th
        // to the 5th: 2 days times the quantity.
        const long long lo = std::max({period->from.seconds, num::readWhole(v[3]), w1});
        const long long hi = std::min({period->to.seconds, num::readWhole(v[4]), w2});
        const long long days = hi < lo ? 0 : (hi - lo) / 86400 + 1;
        if (days <= 0 || !fits) return;
        const auto units = num::mulWhole(num::readWhole(v[2]), days);
        const auto sum = units ? num::addWhole(off[row->second], *units) : std::nullopt;
        if (sum) off[row->second] = *sum;
        // One overflow stops further sums; the flag is checked before the grid is touched.
        fits = fits && sum;
      },
      std::nullopt, where);
  if (!read) {
    prompts.message("本地订单文件读取失败");
    return false;
  }
  // Everything is worked out before the grid changes.
  std::optional<long long> total = 0;
  std::map<int, long long> left;
  // Each row's new quantity and the running total are checked. A break leaves left shorter than
  // off, which the check below turns into a refusal.
  for (const auto& [row, units] : off) {
    const auto rest = num::addWhole(num::readWhole(grid_.cell(row, 3)), -units);
    total = total ? num::addWhole(*total, units) : std::nullopt;
    if (!rest || !total) break;
    left[row] = *rest;
  }
  if (!fits || !total || left.size() != off.size()) {
    prompts.message("停送的数量超出范围，没有扣除");
    return false;
  }
  forgetSettlement();
  // The grid changes only here, for all rows at once.
  for (const auto& [row, rest] : left) grid_.setCell(row, 3, std::to_string(rest));
  deducted_ = true;
  prompts.message("已扣除停送" + std::to_string(*total) + "份");
  return true;
}

std::optional<long long> MallStatistics::settleCosts() {
  Prompts& prompts = app_.prompts();
  if (source_ == Source::None) {
    prompts.message("请先统计，再结算费用");
    return std::nullopt;
  }
  // Fewer than five columns means 关闭价格 removed the prices.
  if (grid_.columnCount() < 5) {
    prompts.message("没有单价，请先在菜单中选择“显示单价”");
    return std::nullopt;
  }
  std::vector<std::string> missing;
  for (int row = 1; row < grid_.rowCount(); ++row) {
    // Each row without a readable price is named by its goods name in column 1, not counted at 0.
    if (!money::readFen(grid_.cell(row, 4))) missing.push_back(grid_.cell(row, 1));
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : "、") + m;
    prompts.message("以下商品没有单价，无法结算：" + names);
    return std::nullopt;
  }
  // Every amount is worked out before the grid changes.
  std::vector<long long> amounts;
  std::optional<long long> total = 0;
  // The loop stops at the first overflow. Each amount is quantity × price in fen: 12 units at
  // "2.5" give 12 × 250 = 3000, shown as 30.
  for (int row = 1; row < grid_.rowCount() && total; ++row) {
    const auto amount =
        num::mulWhole(num::readWhole(grid_.cell(row, 3)), *money::readFen(grid_.cell(row, 4)));
    total = amount ? num::addWhole(*total, *amount) : std::nullopt;
    if (amount) amounts.push_back(*amount);
  }
  if (!total) {
    prompts.message("金额超出范围，无法结算");
    return std::nullopt;
  }
  // The amounts get a column of their own.
  if (grid_.columnCount() < 6) grid_.setColumnCount(6);
  grid_.setCell(0, 5, "金额");
  for (int row = 1; row < grid_.rowCount(); ++row)
    grid_.setCell(row, 5, money::yuanText(amounts[static_cast<std::size_t>(row - 1)]));
  grid_.fitColumnsToTexts();
  const std::string days = filter_.range ? DateTimeText(DayStamp{filter_.t1}.date()) + "到" +
                                               DateTimeText(DayStamp{filter_.t2}.date())
                                         : DateTimeText(DayStamp{filter_.t1}.date());
  // The line names the day or range and the total; forgetSettlement clears it when the figures
  // change.
  settlementLine_ = days + "合计：" + money::yuanText(*total) + "元";
  prompts.message(money::yuanText(*total) + "元");
  return total;
}

std::optional<std::string> MallStatistics::askPriceLevel(AppContext& app) {
  // The role is checked before the level is asked for: a refused clerk is
  // not made to type a level first.
  if (!mayDo(app.session().role, Duty::TypePriceLevel)) {
    app.prompts().message(kNoRightToTypeLevel);
    return std::nullopt;
  }
  const auto typed = app.prompts().input(
      "输入1表示零售价，输入2表示VIP等级2产品价格对应单价1."
      "以此类推，输入7表示成本价，需要管理员权限",
      "请输入VIP等级", "1");
  if (!typed) return std::nullopt;
  // The default answer is 1; the trimmed text is returned unchecked, and callers test its range.
  return text::trim(*typed);
}
