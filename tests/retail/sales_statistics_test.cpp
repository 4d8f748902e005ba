// "商品销售统计": periods, valid receipts, the row "其他", exact money, the
// footer of receipts and the receipt-printer summary; and the grouped
// queries against the line-by-line method on generated sales.
#include "retail/sales_statistics.h"

#include <gtest/gtest.h>

#include "data/day_time.h"
#include "data/retail_database.h"
#include "data/sales_summary.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "retail/held_sales.h"
#include "retail/sale_refund.h"
#include "retail/sale_screen.h"
#include "retail/sales_record.h"
#include "support/fake_prompts.h"
#include "support/sales_reference.h"
#include "support/temp_dir.h"

using salesstats::Mode;
using salesstats::Query;
using salesstats::Statistics;

namespace {

LocalDateTime day(int y, int m, int d, int h = 10) { return LocalDateTime{y, m, d, h, 0, 0, 0}; }

class SalesStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.open()); }

  void good(const std::string& name, double price, const std::string& supplier = "甲乳业") {
    ASSERT_TRUE(db.execute("insert into 商品资料(名称,规格,单位,单价,供货商) values(?,?,?,?,?)",
                           {name, "1L", "瓶", price, supplier}));
  }
  // A sale line with its receipt (yxx empty: no receipt row).
  void sale(const std::string& name, double quantity, double price, const LocalDateTime& t,
            const std::string& yxx = "Y", double discount = 0,
            const std::string& lineSupplier = "") {
    const std::string number = std::to_string(++receipt);
    ASSERT_TRUE(
        db.execute("insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
                   "values(?,?,?,?,?,?,?,?)",
                   {name, "1L", quantity, price, SaleTimeText(t), number, "瓶", lineSupplier}));
    if (yxx.empty()) return;
    ASSERT_TRUE(db.execute(
        "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注,YXX) values(?,?,?,?,?,?,?,?)",
        {number, 0.0, 0.0,
         money::toReal(money::lineAmount(money::fromReal(quantity), money::fromReal(price))),
         discount, SaleTimeText(t), "", yxx}));
  }
  Statistics stats(Mode mode, const LocalDateTime& d, const std::string& supplier = "全部",
                   bool hide = false) {
    auto s = reader.compute(Query{mode, d, supplier, hide});
    EXPECT_TRUE(s.has_value());
    return s.value_or(Statistics{});
  }
  static const salesstats::GoodsRow* row(const Statistics& s, const std::string& name) {
    for (const auto& r : s.rows)
      if (r.name == name) return &r;
    return nullptr;
  }

  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  salesstats::Reader reader{db};
  int receipt = 5000;
};

TEST_F(SalesStatisticsTest, EachPeriodCountsItsDaysOnly) {
  good("鲜牛奶", 1);
  // Quantities that tell the days apart: 2^k for the k-th day.
  const LocalDateTime days[] = {day(2024, 2, 24), day(2024, 2, 25, 0),
                                day(2024, 3, 1),  LocalDateTime{2024, 3, 5, 23, 59, 59, 0},
                                day(2024, 3, 6),  day(2024, 3, 15),
                                day(2023, 12, 31)};
  for (int k = 0; k < 7; ++k) sale("鲜牛奶", 1 << k, 1, days[k]);
  struct Case {
    Mode mode;
    LocalDateTime date;
    money::Cents quantity;  // hundredths
  } cases[] = {
      {Mode::Day, day(2024, 3, 5), 100 * 8},
      {Mode::Day, day(2024, 3, 4), 0},
      {Mode::TenDays, day(2024, 3, 5), 100 * (2 + 4 + 8)},  // 2-25 .. 3-5 over the leap day
      {Mode::TenDays, day(2024, 3, 15), 100 * (16 + 32)},
      {Mode::Month, day(2024, 3, 20), 100 * (4 + 8 + 16 + 32)},
      {Mode::Month, day(2024, 2, 1), 100 * (1 + 2)},
      {Mode::Year, day(2024, 7, 1), 100 * 63},
      {Mode::Year, day(2023, 1, 1), 100 * 64},
  };
  for (const Case& c : cases) {
    const Statistics s = stats(c.mode, c.date);
    SCOPED_TRACE(salesstats::caption(c.mode, c.date, "全部"));
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].quantity, c.quantity);
    EXPECT_EQ(s.quantity, c.quantity);
  }
}

