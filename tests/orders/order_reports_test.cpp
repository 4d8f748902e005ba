// The headings of the order reports and the handout sheets of a day, over
// the real relay, order table, record file and bottle ledger.
#include "orders/order_reports.h"

#include <gtest/gtest.h>

#include "data/record_file.h"
#include "data/relay_client.h"
#include "orders/orders_fixture.h"
#include "orders/stop_days.h"
#include "stock/bottle_ledger.h"

namespace {

using orderstest::day;

class OrderReportsTest : public orderstest::OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // 刘强 and 陈伟 also deliver mall orders.
    app_->staffCache().replace({
        {"11", "刘强", "配送员", "0", "138", "城东", "32", "p", "1", "21"},
        {"12", "陈伟", "配送员", "0", "139", "城南", "32", "p", "1", "22"},
        {"13", "杨洋", "配送员", "0", "137", "城西", "32", "p", "1", ""},
    });
  }
  void mallOrder(const std::string& id, const std::string& goods, const std::string& quantity,
                 const std::string& customer, const std::string& address,
                 const std::string& mallStaff) {
    RecordFile& r = app_->records();
    ASSERT_TRUE(r.openTable("订单"));
    ASSERT_TRUE(r.append({id, "n" + id, "901", goods, quantity, "0", day(2024, 6, 1).text(),
                          day(2024, 6, 30).text(), "1", "4", customer, "1391234000" + id, "",
                          address, mallStaff}));
  }
};

TEST_F(OrderReportsTest, HeadingsNameTheStaffMemberInTheBox) {
  using orderreports::mallHeading;
  using orderreports::ordinaryHeading;
  const LocalDateTime d1{2024, 6, 2}, d2{2024, 6, 9};
  struct Case {
    bool ticked;
    const char* box;
    bool range;
    const char* title;
    const char* dates;
  } cases[] = {
      {true, "12", false, "城南奶站普通订单(陈伟)", "2024年6月2日"},
      {true, " 11 ", true, "城南奶站普通订单(刘强)", "2024年6月2日至2024年6月9日"},
      {false, "12", false, "城南奶站普通订单(全站)", "2024年6月2日"},  // box not ticked
      {true, "", false, "城南奶站普通订单(全站)", "2024年6月2日"},
      {true, "99", false, "城南奶站普通订单(99)", "2024年6月2日"},  // no such staff member
  };
  for (const Case& c : cases) {
    const ReportHeading h = ordinaryHeading(*app_, c.ticked, c.box, d1, c.range, d2);
    EXPECT_EQ(h.title, c.title) << c.box;
    EXPECT_EQ(h.dateLine, c.dates) << c.box;
  }
  EXPECT_EQ(mallHeading(*app_, "22", d1, false, d2).title, "城南奶站商城订单(陈伟)");
  EXPECT_EQ(mallHeading(*app_, "", d1, true, d2).title, "城南奶站商城订单(全站)");
  EXPECT_EQ(mallHeading(*app_, "", d1, true, d2).dateLine, "2024年6月2日至2024年6月9日");
}

