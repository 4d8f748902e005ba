// The statistics of the mall orders over a real record file 订单: the day
// rules, local and quick statistics giving the same lines, prices by staff
// level and typed level, the stop deduction and the settlement in fen; and
// the price commands of the ordinary-order grid.
#include "orders/mall_statistics.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "data/record_file.h"
#include "orders/money.h"
#include "orders/order_pricing.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

long long day(int m, int d) { return DayStamp::ofDate(2024, m, d).seconds; }

class MallStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<AppContext>(dir_.str(), Deployment{}, clock_, prompts_);
    ASSERT_TRUE(app_->records().openTable("订单"));
    app_->session().role = "超级管理员";
    ProductRow milk;
    milk.id = "11";
    milk.name = "鲜牛奶";
    milk.com = "袋";
    milk.buy = "1.2";
    milk.sales = "2.5";
    milk.rice1 = "2.35";
    milk.mallGoodsId = "901";
    ProductRow yogurt = milk;
    yogurt.id = "12";
    yogurt.name = "酸牛奶";
    yogurt.com = "瓶";
    yogurt.sales = "3";
    yogurt.rice1 = "";
    yogurt.buy = "1.8";
    yogurt.mallGoodsId = "902";
    app_->productCache().replace({milk, yogurt});
    app_->staffCache().replace(
        {StaffRow{"501", "刘强", "配送员", "", "", "", "", "", "2", "10001"},
         StaffRow{"502", "陈伟", "配送员", "", "", "", "", "", "9", "10002"}});
  }

  // One record of 订单: goods, quantity, first and last day, state, staff,
  // stop dates.
  void record(const std::string& goods, int quantity, long long first, long long last,
              const std::string& status = "4", const std::string& staff = "10001",
              const std::string& stop = "") {
    RecordFile& r = app_->records();
    r.selectTable("订单");
    static int n = 0;
    ++n;
    ASSERT_TRUE(r.append({std::to_string(n), "2024" + std::to_string(n), goods,
                          goods == "901" ? "鲜牛奶" : "酸牛奶", std::to_string(quantity), "0.3",
                          std::to_string(first), std::to_string(last), "1", status, "", "", "", "",
                          staff, "2.5"}));
    if (!stop.empty()) {
      ASSERT_TRUE(r.write("停送日期", "订单", stop));
    }
  }

  std::unique_ptr<MallStatistics> stats(int m1, int d1,
                                        std::optional<std::pair<int, int>> end = std::nullopt) {
    auto s = std::make_unique<MallStatistics>(*app_);
    s->startDate = LocalDateTime{2024, m1, d1};
    if (end) {
      s->endTicked = true;
      s->endDate = LocalDateTime{2024, end->first, end->second};
    }
    return s;
  }

  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 9, 1, 9, 0, 0, 0}};
  FakePrompts prompts_;
  std::unique_ptr<AppContext> app_;
};

TEST(ActiveDays, RangesAndOrders) {
  struct Case {
    int a, b, c, d;
    long long days;
  } cases[] = {
      {5, 7, 1, 10, 3},   {9, 15, 1, 10, 2}, {11, 15, 1, 10, 0}, {1, 1, 1, 10, 1},
      {10, 10, 1, 10, 1}, {1, 30, 3, 5, 3},  {7, 5, 1, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MallStatistics::activeDays(day(9, c.a), day(9, c.b), day(9, c.c), day(9, c.d)),
              c.days)
        << c.a << ".." << c.b;
  }
}

TEST(Money, FenAndYuan) {
  EXPECT_EQ(money::readFen("2.5"), 250);
  EXPECT_EQ(money::readFen(" 3 "), 300);
  EXPECT_EQ(money::readFen("0.125"), 13);  // half up
  EXPECT_EQ(money::readFen(".5"), 50);
  for (const char* bad : {"", "abc", "-1", "1,5", "1.2.3"})
    EXPECT_FALSE(money::readFen(bad)) << bad;
  EXPECT_EQ(money::yuanText(1250), "12.5");
  EXPECT_EQ(money::yuanText(300), "3");
  EXPECT_EQ(money::yuanText(1), "0.01");
  EXPECT_EQ(money::yuanText(-5), "-0.05");
}