TEST_F(SalesStatisticsTest, OnlyLinesOfValidReceiptsCountAndADuplicatedReceiptCountsOnce) {
  good("酸奶", 2.5);
  sale("酸奶", 1, 2.5, day(2024, 3, 5));        // counted
  sale("酸奶", 10, 2.5, day(2024, 3, 5), "N");  // voided
  sale("酸奶", 100, 2.5, day(2024, 3, 5), "");  // receipt row missing
  sale("酸奶", 2, 2.5, day(2024, 3, 5), "y");   // counted, written in lower case
  // The first receipt's number stored a second time.
  ASSERT_TRUE(
      db.execute("insert into 单据表(单据编号,总金额,优惠,GZSJ,YXX) values('5001',2.5,0,'x','Y')"));
  const Statistics s = stats(Mode::Day, day(2024, 3, 5));
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0].quantity, 300);
  EXPECT_EQ(s.rows[0].takings, 750);
  EXPECT_EQ(s.receipts, 2);
  EXPECT_EQ(s.receiptTotal, 750);
}

TEST_F(SalesStatisticsTest, HiddenGoodsLeaveGapsAndTheSumsUnchanged) {
  good("甲", 1);
  good("乙", 2);
  good("丙", 3);
  sale("甲", 1, 1, day(2024, 3, 5));
  sale("丙", 2, 3, day(2024, 3, 5));
  const Statistics shown = stats(Mode::Day, day(2024, 3, 5));
  const Statistics hidden = stats(Mode::Day, day(2024, 3, 5), "全部", true);
  ASSERT_EQ(shown.rows.size(), 3u);
  EXPECT_EQ(shown.rows[1].quantity, 0);
  ASSERT_EQ(hidden.rows.size(), 2u);
  EXPECT_EQ(hidden.rows[1].number, 3);
  EXPECT_EQ(hidden.quantity, shown.quantity);
  EXPECT_EQ(hidden.takings, shown.takings);
  EXPECT_EQ(hidden.listAmount, shown.listAmount);

  TextGrid list;
  salesstats::fillList(list, hidden);
  EXPECT_EQ(list.row(2),
            (std::vector<std::string>{"3", "丙", "甲乳业", "1L", "瓶", "3", "2", "6", "6"}));
  EXPECT_EQ(list.row(3), (std::vector<std::string>{"", "", "", "", "", "合计", "3", "7", "7"}));
}

TEST_F(SalesStatisticsTest, ASupplierListsItsGoodsWithAllTheirLinesAndNoOtherRow) {
  good("鲜奶", 3, "甲乳业");
  good("面包", 5, "乙食品");
  sale("鲜奶", 1, 3, day(2024, 3, 5), "Y", 0, "乙食品");  // the line names another supplier
  sale("面包", 1, 5, day(2024, 3, 5));
  sale("旧名字", 4, 2, day(2024, 3, 5));  // a good renamed since
  const Statistics mine = stats(Mode::Day, day(2024, 3, 5), "甲乳业");
  ASSERT_EQ(mine.rows.size(), 1u);
  EXPECT_EQ(mine.rows[0].name, "鲜奶");
  EXPECT_EQ(mine.rows[0].quantity, 100);
  EXPECT_EQ(mine.takings, 300);

  const Statistics all = stats(Mode::Day, day(2024, 3, 5));
  ASSERT_EQ(all.rows.size(), 3u);
  const auto* other = row(all, "其他");
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->other);
  EXPECT_EQ(other->quantity, 400);
  EXPECT_EQ(other->takings, 800);
  // With "其他" the total is what the receipts took.
  EXPECT_EQ(all.takings, 1600);
  EXPECT_EQ(all.takings, all.receiptTotal);
}

