#include "orders/mall_statistics.h"

#include <algorithm>

#include "data/numbers.h"
#include "data/prompts.h"
#include "data/record_file.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "mall/mall_lists.h"
#include "orders/money.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

constexpr const char* kOrders = "订单";
constexpr std::size_t kSoldItems = 9;

// Fields of 订单 the statistics read.
constexpr int kGoodsField = 3, kNameField = 4, kQuantityField = 5, kFirstField = 7, kLastField = 8,
              kStatusField = 10, kStaffField = 15, kStopField = 17;

// The local copy's state of a cancelled order, and the mall's sold-line state
// of one: neither is delivered.
constexpr const char* kCancelledLocal = "13";
constexpr const char* kCancelledOnline = "2";

const std::vector<std::string> kHeaders = {"ID", "品名", "单位", "数量", "单价"};

}  // namespace

MallStatistics::MallStatistics(AppContext& app) : app_(app), grid_(kHeaders) {
  const LocalDateTime today = app_.clock().now().date();
  startDate = today;
  endDate = today;
}

long long MallStatistics::activeDays(long long a, long long b, long long c, long long d) {
  const long long lo = std::max(a, c);
  const long long hi = std::min(b, d);
  if (hi < lo) return 0;
  return (hi - lo) / 86400 + 1;
}

std::string MallStatistics::priceOfLevel(const ProductRow& p, const std::string& level) {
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
  if (f.range && f.t2 < f.t1) {
    app_.prompts().message("结束日期早于起始日期，请重新选择日期");
    return std::nullopt;
  }
  return f;
}

std::optional<long long> MallStatistics::contribution(const Filter& f, const std::string& status,
                                                      const std::string& staff,
                                                      const std::string& quantity,
                                                      const std::string& first,
                                                      const std::string& last) {
  if (status == kCancelledLocal) return std::nullopt;
  if (!f.staff.empty() && f.staff != staff) return std::nullopt;
  const long long c = num::readWhole(first), d = num::readWhole(last);
  const long long q = num::readWhole(quantity);
  if (!f.range) {
    if (c <= f.t1 && d >= f.t1) return q;
    return std::nullopt;
  }
  const long long days = activeDays(f.t1, f.t2, c, d);
  if (days <= 0) return std::nullopt;
  return q * days;
}

void MallStatistics::add(const std::string& goodsId, const std::string& name, long long units) {
  auto it = lineOf_.find(goodsId);
  if (it != lineOf_.end()) {
    lines_[it->second].quantity += units;
    return;
  }
  lineOf_.emplace(goodsId, lines_.size());
  lines_.push_back({goodsId, name, units});
}

std::vector<RecordFile::Match> MallStatistics::countedOnly() const {
  using Op = RecordFile::Match::Op;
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
  if (byIndex) from = RecordFile::AtLeast{"结束日期", filter_.lastAtLeast};
  // One pass that reads only the fields the statistic needs, of the records
  // that the file does not already know cannot count; each record handed
  // over is still checked in full.
  const bool read = r.forEachRecord(
      {kGoodsField, kNameField, kQuantityField, kFirstField, kLastField, kStatusField, kStaffField},
      [this](const std::vector<std::string>& v) {
        const auto units = contribution(filter_, v[5], v[6], v[2], v[3], v[4]);
        if (units) add(v[0], v[1], *units);
      },
      from, countedOnly());
  if (!read) app_.prompts().message("本地订单文件读取失败");
  return read;
}

bool MallStatistics::beginStatistic() {
  const auto f = currentFilter();
  if (!f) return false;
  filter_ = *f;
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
  const auto sold = mall::splitRecords(text::utf8ToLocal(a.text), kSoldItems);
  if (!sold) {
    app_.prompts().message("在线统计失败：商城返回的数据不完整");
    return false;
  }
  for (const auto& s : *sold) {
    if (s[7] == kCancelledOnline) continue;
    if (!filter_.staff.empty() && filter_.staff != s[8]) continue;
    long long units = num::readWhole(s[4]);
    if (filter_.range) {
      const long long days =
          activeDays(filter_.t1, filter_.t2, num::readWhole(s[5]), num::readWhole(s[6]));
      if (days <= 0) continue;
      units *= days;
    }
    add(s[2], s[3], units);
  }
  source_ = Source::Online;
  fillGrid();
  return true;
}

