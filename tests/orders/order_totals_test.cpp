// "订单查询": the condition table, adding up in first-occurrence order, the
// end-of-month rule, stopped staff left out, and the query over the real
// relay.
#include "orders/order_totals.h"

#include <gtest/gtest.h>

#include "data/record_file.h"
#include "orders/order_table.h"
#include "orders/stop_days.h"
#include "orders_fixture.h"

namespace {

using orderstest::day;

const LocalDateTime kStart{2019, 9, 1};
const LocalDateTime kEnd{2019, 9, 30};

TEST(OrderTotals, ConditionTable) {
  struct Case {
    bool staffTicked;
    std::string staff;
    bool endTicked;
    TotalsCondition::Kind kind;
    std::string text;
  } cases[] = {
      {true, "12", true, TotalsCondition::Query,
       "`staff`='12' and `date`>='1567267200' and `date`<='1569772800'"},
      {true, " 12 ", false, TotalsCondition::Query, "`staff`='12' and `date`='1567267200'"},
      {false, "", false, TotalsCondition::Query, "`date`='1567267200'"},
      {false, "12", false, TotalsCondition::Query, "`date`='1567267200'"},  // box not read
      {false, "", true, TotalsCondition::Query, "`date`>='1567267200' and `date`<='1569772800'"},
      {true, "", true, TotalsCondition::NoQuery, ""},
      {true, "", false, TotalsCondition::NoQuery, ""},
      // A typed id becomes part of the command only as digits.
      {true, "1' or '1'='1", false, TotalsCondition::Refused, "员工编号只能是数字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.staff + (c.staffTicked ? " staff" : "") + (c.endTicked ? " end" : ""));
    const TotalsCondition got =
        totalsCondition({c.staffTicked, c.staff, c.endTicked, kStart, kEnd});
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.text, c.text);
  }
  // An end before the start finds nothing: said rather than asked.
  const TotalsCondition backwards = totalsCondition({false, "", true, kEnd, kStart});
  EXPECT_EQ(backwards.kind, TotalsCondition::Refused);
}

TEST(OrderTotals, LinesInFirstOccurrenceOrderSummedAsWholeNumbers) {
  const std::string reply =
      "11*&*1567267200*&*2*&*酸牛奶*&*瓶*&*3<br>"
      "11*&*1567267200*&*1*&*鲜牛奶*&*袋*&*5<br>"
      "12*&*1567353600*&*2*&*酸奶(改名)*&*箱*&*4<br>"  // name and unit of the first row stay
      "12*&*1567353600*&*3*&*早餐奶*&*盒*&*<br>"       // no quantity: adds 0
      "13*&*1567267200*&*1*&*鲜牛奶*&*袋*&*7.9<br>"    // whole part only
      "13*&*1567267200*&*1*&*鲜牛奶*&*袋*&*abc<br>"    // not a number: 0
      "<br><br>"                                       // empty rows are no rows
      "13*&*1567267200*&*9*&*too*&*many*&*1*&*x<br>"   // seven columns: not a row of six
      "13*&*1567267200*&*9*&*short";
  const OrderTotals t = sumOrders(reply);
  ASSERT_EQ(t.lines.size(), 3u);
  EXPECT_EQ(t.lines[0].product, "2");
  EXPECT_EQ(t.lines[0].milkname, "酸牛奶");
  EXPECT_EQ(t.lines[0].company, "瓶");
  EXPECT_EQ(t.lines[0].total, 7);
  EXPECT_EQ(t.lines[1].product, "1");
  EXPECT_EQ(t.lines[1].total, 12);
  EXPECT_EQ(t.lines[2].product, "3");
  EXPECT_EQ(t.lines[2].total, 0);
  EXPECT_EQ(t.rows, 6);
  EXPECT_EQ(t.malformed, 2);

  EXPECT_TRUE(sumOrders("").lines.empty());
  // A reply that is not UTF-8 is read with its bad bytes replaced.
  const OrderTotals bad = sumOrders("11*&*1567267200*&*1*&*\xff\xfe*&*x*&*2");
  ASSERT_EQ(bad.lines.size(), 1u);
  EXPECT_EQ(bad.lines[0].milkname, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(OrderTotals, AQuantityNoOrderMayHoldRefusesTheReply) {
  const std::string good = "11*&*1567267200*&*1*&*鲜牛奶*&*袋*&*99999<br>";
  EXPECT_TRUE(sumOrders(good).ok());
  EXPECT_EQ(sumOrders(good).lines.at(0).total, 99999);
  for (const char* number : {"100000", "-1", "99999999999999999999"}) {
    const OrderTotals t =
        sumOrders(good + "12*&*1567267200*&*2*&*酸牛奶*&*瓶*&*" + number + "<br>" + good);
    EXPECT_FALSE(t.ok()) << number;
    EXPECT_TRUE(t.lines.empty()) << number;  // no total that leaves a row out
    EXPECT_EQ(
        t.refusal(),
        "订单的数量超出范围（0到99999），共1行，无法合计：配送员12，2019年9月1日，酸牛奶，数量" +
            std::string(number));
  }
}

TEST(OrderTotals, StoppedStaffAreLeftOutAndCounted) {
  const std::unordered_set<std::string> stopped{StopDays::key("12", "1567267200"),
                                                StopDays::key("13", "1567353600")};
  const OrderTotals t = sumOrders(
      "11*&*1567267200*&*1*&*鲜牛奶*&*袋*&*5<br>"
      "12*&*1567267200*&*1*&*鲜牛奶*&*袋*&*6<br>"
      "12*&*1567267200*&*2*&*酸牛奶*&*瓶*&*6<br>"
      "12*&*1567353600*&*1*&*鲜牛奶*&*袋*&*1<br>"  // another day: counted
      "13*&*1567353600*&*2*&*酸牛奶*&*瓶*&*9",
      &stopped);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].total, 6);
  EXPECT_EQ(t.stoppedRows, 3);
  EXPECT_EQ(t.stoppedStaffDays, 2);
}

TEST(OrderTotals, EndOfMonthRule) {
  struct Case {
    LocalDateTime start, end;
  } cases[] = {
      {{2019, 9, 15}, {2019, 9, 30}},
      {{2024, 1, 31}, {2024, 1, 31}},  // + 1 month is 29 February; less 29 days
      {{2023, 1, 30}, {2023, 1, 31}},
      {{2024, 2, 1}, {2024, 2, 29}},
      {{2023, 2, 28}, {2023, 2, 28}},
      {{2019, 12, 5}, {2019, 12, 31}},               // across the year
      {{2019, 9, 15, 17, 45, 0, 0}, {2019, 9, 30}},  // the time of day is dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(endOfMonth(c.start), c.end)
        << c.start.year << "-" << c.start.month << "-" << c.start.day;
  }
}

class OrderTotalsQuery : public orderstest::OrdersTest {};

TEST_F(OrderTotalsQuery, SumsTheRowsOfTheRelayLeavingOutStopDays) {
  const std::string d1 = day(2019, 9, 1).text(), d2 = day(2019, 9, 2).text(),
                    d3 = day(2019, 9, 3).text();
  seed({{d1, "11", "2", "酸牛奶", "瓶", 3},
        {d1, "12", "1", "鲜牛奶", "袋", 5},
        {d1, "11", "1", "鲜牛奶", "袋", 2},
        {d2, "11", "1", "鲜牛奶", "袋", 10},
        {d2, "13", "3", "早餐奶", "盒", 4},
        {d3, "11", "1", "鲜牛奶", "袋", 100}});
  ASSERT_TRUE(StopDays(app_->records()).add("13", {2019, 9, 2}, {2019, 9, 2}).ok);

  auto lines = [&](const TotalsFilter& f) {
    const TotalsResult r = queryOrderTotals(*app_, f);
    EXPECT_EQ(r.kind, TotalsResult::Done) << r.message;
    std::vector<std::string> out;
    for (const TotalLine& l : r.totals.lines)
      out.push_back(l.product + "=" + std::to_string(l.total));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(lines({false, "", false, {2019, 9, 1}, {}}), (V{"2=3", "1=7"}));
  EXPECT_EQ(lines({false, "", true, {2019, 9, 1}, {2019, 9, 2}}), (V{"2=3", "1=17"}));
  EXPECT_EQ(lines({true, "11", true, {2019, 9, 1}, {2019, 9, 3}}), (V{"2=3", "1=112"}));
  EXPECT_EQ(lines({true, "12", false, {2019, 9, 2}, {}}), V{});

  const TotalsResult stopped = queryOrderTotals(*app_, {false, "", false, {2019, 9, 2}, {}});
  EXPECT_EQ(stopped.totals.stoppedStaffDays, 1);
  EXPECT_EQ(stopped.totals.stoppedRows, 1);

  // Ticked staff without an id: no request, no lines.
  EXPECT_EQ(queryOrderTotals(*app_, {true, "", false, {2019, 9, 1}, {}}).kind,
            TotalsResult::NoQuery);
}

TEST_F(OrderTotalsQuery, EmptyCachesAndAFailedReadAreSaidNotShownAsNoOrders) {
  // A stored quantity that no order may hold is said, not added.
  seedRaw(day(2019, 9, 1).text(), "11", "1", "鲜牛奶", "袋", "12345678901234567890");
  const TotalsResult wrong = queryOrderTotals(*app_, {false, "", false, {2019, 9, 1}, {}});
  EXPECT_EQ(wrong.kind, TotalsResult::Failed);
  EXPECT_EQ(wrong.message.rfind("订单的数量超出范围（0到99999），共1行", 0), 0u) << wrong.message;

  // (A second context of the same station folder: a record file is open in
  // one context at a time.)
  app_->records().closeTable(StopDays::kTable);
  auto dead = deadContext();
  const TotalsResult failed = queryOrderTotals(*dead, {false, "", false, {2019, 9, 1}, {}});
  EXPECT_EQ(failed.kind, TotalsResult::Failed);
  EXPECT_EQ(failed.message.rfind("读取订单失败：", 0), 0u) << failed.message;

  dead->productCache().replace({});
  EXPECT_EQ(queryOrderTotals(*dead, {}).message, "请在主页设置中添加产品信息！");
  dead->staffCache().replace({});
  EXPECT_EQ(queryOrderTotals(*dead, {}).message, "请在主页设置中添加员工信息！");
}

}  // namespace
