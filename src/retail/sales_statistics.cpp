#include "retail/sales_statistics.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>

#include "data/day_time.h"
#include "data/retail_database.h"
#include "data/sales_summary.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "retail/receipt.h"

namespace salesstats {

namespace {

// A condition on the sale line "s" with its bound values.
struct Condition {
  std::string sql;
  std::vector<SqlValue> values;
};

std::string monthKey(const LocalDateTime& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month);
}

// The sale lines of the period. Times are stored without leading zeros
// ("2024-3-5 9:8:7"), so their text order is not their time order; days and
// months go through datediff, which reads the time. A year is the lines
// whose time begins with it, as the station has always selected a year.
Condition periodCondition(Mode mode, const LocalDateTime& d, const std::string& time = "s.XSSJ") {
  switch (mode) {
    case Mode::Day:
      return {"datediff('d'," + time + ",?)=0", {dayText(d)}};
    case Mode::Month:
      return {"datediff('m'," + time + ",?)=0", {monthKey(d)}};
    case Mode::Year:
      return {time + " LIKE ?", {std::to_string(d.year) + "%"}};
    case Mode::TenDays:
      return {"datediff('d'," + time + ",?) BETWEEN 0 AND 9", {dayText(d)}};
  }
  return {"0", {}};
}

// The line's receipt is a valid one: some receipt row of that number is
// marked "Y" (a duplicated receipt row adds nothing).
constexpr const char* kCountedReceipt =
    "EXISTS (SELECT 1 FROM 单据表 r WHERE r.单据编号 = s.单据编号 AND r.YXX = 'Y')";

// Quantity in hundredths and price in fen of the line "s", as whole numbers,
// and the line amount in fen from them: the summary's own expressions.
const std::string kLineFigures =
    salessummary::cents("s.数量") + " AS q, " + salessummary::cents("s.单价") + " AS p";
const std::string kLineAmount = salessummary::lineAmount("q", "p");

// The day keys (sales_summary.h dayOf) of the period in the column `key`:
// datediff reads a key as the day of the times behind it, and a key keeps
// its times' first four characters, which is what a year selects.
Condition keyCondition(Mode mode, const LocalDateTime& d, const std::string& key) {
  if (mode == Mode::Year) return {"substr(" + key + ",1,4) = ?", {std::to_string(d.year)}};
  return periodCondition(mode, d, key);
}

// The period's day keys of the sale lines: the summary of the days' takings
// has a row for every day key that ever had a counted line, as the summary
// per day and goods name has.
std::string lineDays(const Condition& period) {
  return "SELECT 日 FROM " + std::string(salessummary::kDayTable) + " WHERE " + period.sql;
}

// The receipt rows' day keys of the period, each found with one step of
// the index on them (a step per day key, never a read of every row).
std::string receiptDays(const Condition& period) {
  const std::string key = salessummary::dayOf("GZSJ");
  return "WITH RECURSIVE k(日) AS (SELECT min(" + key +
         ") FROM 单据表 UNION ALL SELECT (SELECT min(" + key + ") FROM 单据表 WHERE " + key +
         " > k.日) FROM k WHERE k.日 IS NOT NULL) SELECT 日 FROM k WHERE 日 IS NOT NULL AND " +
         period.sql;
}

// The count, 总金额 and 优惠 (fen) of the valid receipts "r" that meet
// `condition`, each number once with the figures of its first valid row.
std::string receiptSums(const std::string& condition) {
  return "SELECT count(*) AS n, coalesce(sum(t),0) AS total, coalesce(sum(d),0) AS discount FROM "
         "(SELECT min(rowid), " +
         salessummary::cents("总金额") + " AS t, " + salessummary::cents("优惠") +
         " AS d FROM 单据表 r WHERE r.YXX = 'Y' AND " + condition + " GROUP BY 单据编号)";
}

// The database's texts are compared without regard to ASCII case.
std::string nameKey(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

long long wholeNumber(const std::string& t) {
  long long n = 0;
  std::from_chars(t.data(), t.data() + t.size(), n);  // left 0 when not a number
  return n;
}

long long wholeNumber(const RecordSet& rs, std::string_view column) {
  return wholeNumber(rs.text(column));
}

bool ran(const RecordSet& rs) { return !rs.columns().empty(); }

std::string ymdText(const LocalDateTime& d) {
  return std::to_string(d.year) + "年" + std::to_string(d.month) + "月" + std::to_string(d.day) +
         "日";
}

std::string fitted(const std::string& text, int width) {
  return text::cutToGbkBytes(text, static_cast<std::size_t>(std::max(width, 0)));
}

int columns(const std::string& text) { return static_cast<int>(text::gbkLength(text)); }

}  // namespace

std::string dayText(const LocalDateTime& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

std::string tenDayCaption(const LocalDateTime& d) {
  return "查询" + ymdText(d.date().addDays(-9)) + "到" + ymdText(d.date()) + "10天内数据";
}

std::string periodText(Mode mode, const LocalDateTime& d) {
  switch (mode) {
    case Mode::Day:
      return dayText(d);
    case Mode::Month:
      return std::to_string(d.year) + "年" + std::to_string(d.month) + "月";
    case Mode::Year:
      return std::to_string(d.year) + "年";
    case Mode::TenDays:
      return tenDayCaption(d);
  }
  return {};
}

std::string caption(Mode mode, const LocalDateTime& d, const std::string& supplier) {
  std::string head;
  switch (mode) {
    case Mode::Day:
      head = dayText(d);
      break;
    case Mode::Month:
      head = std::to_string(d.year) + "年" + std::to_string(d.month) + "月份";
      break;
    case Mode::Year:
      head = std::to_string(d.year) + "年";
      break;
    case Mode::TenDays:
      head = tenDayCaption(d);
      break;
  }
  return head + "商品销量统计，统计供货商：" + supplier;
}

std::string footerText(const Statistics& s) {
  return "本期有效单据 " + std::to_string(s.receipts) + " 张（全部供货商）：总金额 " +
         money::centsText(s.receiptTotal) + " 元，优惠 " + money::centsText(s.discount) +
         " 元，实收净额 " + money::centsText(s.net()) + " 元";
}

std::vector<LocalDateTime> chartDays(Mode mode, const LocalDateTime& d) {
  std::vector<LocalDateTime> days;
  const LocalDateTime day = d.date();
  switch (mode) {
    case Mode::Day:
    case Mode::Month:
      for (int i = 1; i <= LocalDateTime::daysInMonth(d.year, d.month); ++i)
        days.push_back(LocalDateTime{d.year, d.month, i, 0, 0, 0, 0});
      break;
    case Mode::Year:
      for (LocalDateTime t{d.year, 1, 1, 0, 0, 0, 0}; t.year == d.year; t = t.addDays(1))
        days.push_back(t);
      break;
    case Mode::TenDays:
      for (int i = 9; i >= 0; --i) days.push_back(day.addDays(-i));
      break;
  }
  return days;
}

const std::vector<std::string>& listColumns() {
  static const std::vector<std::string> c = {"序号", "商品名称", "供货商", "规格",    "单位",
                                             "单价", "销售数量", "总金额", "实收金额"};
  return c;
}

const std::vector<std::string>& detailColumns() {
  static const std::vector<std::string> c = {"序号", "单据编号", "销售时间", "商品名称", "供货商",
                                             "规格", "单位",     "数量",     "单价",     "金额"};
  return c;
}

void fillList(TextGrid& list, const Statistics& s) {
  list.setHeaders(listColumns());
  list.setRowCount(1);
  for (const GoodsRow& r : s.rows) {
    list.addRow(
        {r.other ? std::string() : std::to_string(r.number), r.name, r.supplier, r.spec, r.unit,
         r.other ? std::string() : money::centsText(r.price), money::centsText(r.quantity),
         r.other ? std::string() : money::centsText(r.listAmount), money::centsText(r.takings)});
  }
  list.addRow({"", "", "", "", "", kTotalRow, money::centsText(s.quantity),
               money::centsText(s.listAmount), money::centsText(s.takings)});
}

void fillDetails(TextGrid& list, const std::vector<SaleDetail>& details) {
  list.setHeaders(detailColumns());
  list.setRowCount(1);
  for (const SaleDetail& d : details) {
    list.addRow({std::to_string(list.rowCount()), d.receipt, d.time, d.name, d.supplier, d.spec,
                 d.unit, money::centsText(d.quantity), money::centsText(d.price),
                 money::centsText(d.amount)});
  }
}

std::string posText(const Statistics& s, const Query& q, const std::string& title1, int width,
                    const LocalDateTime& now) {
  const int w = receipt::normalWidth(width);
  std::vector<std::string> lines;
  auto add = [&](const std::string& text) {
    // Lines the caller composes may be longer than the paper: wrapped, never cut.
    for (const std::string& l : receipt::wrap(text, w)) lines.push_back(l);
  };
  const std::string rule = [&] {
    std::string r;
    for (int i = 0; i < w / 2; ++i) r += "━";
    return r;
  }();
  auto centred = [&](const std::string& t) { add(receipt::centred(t, w)); };
  centred(title1);
  centred("商品销售统计");
  add("统计时间:");
  add(periodText(q.mode, q.date));
  add("供货商:" + q.supplier);
  add(rule);
  // The name column takes what the quantity column leaves: 21 columns on a
  // 32-column printer, as the station's summaries always had.
  const int nameWidth = w - 11;
  add(receipt::field(" 商品名称", nameWidth) + "|" + receipt::field("销售数量", w - nameWidth - 2) +
      "|");
  add(rule);
  for (const GoodsRow& r : s.rows) {
    const std::string figure = money::centsText(r.quantity) + r.unit;
    if (columns(figure) <= w - nameWidth - 1) {
      lines.push_back(receipt::field(r.name, nameWidth) + "|" + figure);
    } else {
      // A unit too long for its column: the name on its line, the figure below.
      lines.push_back(fitted(r.name, w));
      for (const std::string& l : receipt::wrap(" |" + figure, w)) lines.push_back(l);
    }
  }
  add(rule);
  add("总金额：" + money::centsText(s.takings));
  if (q.allSuppliers() && s.discount != 0) {
    add("优惠：" + money::centsText(s.discount));
    add("实收：" + money::centsText(s.takings - s.discount));
  }
  add(rule);
  add("打印时间:" + DateTimeText(now));
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<GoodsRow> topGoods(const Statistics& s, std::size_t n) {
  std::vector<GoodsRow> goods;
  for (const GoodsRow& r : s.rows)
    if (!r.other && r.takings != 0) goods.push_back(r);
  std::stable_sort(goods.begin(), goods.end(), [](const GoodsRow& a, const GoodsRow& b) {
    if (a.takings != b.takings) return a.takings > b.takings;
    return a.name < b.name;
  });
  if (goods.size() > n) goods.resize(n);
  return goods;
}

std::optional<std::vector<std::string>> Reader::suppliers() {
  RecordSet rs = db_.query("select 供货商名称 from 供货商 order by rowid");
  if (!ran(rs)) return std::nullopt;
  std::vector<std::string> out{kAllSuppliers};
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out.push_back(rs.text("供货商名称"));
  return out;
}

Reader::PeriodSums Reader::sumsOf(RecordSet& lines, RecordSet& receipts) {
  // A month's summary rows (a row per day and name) are many more than its
  // names: they are summed by a hash first, then put in order.
  const int name = lines.columnIndex("name"), quantity = lines.columnIndex("quantity"),
            takings = lines.columnIndex("takings");
  std::unordered_map<std::string, Sum> byName;
  for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
    Sum& s = byName[nameKey(lines.take(name))];
    s.quantity += wholeNumber(lines.text(quantity));
    s.takings += wholeNumber(lines.text(takings));
  }
  PeriodSums out;
  out.byName.insert(byName.begin(), byName.end());
  receipts.moveFirst();
  out.receipts = static_cast<int>(wholeNumber(receipts, "n"));
  out.receiptTotal = wholeNumber(receipts, "total");
  out.discount = wholeNumber(receipts, "discount");
  return out;
}

std::optional<Reader::PeriodSums> Reader::yearFromSummary(int year) {
  // The summary is keyed by the first four characters of the time, which
  // is what "LIKE '2024%'" selects for a four-digit year.
  const std::string key = std::to_string(year);
  if (!db_.hasSalesSummary() || key.size() != 4) return std::nullopt;
  RecordSet lines = db_.query("SELECT 商品名称 AS name, 数量 AS quantity, 金额 AS takings FROM " +
                                  std::string(salessummary::kLineTable) + " WHERE 年 = ?",
                              {key});
  RecordSet receipts = db_.query("SELECT 张数 AS n, 总金额 AS total, 优惠 AS discount FROM " +
                                     std::string(salessummary::kReceiptTable) + " WHERE 年 = ?",
                                 {key});
  if (!ran(lines) || !ran(receipts)) return std::nullopt;
  return sumsOf(lines, receipts);
}

std::optional<Reader::PeriodSums> Reader::fromDaySummary(const Query& q) {
  if (!db_.hasSalesSummary() || q.mode == Mode::Year) return std::nullopt;
  const Condition period = keyCondition(q.mode, q.date, "日");
  // The rows are summed here: SQLite would sort them all to group them.
  RecordSet lines = db_.query("SELECT 商品名称 AS name, 数量 AS quantity, 金额 AS takings FROM " +
                                  std::string(salessummary::kDayGoodsTable) + " WHERE 日 IN (" +
                                  lineDays(period) + ")",
                              period.values);
  // The valid receipts posted in the period, found through the index on
  // their day keys.
  RecordSet receipts =
      db_.query(receiptSums(salessummary::dayOf("GZSJ") + " IN (" + receiptDays(period) + ")"),
                period.values);
  if (!ran(lines) || !ran(receipts)) return std::nullopt;
  return sumsOf(lines, receipts);
}

std::optional<Reader::PeriodSums> Reader::fromLines(const Query& q) {
  const Condition period = periodCondition(q.mode, q.date);

  // The period's sale lines, summed per goods name in one pass over the
  // table in its own order: through the name index the rows would be read
  // in name order, one random page read each, and the receipt lookups with
  // them (many times slower on a year of sales).
  RecordSet sums = db_.query("SELECT name, sum(q) AS quantity, sum(" + kLineAmount +
                                 ") AS takings FROM (SELECT s.商品名称 AS name, " + kLineFigures +
                                 " FROM 销售表 s NOT INDEXED WHERE " + period.sql + " AND " +
                                 kCountedReceipt + ") GROUP BY name COLLATE NOCASE",
                             period.values);
  // The valid receipts posted in the period (by their own time, which is the
  // time of their lines).
  const Condition posted = periodCondition(q.mode, q.date, "r.GZSJ");
  RecordSet receipts = db_.query(receiptSums(posted.sql), posted.values);
  if (!ran(sums) || !ran(receipts)) return std::nullopt;
  return sumsOf(sums, receipts);
}

std::optional<Statistics> Reader::compute(const Query& q) {
  // A year is read from the yearly summary, other periods from the one per
  // day, when the file has them; a failed read of a summary falls back to
  // the lines, never to no figures.
  std::optional<PeriodSums> sums;
  sums = q.mode == Mode::Year ? yearFromSummary(q.date.year) : fromDaySummary(q);
  if (!sums) sums = fromLines(q);
  if (!sums) return std::nullopt;
  const std::map<std::string, Sum>& byName = sums->byName;

  std::string goodsSql = "select 名称, 供货商, 规格, 单位, 单价 from 商品资料";
  std::vector<SqlValue> goodsValues;
  if (!q.allSuppliers()) {
    goodsSql += " where 供货商 = ?";
    goodsValues.emplace_back(q.supplier);
  }
  RecordSet goods = db_.query(goodsSql + " order by rowid", goodsValues);
  if (!ran(goods)) return std::nullopt;

  Statistics st;
  std::set<std::string> listed;  // names already in the sums (a name listed twice counts once)
  int number = 0;
  for (goods.moveFirst(); !goods.eof(); goods.moveNext()) {
    GoodsRow r;
    r.number = ++number;
    r.name = goods.text("名称");
    r.supplier = goods.text("供货商");
    r.spec = goods.text("规格");
    r.unit = goods.text("单位");
    r.price = money::readCents(goods.text("单价"));
    const std::string key = nameKey(r.name);
    if (auto it = byName.find(key); it != byName.end()) {
      r.quantity = it->second.quantity;
      r.takings = it->second.takings;
    }
    r.listAmount = money::lineAmount(r.quantity, r.price);
    // Two goods of one name both show that name's sales; "合计" counts the
    // sales once, 总金额 at the price of the first of them.
    if (listed.insert(key).second) {
      st.quantity += r.quantity;
      st.takings += r.takings;
      st.listAmount += r.listAmount;
    }
    if (r.quantity == 0 && q.hideUnsold) continue;
    st.rows.push_back(std::move(r));
  }

  if (q.allSuppliers()) {
    GoodsRow other;
    other.other = true;
    other.name = kOtherRow;
    for (const auto& [key, sum] : byName) {
      if (listed.count(key)) continue;
      other.quantity += sum.quantity;
      other.takings += sum.takings;
    }
    if (other.quantity != 0 || other.takings != 0) {
      st.quantity += other.quantity;
      st.takings += other.takings;
      st.rows.push_back(std::move(other));
    }
  }

  st.receipts = sums->receipts;
  st.receiptTotal = sums->receiptTotal;
  st.discount = sums->discount;
  return st;
}

std::optional<std::vector<DayRevenue>> Reader::revenuePerDay(const Query& q) {
  // The summaries keep the days' takings by the same day keys as below.
  const Mode range = q.mode == Mode::Day ? Mode::Month : q.mode;
  RecordSet rs;
  if (db_.hasSalesSummary() && (range != Mode::Year || std::to_string(q.date.year).size() == 4)) {
    const Condition period = keyCondition(range, q.date, "日");
    if (q.allSuppliers()) {
      rs = db_.query("SELECT 日 AS day, 金额 AS takings FROM " +
                         std::string(salessummary::kDayTable) + " WHERE " + period.sql,
                     period.values);
    } else {
      std::vector<SqlValue> values = period.values;
      values.emplace_back(q.supplier);
      rs = db_.query(
          "SELECT 日 AS day, sum(金额) AS takings FROM " +
              std::string(salessummary::kDayGoodsTable) + " WHERE 日 IN (" + lineDays(period) +
              ") AND 商品名称 IN (SELECT 名称 FROM 商品资料 WHERE 供货商 = ?) GROUP BY 日",
          values);
    }
  }
  if (!ran(rs)) {
    const Condition period = periodCondition(range, q.date);
    std::string sql = "SELECT day, sum(" + kLineAmount + ") AS takings FROM (SELECT " +
                      salessummary::dayOf("s.XSSJ") + " AS day, " + kLineFigures +
                      " FROM 销售表 s WHERE " + period.sql + " AND " + kCountedReceipt;
    std::vector<SqlValue> values = period.values;
    if (!q.allSuppliers()) {
      sql += " AND s.商品名称 IN (SELECT 名称 FROM 商品资料 WHERE 供货商 = ?)";
      values.emplace_back(q.supplier);
    }
    rs = db_.query(sql + ") GROUP BY day", values);
  }
  if (!ran(rs)) return std::nullopt;
  std::vector<DayRevenue> out;
  for (const LocalDateTime& d : chartDays(q.mode, q.date)) out.push_back({d, 0});
  if (out.empty()) return out;
  const long long first = out.front().day.dayNumber();
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    const std::optional<LocalDateTime> day = parseSaleTimeText(rs.text("day"));
    if (!day) continue;
    const long long i = day->dayNumber() - first;
    if (i >= 0 && i < static_cast<long long>(out.size()))
      out[i].takings += wholeNumber(rs, "takings");
  }
  return out;
}

std::optional<std::vector<SaleDetail>> Reader::details(const Query& q, const DetailTarget& target) {
  const Condition period = periodCondition(q.mode, q.date);
  std::string sql = "SELECT s.单据编号, s.XSSJ, s.商品名称, s.规格, s.单位, s.供货商, " +
                    kLineFigures + " FROM 销售表 s WHERE " + period.sql + " AND " + kCountedReceipt;
  std::vector<SqlValue> values = period.values;
  switch (target.kind) {
    case DetailTarget::Kind::Good:
      sql += " AND s.商品名称 = ?";
      values.emplace_back(target.name);
      break;
    case DetailTarget::Kind::Other:
      sql += " AND NOT EXISTS (SELECT 1 FROM 商品资料 g WHERE g.名称 = s.商品名称)";
      break;
    case DetailTarget::Kind::All:
      if (!q.allSuppliers()) {
        sql += " AND s.商品名称 IN (SELECT 名称 FROM 商品资料 WHERE 供货商 = ?)";
        values.emplace_back(q.supplier);
      }
      break;
  }
  RecordSet rs = db_.query(sql + " ORDER BY s.rowid", values);
  if (!ran(rs)) return std::nullopt;
  std::vector<SaleDetail> out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    SaleDetail d;
    d.receipt = rs.text("单据编号");
    d.time = rs.text("XSSJ");
    d.name = rs.text("商品名称");
    d.spec = rs.text("规格");
    d.unit = rs.text("单位");
    d.supplier = rs.text("供货商");
    d.quantity = wholeNumber(rs, "q");
    d.price = wholeNumber(rs, "p");
    d.amount = money::lineAmount(d.quantity, d.price);
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace salesstats