TEST_F(MallStatisticsTest, DaysStaffAndStateDecideWhatCounts) {
  record("901", 2, day(9, 1), day(9, 10));
  record("901", 1, day(9, 6), day(9, 30));        // starts after the 5th
  record("902", 3, day(9, 1), day(9, 30), "13");  // cancelled
  record("902", 1, day(9, 1), day(9, 30), "4", "10002");
  record("901", 5, day(8, 1), day(8, 31));  // over before

  auto one = stats(9, 5);
  ASSERT_TRUE(one->localStatistics());
  EXPECT_EQ(one->grid().row(1), (std::vector<std::string>{"901", "鲜牛奶", "袋", "2", "2.5"}));
  EXPECT_EQ(one->grid().row(2), (std::vector<std::string>{"902", "酸牛奶", "瓶", "1", "3"}));
  EXPECT_EQ(one->grid().dataRowCount(), 2);

  auto range = stats(9, 5, std::make_pair(9, 7));
  ASSERT_TRUE(range->localStatistics());
  EXPECT_EQ(range->grid().cell(1, 3), "8");  // 2 × 3 + 1 × 2
  auto late = stats(9, 11, std::make_pair(9, 15));
  ASSERT_TRUE(late->localStatistics());
  EXPECT_EQ(late->grid().cell(1, 3), "5");  // only the order from the 6th; no line of its own
  EXPECT_EQ(late->grid().cell(1, 0), "901");

  // By staff: 刘强's level 2 (rice1); 陈伟's level 9 is no level: no price.
  auto liu = stats(9, 5);
  liu->staffFilter = "10001";
  ASSERT_TRUE(liu->localStatistics());
  EXPECT_EQ(liu->grid().row(1), (std::vector<std::string>{"901", "鲜牛奶", "袋", "2", "2.35"}));
  EXPECT_EQ(liu->grid().dataRowCount(), 1);
  auto chen = stats(9, 5);
  chen->staffFilter = "10002";
  ASSERT_TRUE(chen->localStatistics());
  EXPECT_EQ(chen->grid().row(1), (std::vector<std::string>{"902", "酸牛奶", "瓶", "1", ""}));

  // An end day before the start day is said, not counted as nothing.
  auto backwards = stats(9, 7, std::make_pair(9, 5));
  EXPECT_FALSE(backwards->localStatistics());
  EXPECT_EQ(prompts_.messages().back(), "结束日期早于起始日期，请重新选择日期");
}

TEST_F(MallStatisticsTest, QuickGivesWhatLocalGivesOnAFileOfYears) {
  // Two years of orders, not quite in order of their days, with texts of
  // every shape in the day fields.
  std::mt19937 rng(7);
  const long long start = day(1, 1) - 400 * 86400LL;
  for (int i = 0; i < 1500; ++i) {
    const long long first = start + static_cast<long long>(i / 2 + rng() % 20) * 86400;
    const long long last = first + static_cast<long long>(rng() % 90) * 86400;
    record(rng() % 3 ? "901" : "902", 1 + static_cast<int>(rng() % 3), first, last,
           rng() % 10 ? "4" : "13", rng() % 2 ? "10001" : "10002");
  }
  RecordFile& r = app_->records();
  r.selectTable("订单");
  for (const char* odd : {"", "abc", " 1727712000", "01727712000", "9999999999", "172771200"}) {
    ASSERT_TRUE(r.append({"x", "y", "901", "鲜牛奶", "1", "0", "1704067200", odd, "1", "4", "", "",
                          "", "", "10001", "0"}));
  }
  for (auto [m1, d1, end] : std::vector<std::tuple<int, int, bool>>{
           {9, 1, false}, {9, 1, true}, {3, 15, true}, {12, 31, false}}) {
    auto local = stats(m1, d1, end ? std::optional(std::make_pair(m1, 28)) : std::nullopt);
    auto quick = stats(m1, d1, end ? std::optional(std::make_pair(m1, 28)) : std::nullopt);
    ASSERT_TRUE(local->localStatistics());
    ASSERT_TRUE(quick->quickStatistics());
    ASSERT_GT(local->grid().dataRowCount(), 0);
    for (int row = 0; row < local->grid().rowCount(); ++row)
      EXPECT_EQ(quick->grid().row(row), local->grid().row(row))
          << m1 << "-" << d1 << " row " << row;
  }
}