TEST_F(SalesStatisticsTest, MoneyIsExactAndTheFooterNetsTheDiscounts) {
  good("礼盒", 234567.89);
  good("鲜奶", 0.01);
  sale("礼盒", 1, 234567.89, day(2024, 3, 5), "Y", 0.89);
  sale("鲜奶", 0.5, 0.01, day(2024, 3, 5));  // half a fen rounds up to a fen
  good("年货", 7500.25);
  sale("年货", 2, 7500.25, day(2024, 6, 1));
  Statistics s = stats(Mode::Day, day(2024, 3, 5));
  EXPECT_EQ(s.takings, 23456790);
  EXPECT_EQ(s.discount, 89);
  EXPECT_EQ(s.net(), 23456701);
  TextGrid list;
  salesstats::fillList(list, s);
  EXPECT_EQ(list.cell(1, 8), "234567.89");
  EXPECT_EQ(list.cell(2, 8), "0.01");
  EXPECT_EQ(list.cell(list.dataRowCount(), 8), "234567.9");
  EXPECT_EQ(salesstats::footerText(s),
            "本期有效单据 2 张（全部供货商）：总金额 234567.9 元，优惠 0.89 元，实收净额 "
            "234567.01 元");
  s = stats(Mode::Year, day(2024, 1, 1), "甲乳业");
  EXPECT_EQ(money::centsText(row(s, "年货")->takings), "15000.5");
}

TEST_F(SalesStatisticsTest, APostedSaleCountsAndAVoidedOneDoesNot) {
  ASSERT_TRUE(
      db.execute("insert into 商品资料(名称,规格,单位,单价,备注,供货商) values(?,?,?,?,?,?)",
                 {"鲜牛奶", "250ml", "瓶", 3.5, "1001", "甲乳业"}));
  FakePrompts prompts;
  FakeClock clock(day(2024, 3, 5));
  SaleScreen screen(db, prompts, clock);
  screen.open();
  std::vector<std::string> numbers;
  for (int k = 0; k < 2; ++k) {
    screen.enterPressed("1001");
    screen.enterPressed("1001");
    screen.setDiscountText("1");
    screen.setPaymentText("10");
    auto posted = screen.postSale({});
    ASSERT_TRUE(posted);
    numbers.push_back(posted->number);
  }
  ASSERT_TRUE(db.execute("update 单据表 set YXX='N' where 单据编号=?", {numbers[1]}));
  const Statistics s = stats(Mode::Day, day(2024, 3, 5));
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0].quantity, 200);
  EXPECT_EQ(s.rows[0].takings, 700);
  EXPECT_EQ(s.receipts, 1);
  EXPECT_EQ(s.net(), 600);
}

TEST_F(SalesStatisticsTest, DetailsRevenuePerDayAndTopGoods) {
  good("甲", 1, "甲乳业");
  good("乙", 2, "乙食品");
  sale("甲", 3, 1, day(2024, 3, 1));
  sale("乙", 1, 2, day(2024, 3, 5));
  sale("甲", 1, 1, day(2024, 3, 5), "N");
  sale("旧", 1, 9, day(2024, 3, 5));
  Query q{Mode::Month, day(2024, 3, 5)};
  auto good = reader.details(q, {salesstats::DetailTarget::Kind::Good, "甲"});
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 1u);
  EXPECT_EQ((*good)[0].time, "2024-3-1 10:0:0");
  EXPECT_EQ((*good)[0].amount, 300);
  auto other = reader.details(q, {salesstats::DetailTarget::Kind::Other, ""});
  ASSERT_TRUE(other);
  ASSERT_EQ(other->size(), 1u);
  EXPECT_EQ((*other)[0].name, "旧");
  EXPECT_EQ(reader.details(q, {})->size(), 3u);

  // The chart of a day shows its month; a supplier keeps to its goods.
  auto days = reader.revenuePerDay(Query{Mode::Day, day(2024, 3, 5)});
  ASSERT_TRUE(days);
  ASSERT_EQ(days->size(), 31u);
  EXPECT_EQ((*days)[0].takings, 300);
  EXPECT_EQ((*days)[4].takings, 1100);
  days = reader.revenuePerDay(Query{Mode::TenDays, day(2024, 3, 5), "乙食品"});
  ASSERT_EQ(days->size(), 10u);
  EXPECT_EQ(days->back().takings, 200);
  EXPECT_EQ((*days)[5].takings, 0);

  const auto top = salesstats::topGoods(*reader.compute(q), 1);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, "甲");
}

