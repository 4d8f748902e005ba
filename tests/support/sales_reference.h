// The goods sales statistics computed the slow, obvious way, line by line,
// as the station's statistics window always did it: one sale-line query per
// good (ten per good for ten days), one receipt query per sale line. Money
// is summed exactly with the counter's own rules. The grouped queries of
// retail/sales_statistics.h must give the same numbers; the tests and the
// benchmark compare them on generated sales.
//
// Also the generator of such sales: goods of a few suppliers, receipts with
// their lines over a range of days, with the oddities a real database has
// (voided receipts, a receipt row lost, a receipt number stored twice, sales
// of goods renamed or deleted since, a name written in another case,
// fractional quantities, a return, discounts).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/day_time.h"
#include "data/retail_database.h"
#include "data/text.h"
#include "retail/money.h"
#include "retail/sales_statistics.h"

namespace salesref {

inline bool receiptCounts(RetailDatabase& db, const std::string& number) {
  RecordSet r = db.query("select * from 单据表 where 单据编号=?", {number});
  for (r.moveFirst(); !r.eof(); r.moveNext()) {
    const std::string y = r.text("YXX");
    if (y == "Y" || y == "y") return true;
  }
  return false;
}

// The period's sale-line queries, with an extra condition (e.g. on the name).
inline std::vector<RecordSet> periodLines(RetailDatabase& db, salesstats::Mode mode,
                                          const LocalDateTime& d, const std::string& extra,
                                          const std::vector<SqlValue>& extraValues,
                                          const std::string& table = "销售表",
                                          const std::string& time = "XSSJ") {
  using salesstats::Mode;
  std::vector<RecordSet> out;
  auto run = [&](const std::string& cond, const SqlValue& v) {
    std::vector<SqlValue> values = extraValues;
    values.push_back(v);
    out.push_back(db.query("select * from " + table + " where " + extra + cond, values));
  };
  switch (mode) {
    case Mode::Day:
      run("datediff('d'," + time + ",?)=0", salesstats::dayText(d));
      break;
    case Mode::Month:
      run("datediff('m'," + time + ",?)=0", std::to_string(d.year) + "-" + std::to_string(d.month));
      break;
    case Mode::Year:
      run(time + " LIKE ?", std::to_string(d.year) + "%");
      break;
    case Mode::TenDays:
      for (int i = 9; i >= 0; --i)
        run("datediff('d'," + time + ",?)=0", salesstats::dayText(d.date().addDays(-i)));
      break;
  }
  return out;
}

struct LineSums {
  money::Cents quantity = 0, takings = 0;
};

inline void addCounted(RetailDatabase& db, RecordSet& lines, LineSums& sums,
                       bool (*keep)(RetailDatabase&, const std::string&)) {
  for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
    if (keep && !keep(db, lines.text("商品名称"))) continue;
    const std::string number = lines.text("单据编号");
    if (!receiptCounts(db, number)) continue;
    const money::Cents q = money::readCents(lines.text("数量"));
    sums.quantity += q;
    sums.takings += money::lineAmount(q, money::readCents(lines.text("单价")));
  }
}

inline bool noSuchGood(RetailDatabase& db, const std::string& name) {
  return db.query("select * from 商品资料 where 名称=?", {name}).empty();
}

// The statistics, line by line.
inline salesstats::Statistics compute(RetailDatabase& db, const salesstats::Query& q) {
  salesstats::Statistics st;
  RecordSet goods = q.allSuppliers()
                        ? db.query("select * from 商品资料 ")
                        : db.query("select * from 商品资料 where 供货商=?", {q.supplier});
  int number = 0;
  std::set<std::string> counted;  // a name of two goods is summed once
  for (goods.moveFirst(); !goods.eof(); goods.moveNext()) {
    salesstats::GoodsRow r;
    r.number = ++number;
    r.name = goods.text("名称");
    r.supplier = goods.text("供货商");
    r.spec = goods.text("规格");
    r.unit = goods.text("单位");
    r.price = money::readCents(goods.text("单价"));
    LineSums sums;
    for (RecordSet& lines : periodLines(db, q.mode, q.date, "商品名称=? AND ", {r.name}))
      addCounted(db, lines, sums, nullptr);
    r.quantity = sums.quantity;
    r.takings = sums.takings;
    r.listAmount = money::lineAmount(r.quantity, r.price);
    if (counted.insert(text::toLowerAscii(r.name)).second) {
      st.quantity += r.quantity;
      st.listAmount += r.listAmount;
      st.takings += r.takings;
    }
    if (r.quantity == 0 && q.hideUnsold) continue;
    st.rows.push_back(r);
  }
  if (q.allSuppliers()) {
    LineSums other;
    for (RecordSet& lines : periodLines(db, q.mode, q.date, "", {}))
      addCounted(db, lines, other, &noSuchGood);
    if (other.quantity != 0 || other.takings != 0) {
      salesstats::GoodsRow r;
      r.other = true;
      r.name = salesstats::kOtherRow;
      r.quantity = other.quantity;
      r.takings = other.takings;
      st.quantity += r.quantity;
      st.takings += r.takings;
      st.rows.push_back(r);
    }
  }
  // The valid receipts posted in the period, each number once (its first
  // valid row).
  std::set<std::string> seen;
  for (RecordSet& r : periodLines(db, q.mode, q.date, "", {}, "单据表", "GZSJ")) {
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
      const std::string y = r.text("YXX");
      if ((y != "Y" && y != "y") || !seen.insert(r.text("单据编号")).second) continue;
      ++st.receipts;
      st.receiptTotal += money::readCents(r.text("总金额"));
      st.discount += money::readCents(r.text("优惠"));
    }
  }
  return st;
}