TEST_F(MallStatisticsTest, DayTextsCountAsTheNumbersTheyReadAs) {
  // Each case its own goods item: first and last day as texts, and what it
  // adds on the 5th alone and over the 5th..7th. Texts are cut to the
  // field's ten bytes, so " 1725..." keeps nine digits.
  const std::string d1 = std::to_string(day(9, 1)), d5 = std::to_string(day(9, 5)),
                    d10 = std::to_string(day(9, 10));
  struct Case {
    std::string first, last;
    long long onTheFifth, fifthToSeventh;
  } cases[] = {
      {"abc", d10, 1, 3},  // no first day: running since ever
      {"", "9999999999", 1, 3},
      {" " + d1, d10, 1, 3},                      // nine digits: long ago
      {d1, d5, 1, 1},                             // ends on the start day
      {d1, std::to_string(day(9, 5) - 1), 0, 0},  // a second before it
      {d1, "abc", 0, 0},                          // no last day: never
      {d1, "9abc", 0, 0},                         // above as text, 9 as a number
      {d1, " " + d10, 0, 0},
      {d1, "+" + d10, 0, 0},
      {std::to_string(day(9, 6)), std::to_string(day(9, 30)), 0, 2},
  };
  RecordFile& r = app_->records();
  r.selectTable("订单");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(r.append({"x", "y", std::to_string(800 + i), "奶", "1", "0", cases[i].first,
                          cases[i].last, "1", "4", "", "", "", "", "10001", "0"}));
  }
  // Another staff member's order of the first goods item: never with the
  // staff box, whose blanks do not count.
  ASSERT_TRUE(
      r.append({"x", "y", "800", "奶", "5", "0", d1, d10, "1", "4", "", "", "", "", "10002", "0"}));
  for (bool range : {false, true}) {
    auto local = stats(9, 5, range ? std::optional(std::make_pair(9, 7)) : std::nullopt);
    auto quick = stats(9, 5, range ? std::optional(std::make_pair(9, 7)) : std::nullopt);
    local->staffFilter = quick->staffFilter = " 10001 ";
    ASSERT_TRUE(local->localStatistics());
    ASSERT_TRUE(quick->quickStatistics());
    for (auto* s : {local.get(), quick.get()}) {
      std::map<std::string, long long> got;
      for (const auto& line : s->lines()) got[line.goodsId] = line.quantity;
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        const long long want = range ? cases[i].fifthToSeventh : cases[i].onTheFifth;
        const auto it = got.find(std::to_string(800 + i));
        EXPECT_EQ(it == got.end() ? 0 : it->second, want)
            << "case " << i << (range ? " range" : " one day");
        // A goods item that adds nothing gets no line.
        EXPECT_EQ(it != got.end(), want > 0) << "case " << i;
      }
    }
  }
}