TEST_F(SalesStatisticsTest, ADatabaseThatCannotBeReadIsNoStatistics) {
  db.close();
  EXPECT_FALSE(reader.compute(Query{}));
  EXPECT_FALSE(reader.revenuePerDay(Query{}));
  EXPECT_FALSE(reader.details(Query{}, {}));
  EXPECT_FALSE(reader.suppliers());
}

TEST(SalesStatisticsTexts, CaptionsAndPeriods) {
  const LocalDateTime d{2024, 3, 5, 0, 0, 0, 0};
  EXPECT_EQ(salesstats::tenDayCaption(d), "查询2024年2月25日到2024年3月5日10天内数据");
  struct Case {
    Mode mode;
    const char* period;
    const char* caption;
  } cases[] = {
      {Mode::Day, "2024-3-5", "2024-3-5商品销量统计，统计供货商：全部"},
      {Mode::Month, "2024年3月", "2024年3月份商品销量统计，统计供货商：全部"},
      {Mode::Year, "2024年", "2024年商品销量统计，统计供货商：全部"},
      {Mode::TenDays, "查询2024年2月25日到2024年3月5日10天内数据",
       "查询2024年2月25日到2024年3月5日10天内数据商品销量统计，统计供货商：全部"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(salesstats::periodText(c.mode, d), c.period);
    EXPECT_EQ(salesstats::caption(c.mode, d, "全部"), c.caption);
  }
  EXPECT_EQ(salesstats::chartDays(Mode::Year, d).size(), 366u);
  EXPECT_EQ(salesstats::chartDays(Mode::Month, LocalDateTime{2023, 2, 9, 0, 0, 0, 0}).size(), 28u);
}

TEST(SalesStatisticsPrint, LinesNeverPassThePaperAndNamesAreCutBetweenCharacters) {
  Statistics s;
  salesstats::GoodsRow a;
  a.name = "特浓鲜牛奶家庭装超大容量一升半装";  // wider than any name column
  a.unit = "瓶";
  a.quantity = 123456;
  salesstats::GoodsRow b;
  b.name = "Yoghurt";
  b.unit = "一个很长很长很长很长的单位";
  b.quantity = 100;
  s.rows = {a, b};
  s.takings = 23456789;
  s.discount = 89;
  const Query q{Mode::Day, LocalDateTime{2024, 3, 5, 0, 0, 0, 0}};
  for (int width : {30, 32, 48}) {
    SCOPED_TRACE(width);
    const std::string out = salesstats::posText(s, q, "光明牛奶配送站欢迎您的光临谢谢惠顾", width,
                                                LocalDateTime{2024, 3, 6, 8, 1, 2, 0});
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(out.substr(at, end - at));
    ASSERT_GT(lines.size(), 10u);
    for (const std::string& l : lines) {
      EXPECT_LE(text::gbkLength(l), static_cast<std::size_t>(width)) << l;
      EXPECT_EQ(text::utf8ToLocal(l), l);  // no character split
    }
    EXPECT_NE(out.find("|1234.56瓶"), std::string::npos);
    EXPECT_NE(out.find("特浓鲜牛奶"), std::string::npos);
    EXPECT_NE(out.find("总金额：234567.89\r\n优惠：0.89\r\n实收：234567\r\n"), std::string::npos);
    EXPECT_NE(out.find("打印时间:2024年3月6日8时1分2秒"), std::string::npos);
  }
  // The 32-column printer keeps the 21-column name column.
  const std::string out = salesstats::posText(s, q, "", 32, LocalDateTime{});
  EXPECT_NE(out.find(" 商品名称            |销售数量 |\r\n"), std::string::npos);
}

// The statistics of a query against the line-by-line method.
void expectSame(const Statistics& got, const Statistics& want) {
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (std::size_t i = 0; i < want.rows.size(); ++i) {
    const auto& g = got.rows[i];
    const auto& w = want.rows[i];
    EXPECT_EQ(g.number, w.number);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.quantity, w.quantity) << w.name;
    EXPECT_EQ(g.listAmount, w.listAmount) << w.name;
    EXPECT_EQ(g.takings, w.takings) << w.name;
  }
  EXPECT_EQ(got.quantity, want.quantity);
  EXPECT_EQ(got.listAmount, want.listAmount);
  EXPECT_EQ(got.takings, want.takings);
  EXPECT_EQ(got.receipts, want.receipts);
  EXPECT_EQ(got.receiptTotal, want.receiptTotal);
  EXPECT_EQ(got.discount, want.discount);
}