std::string MallStatistics::staffLevel() const {
  const std::string staff = text::trim(staffFilter);
  const auto all = app_.staffCache().snapshot();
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
  const std::string level = byStaff ? staffLevel() : std::string("1");
  const bool levelOk = level.size() == 1 && level[0] >= '1' && level[0] <= '6';
  for (const Line& line : lines_) {
    std::string unit, price;
    for (const ProductRow& p : *products) {
      if (p.mallGoodsId.empty() || p.mallGoodsId != line.goodsId) continue;
      unit = p.com;
      if (levelOk) price = priceOfLevel(p, level);
      break;
    }
    grid_.addRow({line.goodsId, line.goodsName, unit, std::to_string(line.quantity), price});
  }
  grid_.fitColumnsToTexts();
}

void MallStatistics::closePrices() { grid_.setColumnCount(4); }

void MallStatistics::showUnitPrices() {
  if (grid_.columnCount() == 4) {
    grid_.setColumnCount(5);
    grid_.setCell(0, 4, "单价");
  }
  std::string level;
  if (!text::trim(staffFilter).empty()) {
    level = staffLevel();
  } else {
    const auto typed = askPriceLevel(app_);
    if (!typed) return;
    level = *typed;
  }
  const auto products = app_.productCache().snapshot();
  for (const ProductRow& p : *products) {
    if (p.mallGoodsId.empty()) continue;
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
  if (deducted_) {
    prompts.message("停送已经扣除过了，请重新统计后再扣除");
    return false;
  }
  std::map<std::string, int> rowOf;
  for (int row = 1; row < grid_.rowCount(); ++row) rowOf.emplace(grid_.cell(row, 0), row);
  const long long w1 = filter_.t1, w2 = filter_.range ? filter_.t2 : filter_.t1;
  std::map<int, long long> off;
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
        if (v[0].empty()) return;
        const auto row = rowOf.find(v[1]);
        if (row == rowOf.end()) return;
        if (!contribution(filter_, v[5], v[6], "1", v[3], v[4])) return;
        const auto period = mall::parseStopDates(v[0]);
        if (!period) return;
        const long long lo = std::max({period->from.seconds, num::readWhole(v[3]), w1});
        const long long hi = std::min({period->to.seconds, num::readWhole(v[4]), w2});
        const long long days = hi < lo ? 0 : (hi - lo) / 86400 + 1;
        if (days > 0) off[row->second] += num::readWhole(v[2]) * days;
      },
      std::nullopt, where);
  if (!read) {
    prompts.message("本地订单文件读取失败");
    return false;
  }
  long long total = 0;
  for (const auto& [row, units] : off) {
    grid_.setCell(row, 3, std::to_string(num::readWhole(grid_.cell(row, 3)) - units));
    total += units;
  }
  deducted_ = true;
  prompts.message("已扣除停送" + std::to_string(total) + "份");
  return true;
}

std::optional<long long> MallStatistics::settleCosts() {
  Prompts& prompts = app_.prompts();
  if (grid_.columnCount() < 5) {
    prompts.message("没有单价，请先在菜单中选择“显示单价”");
    return std::nullopt;
  }
  std::vector<std::string> missing;
  for (int row = 1; row < grid_.rowCount(); ++row) {
    if (!money::readFen(grid_.cell(row, 4))) missing.push_back(grid_.cell(row, 1));
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : "、") + m;
    prompts.message("以下商品没有单价，无法结算：" + names);
    return std::nullopt;
  }
  // The amounts get a column of their own.
  if (grid_.columnCount() < 6) grid_.setColumnCount(6);
  grid_.setCell(0, 5, "金额");
  long long total = 0;
  for (int row = 1; row < grid_.rowCount(); ++row) {
    const long long amount =
        num::readWhole(grid_.cell(row, 3)) * *money::readFen(grid_.cell(row, 4));
    grid_.setCell(row, 5, money::yuanText(amount));
    total += amount;
  }
  grid_.fitColumnsToTexts();
  const std::string days = filter_.range ? DateTimeText(DayStamp{filter_.t1}.date()) + "到" +
                                               DateTimeText(DayStamp{filter_.t2}.date())
                                         : DateTimeText(DayStamp{filter_.t1}.date());
  settlementLine_ = days + "合计：" + money::yuanText(total) + "元";
  prompts.message(money::yuanText(total) + "元");
  return total;
}

std::optional<std::string> MallStatistics::askPriceLevel(AppContext& app) {
  // The role is checked before the level is asked for: a refused clerk is
  // not made to type a level first.
  if (!checkDuty(app.prompts(), app.session().role, Duty::TypePriceLevel)) return std::nullopt;
  const auto typed = app.prompts().input(
      "输入1表示零售价，输入2表示VIP等级2产品价格对应单价1."
      "以此类推，输入7表示成本价，需要管理员权限",
      "请输入VIP等级", "1");
  if (!typed) return std::nullopt;
  return text::trim(*typed);
}