TEST_F(MallStatisticsTest, StampsOfNineDigitsAreNotComparedAsTexts) {
  // Before September 2001 a day stamp has nine digits; as texts
  // "1000000000" < "946656000", as numbers not.
  const long long y2000 = DayStamp::ofDate(2000, 1, 1).seconds;
  const long long y2002 = DayStamp::ofDate(2002, 1, 1).seconds;
  record("901", 2, y2000 - 86400, y2002);
  record("901", 1, y2000 - 86400, y2000 + 86400);
  for (bool quick : {false, true}) {
    MallStatistics s(*app_);
    s.startDate = LocalDateTime{2000, 1, 1};
    ASSERT_TRUE(quick ? s.quickStatistics() : s.localStatistics());
    ASSERT_EQ(s.lines().size(), 1u);
    EXPECT_EQ(s.lines()[0].quantity, 3) << (quick ? "quick" : "local");
  }
}

TEST_F(MallStatisticsTest, StopDeductionCountsOnlyDaysTheStatisticCounted) {
  // Stop 3..5 on an order of 2 a day, 1..10: the range 1..10 loses 6.
  record("901", 2, day(9, 1), day(9, 10), "4", "10001", "2024-9-1*2024-9-3|2024-9-5");
  // A stop reaching past the order's own last day loses only its days.
  record("901", 1, day(9, 1), day(9, 4), "4", "10001", "2024-9-1*2024-9-3|2024-9-8");
  // A cancelled order and another staff member's order are not in the
  // statistic, so nothing of theirs is deducted; a malformed text neither.
  record("901", 5, day(9, 1), day(9, 10), "13", "10001", "2024-9-1*2024-9-3|2024-9-5");
  record("901", 5, day(9, 1), day(9, 10), "4", "10002", "2024-9-1*2024-9-3|2024-9-5");
  record("901", 1, day(9, 1), day(9, 10), "4", "10001", "2024-9-3|2024-9-5");

  auto s = stats(9, 1, std::make_pair(9, 10));
  s->staffFilter = "10001";
  EXPECT_FALSE(s->deductStops());  // nothing counted yet
  ASSERT_TRUE(s->localStatistics());
  EXPECT_EQ(s->grid().cell(1, 3), "34");  // 20 + 4 + 10
  ASSERT_TRUE(s->deductStops());
  EXPECT_EQ(s->grid().cell(1, 3), "26");  // 6 + 2
  EXPECT_FALSE(s->deductStops());
  EXPECT_EQ(s->grid().cell(1, 3), "26");

  // A one-day statistic on the 4th: each stopped order loses that day.
  auto d4 = stats(9, 4);
  d4->staffFilter = "10001";
  ASSERT_TRUE(d4->quickStatistics());
  EXPECT_EQ(d4->grid().cell(1, 3), "4");
  ASSERT_TRUE(d4->deductStops());
  EXPECT_EQ(d4->grid().cell(1, 3), "1");
}