// Every supplier's statistics of each year, and of the day, the month and
// the ten days of each date, against the line-by-line method.
void expectSameAsReference(RetailDatabase& db, std::initializer_list<int> years,
                           std::initializer_list<LocalDateTime> dates = {}) {
  salesstats::Reader reader(db);
  const auto suppliers = reader.suppliers();
  ASSERT_TRUE(suppliers);
  std::vector<std::pair<Mode, LocalDateTime>> periods;
  for (int year : years) periods.push_back({Mode::Year, LocalDateTime{year, 6, 1, 0, 0, 0, 0}});
  for (const LocalDateTime& d : dates)
    for (Mode mode : {Mode::Day, Mode::Month, Mode::TenDays}) periods.push_back({mode, d});
  for (const auto& [mode, date] : periods) {
    for (const std::string& supplier : *suppliers) {
      const Query q{mode, date, supplier, false};
      SCOPED_TRACE(salesstats::caption(q.mode, q.date, supplier));
      const std::optional<Statistics> got = reader.compute(q);
      ASSERT_TRUE(got);
      expectSame(*got, salesref::compute(db, q));
    }
  }
}

// The summary's rows that hold something, names case-folded.
std::vector<std::string> summaryRows(RetailDatabase& db) {
  std::vector<std::string> out;
  RecordSet rs = db.query(
      "SELECT 年 || '|' || lower(商品名称) || '|' || 数量 || '|' || 金额 AS r FROM 销售年汇总 "
      "WHERE 数量 <> 0 OR 金额 <> 0 ORDER BY 年, lower(商品名称)");
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out.push_back(rs.text("r"));
  rs = db.query(
      "SELECT 年 || '|' || 张数 || '|' || 总金额 || '|' || 优惠 AS r FROM 单据年汇总 "
      "WHERE 张数 <> 0 OR 总金额 <> 0 OR 优惠 <> 0 ORDER BY 年");
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out.push_back(rs.text("r"));
  rs = db.query("SELECT 日 || '|' || 金额 AS r FROM 销售日汇总 WHERE 金额 <> 0 ORDER BY 日");
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out.push_back(rs.text("r"));
  rs = db.query(
      "SELECT 日 || '|' || lower(商品名称) || '|' || 数量 || '|' || 金额 AS r FROM 销售日商品汇总 "
      "WHERE 数量 <> 0 OR 金额 <> 0 ORDER BY 日, lower(商品名称)");
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out.push_back(rs.text("r"));
  return out;
}

// The takings per day as the charts read them: of each year, and of the
// month and the ten days of each date, for every supplier choice.
std::vector<std::string> charts(RetailDatabase& db, std::initializer_list<int> years,
                                std::initializer_list<LocalDateTime> dates) {
  salesstats::Reader reader(db);
  std::vector<Query> queries;
  for (const std::string& supplier : {std::string("全部"), salesref::suppliers()[1]}) {
    for (int year : years) queries.push_back({Mode::Year, LocalDateTime{year, 6, 1}, supplier});
    for (const LocalDateTime& d : dates)
      for (Mode mode : {Mode::Day, Mode::TenDays}) queries.push_back({mode, d, supplier});
  }
  std::vector<std::string> out;
  for (const Query& q : queries) {
    const auto days = reader.revenuePerDay(q);
    EXPECT_TRUE(days) << salesstats::caption(q.mode, q.date, q.supplier);
    if (!days) continue;
    out.push_back(salesstats::caption(q.mode, q.date, q.supplier));
    for (const auto& d : *days)
      if (d.takings != 0) out.push_back(DateTimeText(d.day) + "|" + std::to_string(d.takings));
  }
  return out;
}