TEST_F(OrderReportsTest, HandoutSheetsOnePerStaffMemberWithOrdersAndBalance) {
  const std::string d = day(2024, 6, 2).text();
  seed({{d, "11", "2", "酸牛奶", "瓶", 3},
        {d, "11", "1", "鲜牛奶", "袋", 5},
        {d, "11", "2", "酸牛奶", "瓶", 1},
        {d, "13", "1", "鲜牛奶", "袋", 2},
        {day(2024, 6, 3).text(), "12", "1", "鲜牛奶", "袋", 9}});  // another day
  mallOrder("1", "鲜牛奶", "2", "周晓燕", "建设路18号", "21");
  mallOrder("2", "酸奶", "1", "王芳", "人民路1号", "22");
  ASSERT_TRUE(StopDays(app_->records()).add("13", {2024, 6, 2}, {2024, 6, 2}).ok);
  BottleLedger ledger(*app_);
  ASSERT_TRUE(ledger.load());
  ASSERT_TRUE(ledger.addStaff("11", "刘强"));
  ASSERT_TRUE(app_->relay().update("hrdb", "recovery", "`recovery_p`='12', `recovery_x`='1'",
                                   "`staff_id`='11' and `shop_id`=" + uid_));

  const auto out = orderreports::buildHandoutSheets(*app_, {2024, 6, 2}, "");
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.message, "");
  // 刘强 (ordinary and mall), 陈伟 (mall only); 杨洋 is stopped that day.
  ASSERT_EQ(out.sheets.size(), 2u);
  const Report& a = out.sheets[0];
  EXPECT_EQ(a.title, "城南奶站配送交接单(刘强)");
  EXPECT_EQ(a.dateLine, "2024年6月2日");
  ASSERT_EQ(a.sections.size(), 2u);
  EXPECT_EQ(a.sections[0].caption, "普通订单");
  EXPECT_EQ(a.sections[0].rows, (std::vector<std::vector<std::string>>{
                                    {"2", "酸牛奶", "瓶", "4"}, {"1", "鲜牛奶", "袋", "5"}}));
  EXPECT_EQ(a.sections[0].totals, (std::vector<std::string>{"合计", "", "", "9"}));
  EXPECT_EQ(a.sections[1].caption, "商城订单");
  EXPECT_EQ(a.sections[1].rows[0][0], "周晓燕");
  EXPECT_EQ(a.notes, (std::vector<std::string>{"瓶箱余数：欠12瓶，欠1箱"}));
  EXPECT_EQ(a.signatures, (std::vector<std::string>{"配送员签字", "发货人签字"}));
  const Report& b = out.sheets[1];
  EXPECT_EQ(b.title, "城南奶站配送交接单(陈伟)");
  ASSERT_EQ(b.sections.size(), 1u);
  EXPECT_EQ(b.sections[0].caption, "商城订单");
  EXPECT_TRUE(b.notes.empty());  // no ledger row: no balance line

  // One staff member asked for: that sheet only, even without orders.
  const auto only = orderreports::buildHandoutSheets(*app_, {2024, 6, 2}, "13");
  ASSERT_TRUE(only.ok);
  ASSERT_EQ(only.sheets.size(), 1u);
  EXPECT_EQ(only.sheets[0].notes.front(), "这一天没有要配送的订单");
  EXPECT_FALSE(orderreports::buildHandoutSheets(*app_, {2024, 6, 2}, "1 or 1").ok);

  // A surplus is said as the ledger says it, never as a negative debt.
  ASSERT_TRUE(app_->relay().update("hrdb", "recovery", "`recovery_p`='-5', `recovery_x`='0'",
                                   "`staff_id`='11' and `shop_id`=" + uid_));
  const auto surplus = orderreports::buildHandoutSheets(*app_, {2024, 6, 2}, "11");
  ASSERT_TRUE(surplus.ok) << surplus.message;
  EXPECT_EQ(surplus.sheets.at(0).notes, (std::vector<std::string>{"瓶箱余数：剩余5瓶，欠0箱"}));

  // A quantity no order may hold makes no sheet that would hand out a
  // wrong count.
  seedRaw(d, "12", "1", "鲜牛奶", "袋", "100000");
  const auto wrong = orderreports::buildHandoutSheets(*app_, {2024, 6, 2}, "");
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.message,
            "订单的数量超出范围（0到99999），共1行，无法合计：配送员12，2024年6月2日，鲜牛奶，数量1"
            "00000");
  EXPECT_TRUE(wrong.sheets.empty());

  // A failed read of the orders is no "nothing to deliver".
  auto dead = deadContext();
  const auto failed = orderreports::buildHandoutSheets(*dead, {2024, 6, 2}, "");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.message.rfind("读取订单失败：", 0), 0u);
  EXPECT_TRUE(failed.sheets.empty());
}

}  // namespace