TEST_F(MallStatisticsTest, PricesAndSettlementInFen) {
  record("901", 3, day(9, 1), day(9, 30));
  record("902", 1, day(9, 1), day(9, 30));
  auto s = stats(9, 1, std::make_pair(9, 3));
  // Nothing to settle before a statistic ran: no "1970年1月1日合计：0元".
  EXPECT_FALSE(s->settleCosts());
  EXPECT_EQ(prompts_.messages().back(), "请先统计，再结算费用");
  EXPECT_EQ(s->settlementLine(), "");
  ASSERT_TRUE(s->localStatistics());
  // 9 × 2.5 + 3 × 3 = 31.5, in its own column.
  EXPECT_EQ(s->settleCosts(), 3150);
  EXPECT_EQ(s->grid().cell(0, 5), "金额");
  EXPECT_EQ(s->grid().cell(1, 5), "22.5");
  EXPECT_EQ(prompts_.messages().back(), "31.5元");
  EXPECT_EQ(s->settlementLine(), "2024年9月1日到2024年9月3日合计：31.5元");

  // Prices closed: said, not settled as 0.
  s->closePrices();
  EXPECT_EQ(s->grid().columnCount(), 4);
  EXPECT_EQ(s->settlementLine(), "");  // made from prices no longer shown
  EXPECT_FALSE(s->settleCosts());
  // A typed level: 2 → rice1; 酸牛奶 has none, which is named.
  prompts_.answerText("2");
  s->showUnitPrices();
  EXPECT_EQ(s->grid().cell(1, 4), "2.35");
  EXPECT_EQ(s->grid().cell(2, 4), "");
  EXPECT_FALSE(s->settleCosts());
  EXPECT_EQ(prompts_.messages().back(), "以下商品没有单价，无法结算：酸牛奶");
  // Level 7 is the cost price; typing a level needs the right role.
  prompts_.answerText("7");
  s->showUnitPrices();
  EXPECT_EQ(s->grid().cell(2, 4), "1.8");
  EXPECT_EQ(s->settleCosts(), 9 * 120 + 3 * 180);
  // A clerk is refused before any level is asked for.
  const std::string role = app_->session().role;
  app_->session().role = "会计";
  s->showUnitPrices();
  EXPECT_EQ(prompts_.messages().back(), "权限不够");
  EXPECT_EQ(s->grid().cell(2, 4), "1.8");
  // ... and the settlement made at level 7 still stands.
  EXPECT_FALSE(s->settlementLine().empty());
  EXPECT_EQ(s->grid().columnCount(), 6);
  // Another level: the settlement and its amounts go with the old prices.
  app_->session().role = role;
  prompts_.answerText("1");
  s->showUnitPrices();
  EXPECT_EQ(s->settlementLine(), "");
  EXPECT_EQ(s->grid().columnCount(), 5);
}

TEST_F(MallStatisticsTest, OrdinaryOrderGridPricesCostAndGrossProfit) {
  TextGrid grid(std::vector<std::string>{"产品编号", "产品名称", "单位", "数量"});
  grid.addRow({"11", "鲜牛奶", "袋", "10"});
  grid.addRow({"12", "酸牛奶", "瓶", "3"});
  OrderPricing pricing(*app_, grid);
  EXPECT_TRUE(OrderPricing::insertPricesVisible("会计"));
  EXPECT_FALSE(OrderPricing::insertPricesVisible("配送员"));
  EXPECT_TRUE(OrderPricing::grossProfitVisible("站长"));
  EXPECT_FALSE(OrderPricing::grossProfitVisible("管理员"));

  // No price column: said, as "费用结算" says it, not totalled as 0.
  EXPECT_EQ(pricing.totalCost(), std::nullopt);
  EXPECT_EQ(prompts_.messages().back(), "没有单价，请先在菜单中选择“插入单价”");
  // The staff member's level (station id 501 → VIP 2).
  pricing.insertUnitPrices(true, "501");
  EXPECT_EQ(grid.cell(0, 4), "单价");
  EXPECT_EQ(grid.cell(1, 4), "2.35");
  EXPECT_EQ(grid.cell(2, 4), "");
  EXPECT_FALSE(pricing.totalCost());
  EXPECT_EQ(prompts_.messages().back(), "以下产品没有单价，无法合计：酸牛奶");
  pricing.insertUnitPrices(false, "");  // typed: the queue is empty, so cancelled
  prompts_.answerText("1");
  pricing.insertUnitPrices(false, "");
  EXPECT_EQ(pricing.totalCost(), 10 * 250 + 3 * 300);
  EXPECT_EQ(prompts_.messages().back(), "34");

  // Gross profit: 10 × (2.5 − 1.2) + 3 × (3 − 1.8) = 16.6.
  EXPECT_EQ(pricing.grossProfit(), 1660);
  EXPECT_EQ(grid.cell(0, 5), "毛利润");
  EXPECT_EQ(grid.cell(1, 5), "13");
  EXPECT_EQ(grid.cell(2, 5), "3.6");
  EXPECT_EQ(prompts_.messages().back(), "毛利润合计：16.6元");
  pricing.closePrices();
  EXPECT_EQ(grid.columnCount(), 4);
}