// The file as an older version of the program left it: no summary, no
// index on the lines' receipt numbers.
void makeOlder(RetailDatabase& db) {
  const auto& names = salessummary::objectNames();
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    ASSERT_TRUE(db.execute("DROP TRIGGER IF EXISTS " + *it));
    ASSERT_TRUE(db.execute("DROP INDEX IF EXISTS " + *it));
    ASSERT_TRUE(db.execute("DROP TABLE IF EXISTS " + *it));
  }
  ASSERT_TRUE(db.execute("DROP INDEX 销售表_单据编号"));
}

// The statistics and their charts read summaries that triggers keep: they
// must follow every write the counter, the return and the records window
// make, and any other change of the rows, and equal what is built from the
// lines of an older file.
TEST(SalesStatisticsReference, TheSummariesFollowEveryWriteOfTheRows) {
  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.hasSalesSummary());
  ASSERT_GT(salesref::generate(db, salesref::SalesShape{}), 5000);  // 2023-12-20 .. 2025-1-12

  // The counter: two sales posted, one held and recalled before posting.
  FakePrompts prompts;
  FakeClock clock(LocalDateTime{2024, 6, 1, 9, 0, 0, 0});
  SaleScreen screen(db, prompts, clock);
  screen.open();
  auto post = [&] {
    screen.setPaymentText(screen.payable());
    const auto posted = screen.postSale({});
    EXPECT_TRUE(posted);
    clock.advanceSeconds(60);
    return posted ? posted->number : std::string();
  };
  screen.addSaleLine(salesref::goodName(1), "", "瓶", 250, "甲乳业");
  screen.addSaleLine("milk a", "", "瓶", 199, "乙食品");  // a name in another case
  const std::string first = post();
  HeldSales held((dir / "temp").string());
  screen.addSaleLine(salesref::goodName(2), "", "盒", 1234, "乙食品");
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  ASSERT_TRUE(held.recall(held.list().at(0).path, screen, prompts));
  screen.addSaleLine("未登记的商品", "", "个", 500, "");
  const std::string second = post();
  // A return of part of the second sale.
  {
    SaleRefund refund(db, prompts, clock);
    TextGrid grid;
    ASSERT_TRUE(refund.load(second, "站长", grid));
    grid.setCell(1, SaleRefund::kToReturn, "1");
    prompts.answer(FakePrompts::Button::Yes);
    ASSERT_TRUE(refund.refund(grid, "站长", ReceiptLayout{}));
  }

  // The records window voids a posted receipt and a receipt stored twice.
  SalesRecord record(db, prompts);
  ASSERT_TRUE(record.voidReceipt(first, "站长"));
  auto numberWhere = [&](const std::string& sql) {
    RecordSet rs = db.query(sql);
    EXPECT_FALSE(rs.empty()) << sql;
    return rs.text("n");
  };
  const char* twice =
      "SELECT 单据编号 AS n FROM 单据表 WHERE GZSJ LIKE '2024%' GROUP BY 单据编号 "
      "HAVING count(*) = 2 AND min(YXX) = 'Y' ORDER BY 单据编号 LIMIT 1 OFFSET ";
  ASSERT_TRUE(record.voidReceipt(numberWhere(std::string(twice) + "0"), "站长"));

  // Anything else that writes the rows.
  auto lostNumber = [&](int k) {
    return numberWhere(
        "SELECT DISTINCT 单据编号 AS n FROM 销售表 s WHERE XSSJ LIKE '2024%' AND NOT EXISTS "
        "(SELECT 1 FROM 单据表 r WHERE r.单据编号 = s.单据编号) LIMIT 1 OFFSET " +
        std::to_string(k));
  };
  const std::string lost = lostNumber(0), lost2 = lostNumber(1);
  const std::string voided = numberWhere(
      "SELECT 单据编号 AS n FROM 单据表 WHERE GZSJ LIKE '2024-7%' GROUP BY 单据编号 "
      "HAVING max(YXX) = 'N' LIMIT 1");
  const std::string duplicated = numberWhere(std::string(twice) + "1");
  const std::vector<std::pair<std::string, std::vector<SqlValue>>> writes = {
      // a receipt stored after its lines, a voided one made valid again
      {"insert into 单据表(单据编号,总金额,优惠,GZSJ,YXX) values(?,12.3,0.3,'2024-8-8 8:8:8','Y')",
       {lost}},
      {"update 单据表 set YXX = 'y' where 单据编号 = ?", {voided}},
      // one row of a receipt stored twice deleted: its lines and it still count once
      {"delete from 单据表 where rowid = (select max(rowid) from 单据表 where 单据编号 = ?)",
       {duplicated}},
      // a receipt moved to the number of lines that had none, then to another
      // year; one deleted; a day voided at once
      {"update 单据表 set 单据编号 = ? where 单据编号 = ?", {lost2, second}},
      {"update 单据表 set GZSJ = '2025-1-2 8:0:0' where 单据编号 = ?", {lost2}},
      {"delete from 单据表 where GZSJ LIKE '2024-2-2 %'", {}},
      {"update 单据表 set YXX = 'N' where GZSJ LIKE '2024-3-1 %'", {}},
      // lines moved to another year, to a voided receipt, changed, renamed, deleted
      {"update 销售表 set XSSJ = '2023-12-31 9:0:0' where XSSJ LIKE '2024-4-4 %'", {}},
      {"update 销售表 set 单据编号 = ? where XSSJ LIKE '2024-4-5 %'", {first}},
      {"update 销售表 set 数量 = 数量 * 3, 单价 = 单价 + 0.05 where XSSJ LIKE '2024-4-6 %'", {}},
      {"update 销售表 set 商品名称 = 'MILK A' where XSSJ LIKE '2024-4-7 %'", {}},
      {"delete from 销售表 where XSSJ LIKE '2024-2-1 %'", {}},
      // rows without a number or a time
      {"insert into 单据表(单据编号,总金额,优惠,GZSJ) values(NULL,5,1,'2024-5-5 5:5:5')", {}},
      {"insert into 单据表(单据编号,总金额,优惠,GZSJ) values(NULL,5,1,'2024-5-5 5:5:6')", {}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品3',1,1,NULL,?)", {lost}},
      // times in other forms, a time that does not exist, a date alone, a
      // leading blank: each counts on the day the statistics read it as, or
      // nowhere, whichever way the day is summed
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品4',1,1,'2024/4/9 "
       "9:0:0',?)",
       {lost}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品4',2,1,'2024-04-09 "
       "09:00:00',?)",
       {lost}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品4',4,1,'2024-4-9 "
       "24:0:0',?)",
       {lost}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品4',8,1,'2024-4-9',?)",
       {lost}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品4',16,1,' 2024-4-9 "
       "9:0:0',?)",
       {lost}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) "
       "values('商品4',32,1,'2024年4月9日9时',?)",
       {lost}},
      {"insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values('商品4',64,1,'2024-4-9 9:8',?)",
       {lost}},
      {"insert into 单据表(单据编号,总金额,优惠,GZSJ,YXX) values('odd1',1,0,'2024/4/9 10:0:0','Y')",
       {}},
      {"insert into 单据表(单据编号,总金额,优惠,GZSJ,YXX) values('odd2',2,0,'2024-4-9 "
       "10:60:0','Y')",
       {}},
      // one receipt number stored on two days of a month counts once there
      {"insert into 单据表(单据编号,总金额,优惠,GZSJ,YXX) values('odd1',4,0,'2024-4-10 "
       "10:0:0','Y')",
       {}},
  };
  for (const auto& [sql, values] : writes) ASSERT_TRUE(db.execute(sql, values)) << sql;
  const auto changedDays = {LocalDateTime{2023, 12, 31}, LocalDateTime{2024, 2, 1},
                            LocalDateTime{2024, 2, 2},   LocalDateTime{2024, 3, 1},
                            LocalDateTime{2024, 4, 5},   LocalDateTime{2024, 4, 9},
                            LocalDateTime{2024, 5, 5},   LocalDateTime{2024, 6, 1},
                            LocalDateTime{2024, 8, 8},   LocalDateTime{2025, 1, 2}};
  expectSameAsReference(db, {2023, 2024, 2025}, changedDays);

  // Built from the lines of an older file, the summary is what the triggers kept.
  const std::vector<std::string> kept = summaryRows(db);
  // The charts from the summary equal the ones from the lines.
  const std::vector<std::string> drawn = charts(db, {2023, 2024, 2025}, changedDays);
  ASSERT_GT(drawn.size(), 600u);
  makeOlder(db);
  EXPECT_EQ(charts(db, {2023, 2024, 2025}, changedDays), drawn);
  db.close();
  // The rebuild tells its parts (a range of lines each, then the receipts)
  // and cannot be stopped: it is one transaction.
  std::vector<std::string> told;
  db.setProgress(StepProgress{[&](long total, const std::string& what, bool stoppable) {
                                told.push_back(what + " " + std::to_string(total) +
                                               (stoppable ? " stoppable" : ""));
                              },
                              [&](long done) {
                                told.push_back(std::to_string(done));
                                return false;  // asked to stop: it goes on
                              },
                              [&] { told.push_back("end"); }});
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.hasSalesSummary());
  EXPECT_EQ(summaryRows(db), kept);
  const long lines = std::stol(db.query("select max(rowid) as n from 销售表").text("n"));
  const long parts = (lines + salessummary::kLinesPerPart - 1) / salessummary::kLinesPerPart + 1;
  ASSERT_GT(parts, 3);
  ASSERT_EQ(told.size(), static_cast<std::size_t>(parts) + 2);
  EXPECT_EQ(told.front(), std::string(salessummary::kBuilding) + " " + std::to_string(parts));
  EXPECT_EQ(told[told.size() - 2], std::to_string(parts));
  EXPECT_EQ(told.back(), "end");
  db.setProgress({});
  expectSameAsReference(db, {2024}, {LocalDateTime{2024, 4, 9}});

  // An older copy restored over the live file gets its own summary.
  TempDir older;
  {
    RetailDatabase copy{RetailDatabase::pathIn(older.str())};
    ASSERT_TRUE(copy.open());
    makeOlder(copy);
    salesref::SalesShape shape;
    shape.days = 40;
    shape.first = LocalDateTime{2024, 2, 10, 0, 0, 0, 0};
    shape.seed = 7;
    salesref::generate(copy, shape);
  }
  ASSERT_TRUE(db.restoreFrom(RetailDatabase::pathIn(older.str())));
  ASSERT_TRUE(db.hasSalesSummary());
  expectSameAsReference(db, {2024}, {LocalDateTime{2024, 2, 20}});
}