// ---- generated sales ---------------------------------------------------------

// A small fixed generator, so every run and every machine sees the same data.
class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    s_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = s_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t s_;
};

struct SalesShape {
  int goods = 40;
  LocalDateTime first{2023, 12, 20, 0, 0, 0, 0};
  int days = 390;
  int receiptsPerDay = 8;
  int maxLinesPerReceipt = 4;
  std::uint64_t seed = 20240305;
};

inline const std::vector<std::string>& suppliers() {
  static const std::vector<std::string> s = {"甲乳业", "乙食品", "丙饮料"};
  return s;
}

inline std::string goodName(int i) {
  // One name with Latin letters, sold now and then under another case; two
  // goods that share a name with another (one in another case), as a goods
  // table allows.
  if (i == 0) return "Milk A";
  if (i == 7) return "商品6";
  if (i == 11) return "MILK A";
  return "商品" + std::to_string(i);
}

// Fills an open, empty database. Returns the number of sale lines written.
inline long long generate(RetailDatabase& db, const SalesShape& shape) {
  Random rnd(shape.seed);
  db.execute("BEGIN");
  for (const std::string& s : suppliers())
    db.execute("insert into 供货商(供货商名称) values(?)", {s});
  std::vector<money::Cents> prices;
  for (int i = 0; i < shape.goods; ++i) {
    const money::Cents price = 50 + rnd.below(5000);
    prices.push_back(price);
    db.execute("insert into 商品资料(名称,规格,单位,单价,供货商) values(?,?,?,?,?)",
               {goodName(i), std::to_string(100 + i) + "ml", i % 2 ? "瓶" : "盒",
                money::toReal(price), suppliers()[i % suppliers().size()]});
  }
  long long lines = 0;
  long long receiptNo = 100000;
  for (int day = 0; day < shape.days; ++day) {
    const LocalDateTime date = shape.first.addDays(day);
    for (int k = 0; k < shape.receiptsPerDay; ++k) {
      const LocalDateTime t{date.year,     date.month,    date.day, 7 + rnd.below(15),
                            rnd.below(60), rnd.below(60), 0};
      const std::string time = SaleTimeText(t);
      const std::string number = std::to_string(++receiptNo);
      const int n = 1 + rnd.below(shape.maxLinesPerReceipt);
      money::Cents total = 0;
      for (int l = 0; l < n; ++l) {
        const int g = rnd.below(shape.goods + 2);  // the last two: goods gone since
        std::string name;
        money::Cents price;
        if (g >= shape.goods) {
          name = "旧商品" + std::to_string(g - shape.goods);
          price = 333;
        } else {
          name = g == 0 && rnd.below(4) == 0 ? std::string("MILK a") : goodName(g);
          price = prices[g] + (rnd.below(5) == 0 ? 10 : 0);  // some sold before a price change
        }
        const int qk = rnd.below(20);
        const money::Cents quantity = qk == 0   ? 50
                                      : qk == 1 ? 125
                                      : qk == 2 ? -100
                                                : 100 * (1 + rnd.below(5));
        total += money::lineAmount(quantity, price);
        db.execute(
            "insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
            "values(?,?,?,?,?,?,?,?)",
            {name, "", money::toReal(quantity), money::toReal(price), time, number, "瓶",
             suppliers()[rnd.below(3)]});
        ++lines;
      }
      const money::Cents discount = rnd.below(5) == 0 ? 10 * (1 + rnd.below(20)) : 0;
      const int fate = rnd.below(100);
      if (fate < 2) continue;  // the receipt row was lost
      auto receipt = [&](const char* yxx) {
        db.execute(
            "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注,YXX) "
            "values(?,?,?,?,?,?,?,?)",
            {number, money::toReal(total - discount), 0.0, money::toReal(total),
             money::toReal(discount), time, "", yxx});
      };
      if (fate < 7) {
        receipt("N");  // voided
      } else if (fate < 9) {
        receipt("Y");  // stored twice
        receipt("Y");
      } else if (fate < 10) {
        receipt("N");
        receipt("y");
      } else {
        receipt("Y");
      }
    }
  }
  db.execute("COMMIT");
  return lines;
}

}  // namespace salesref