TEST_F(MallStatisticsTest, QuantitiesBeyondAnOrdersRangeAreRefusedAndSumsNeverWrap) {
  // The record file holds 32-bit quantities; one beyond what an order may
  // hold is left out and named, the rest is counted.
  record("901", 2, day(9, 1), day(9, 30));
  record("901", 100000, day(9, 1), day(9, 30));
  record("902", -1, day(9, 1), day(9, 30));
  record("902", 3, day(9, 1), day(9, 30), "13");  // cancelled: not looked at
  auto s = stats(9, 1, std::make_pair(9, 2));
  ASSERT_TRUE(s->localStatistics());
  EXPECT_EQ(s->grid().dataRowCount(), 1);
  EXPECT_EQ(s->grid().cell(1, 3), "4");
  const std::string said = prompts_.messages().back();
  EXPECT_EQ(said.rfind("以下订单的数量超出范围（0到99999），没有统计：", 0), 0u) << said;
  EXPECT_NE(said.find("（鲜牛奶，数量100000）"), std::string::npos) << said;
  EXPECT_NE(said.find("（酸牛奶，数量-1）"), std::string::npos) << said;

  // Money that would not fit is refused, never wrapped: a typed quantity
  // of the ordinary-order grid and a price of twelve whole digits.
  struct Case {
    const char* quantity;
    const char* price;
    std::optional<long long> total;
    const char* said;
  } cases[] = {
      {"99999", "999999.99", 2 * 99999LL * 99999999, "199997998000.02"},
      {"99999", "999999999999.99", std::nullopt, "合计金额超出范围，无法合计"},
      {"100000", "1", std::nullopt, "以下产品的数量超出范围（0到99999）：鲜牛奶、鲜牛奶，无法合计"},
      {"99999999999999999999", "1", std::nullopt,
       "以下产品的数量超出范围（0到99999）：鲜牛奶、鲜牛奶，无法合计"},
      {"-3", "1", std::nullopt, "以下产品的数量超出范围（0到99999）：鲜牛奶、鲜牛奶，无法合计"},
  };
  for (const Case& c : cases) {
    TextGrid grid(std::vector<std::string>{"产品编号", "产品名称", "单位", "数量", "单价"});
    grid.addRow({"11", "鲜牛奶", "袋", c.quantity, c.price});
    grid.addRow({"11", "鲜牛奶", "袋", c.quantity, c.price});
    EXPECT_EQ(OrderPricing(*app_, grid).totalCost(), c.total) << c.quantity << " × " << c.price;
    EXPECT_EQ(prompts_.messages().back(), c.said) << c.quantity << " × " << c.price;
  }
  TextGrid grid(std::vector<std::string>{"产品编号", "产品名称", "单位", "数量"});
  grid.addRow({"11", "鲜牛奶", "袋", "100000"});
  EXPECT_EQ(OrderPricing(*app_, grid).grossProfit(), std::nullopt);
  EXPECT_EQ(prompts_.messages().back(),
            "以下产品的数量超出范围（0到99999）：鲜牛奶，无法计算毛利润");
  EXPECT_EQ(grid.columnCount(), 4);  // nothing written

  // The settlement multiplies the statistic's own sums by the prices.
  ProductRow dear = app_->productCache().snapshot()->at(0);
  dear.sales = "999999999999.99";
  app_->productCache().replace({dear});
  record("901", 99999, day(9, 1), day(9, 30));
  auto big = stats(9, 1, std::make_pair(9, 30));
  ASSERT_TRUE(big->localStatistics());
  EXPECT_EQ(big->settleCosts(), std::nullopt);
  EXPECT_EQ(prompts_.messages().back(), "金额超出范围，无法结算");
  EXPECT_EQ(big->grid().columnCount(), 5);  // no amounts column half filled
  EXPECT_EQ(big->settlementLine(), "");
}

}  // namespace