// The grouped queries against the line-by-line method on generated sales:
// every period, every supplier, with and without hidden goods.
TEST(SalesStatisticsReference, GroupedQueriesEqualTheLineByLineMethod) {
  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  ASSERT_TRUE(db.open());
  ASSERT_GT(salesref::generate(db, salesref::SalesShape{}), 5000);
  salesstats::Reader reader(db);
  const auto suppliers = reader.suppliers();
  ASSERT_TRUE(suppliers);
  ASSERT_EQ(suppliers->size(), 4u);
  const LocalDateTime dates[] = {{2024, 3, 5, 0, 0, 0, 0},
                                 {2024, 2, 29, 0, 0, 0, 0},
                                 {2024, 1, 3, 0, 0, 0, 0},
                                 {2024, 12, 31, 0, 0, 0, 0}};
  bool sawOther = false, sawHidden = false, sawDiscount = false;
  for (Mode mode : {Mode::Day, Mode::Month, Mode::Year, Mode::TenDays}) {
    for (const LocalDateTime& d : dates) {
      if (mode == Mode::Year && d.month != 3) continue;
      for (const std::string& supplier : *suppliers) {
        for (bool hide : {false, true}) {
          const Query q{mode, d, supplier, hide};
          SCOPED_TRACE(salesstats::caption(mode, d, supplier) + (hide ? " hide" : ""));
          const Statistics want = salesref::compute(db, q);
          const std::optional<Statistics> got = reader.compute(q);
          ASSERT_TRUE(got);
          expectSame(*got, want);
          for (const auto& w : want.rows) sawOther = sawOther || w.other;
          if (q.allSuppliers()) {
            EXPECT_EQ(got->takings, got->receiptTotal);
          }
          sawHidden = sawHidden || (hide && got->rows.size() < 40);
          sawDiscount = sawDiscount || got->discount > 0;
        }
      }
    }
  }
  EXPECT_TRUE(sawOther);
  EXPECT_TRUE(sawHidden);
  EXPECT_TRUE(sawDiscount);
}

}  // namespace
