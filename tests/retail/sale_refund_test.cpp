// Returns of a posted sale on a real retail database: the rows stored, the
// discount paid back in parts that add up, the checks, the print, and the
// sales statistics and the sales record counting the return exactly.
#include "retail/sale_refund.h"

#include <gtest/gtest.h>

#include "data/day_time.h"
#include "data/retail_database.h"
#include "data/text_grid.h"
#include "retail/receipt.h"
#include "retail/retail_text.h"
#include "retail/sale_screen.h"
#include "retail/sales_record.h"
#include "retail/sales_statistics.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

using salesstats::Mode;
using salesstats::Statistics;

class SaleRefundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open()) << db.lastError();
    for (const auto& [name, price, code] :
         {std::tuple{"鲜牛奶", 3.5, "6901"}, std::tuple{"酸牛奶", 4.2, "6902"}}) {
      ASSERT_TRUE(db.execute(
          "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
          {name, "250ml", "瓶", price, PinyinCode(name), code, "光明乳业"}));
    }
    // 3 × 3.5 + 2 × 4.2 = 18.9, less 0.9: 18 paid.
    SaleScreen screen(db, prompts, clock);
    screen.open();
    ASSERT_EQ(screen.enterPressed("3*6901"), SaleScreen::Lookup::Added);
    ASSERT_EQ(screen.enterPressed("2*6902"), SaleScreen::Lookup::Added);
    screen.setDiscountText("0.9");
    screen.setPaymentText("20");
    const auto posted = screen.postSale(layout);
    ASSERT_TRUE(posted);
    sale = posted->number;
    clock.set(LocalDateTime{2024, 3, 5, 10, 0, 0, 0});
  }

  // Loads the sale, types the quantities (by line), confirms with a yes.
  std::optional<SaleRefund::Done> giveBack(const std::vector<std::string>& quantities) {
    SaleRefund refund(db, prompts, clock);
    if (!refund.load(sale, role, grid)) return std::nullopt;
    for (std::size_t i = 0; i < quantities.size(); ++i)
      grid.setCell(static_cast<int>(i) + 1, SaleRefund::kToReturn, quantities[i]);
    prompts.answer(FakePrompts::Button::Yes);
    return refund.refund(grid, role, layout);
  }

  Statistics stats(Mode mode) {
    salesstats::Reader reader(db);
    auto s = reader.compute({mode, clock.now(), "全部", false});
    EXPECT_TRUE(s.has_value());
    return s.value_or(Statistics{});
  }

  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  FakePrompts prompts;
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 8, 7, 0}};
  ReceiptLayout layout{"禾岚示范奶站", "", "谢谢惠顾", ""};
  std::string role = "管理员";
  std::string sale;
  TextGrid grid;
};

// One 鲜牛奶 back, then the rest: the rows are the sale's negated, the
// discount goes back 0.17 and then the 0.73 left, and the statistics of the
// day and of the year (read from the yearly summary) fall by exactly what
// was paid back each time.
TEST_F(SaleRefundTest, ReturnsInPartsAreCountedExactly) {
  const auto first = giveBack({"1"});
  ASSERT_TRUE(first) << (prompts.shown().empty() ? "" : prompts.last().text);
  EXPECT_EQ(first->number, "TH1709604000");
  EXPECT_EQ(first->paidBack, 333);
  EXPECT_EQ(prompts.last().text, "确定要退货吗？\r\n原单据：" + sale + "，退货 1 行，退款 3.33 元");
  RecordSet r = db.query("select * from 单据表 where 单据编号 = ?", {first->number});
  EXPECT_EQ(r.text("总金额"), "-3.5");
  EXPECT_EQ(r.text("优惠"), "-0.17");
  EXPECT_EQ(r.text("付款"), "-3.33");
  EXPECT_EQ(r.text("备注"), "退货，原单据" + sale);
  EXPECT_EQ(r.text("YXX"), "Y");
  RecordSet l = db.query("select * from 销售表 where 单据编号 = ?", {first->number});
  ASSERT_EQ(l.recordCount(), 1);
  EXPECT_EQ(l.text("商品名称"), "鲜牛奶");
  EXPECT_EQ(l.text("数量"), "-1");
  EXPECT_EQ(l.text("单价"), "3.5");
  // The sale itself is untouched.
  EXPECT_EQ(db.query("select 总金额 from 单据表 where 单据编号 = ?", {sale}).text("总金额"),
            "18.9");

  for (Mode mode : {Mode::Day, Mode::Year}) {
    const Statistics s = stats(mode);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].quantity, 200) << static_cast<int>(mode);
    EXPECT_EQ(s.rows[0].takings, 700);
    EXPECT_EQ(s.rows[1].takings, 840);
    EXPECT_EQ(s.takings, 1540);
    EXPECT_EQ(s.receiptTotal, 1540);
    EXPECT_EQ(s.discount, 73);
    EXPECT_EQ(s.net(), 1800 - 333);
  }

  // The rest: the grid shows what went back; more than is left is refused.
  SaleRefund refund(db, prompts, clock);
  ASSERT_TRUE(refund.load(sale, role, grid));
  EXPECT_EQ(grid.row(1),
            (std::vector<std::string>{"1", "鲜牛奶", "250ml", "瓶", "3.5", "3", "1", ""}));
  grid.setCell(1, SaleRefund::kToReturn, "3");
  prompts.clear();
  EXPECT_FALSE(refund.refund(grid, role, layout));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"第1行（鲜牛奶）最多还能退 2瓶"});
  refund.returnAll(grid);
  EXPECT_EQ(grid.cell(1, SaleRefund::kToReturn), "2");
  EXPECT_EQ(grid.cell(2, SaleRefund::kToReturn), "2");
  prompts.answer(FakePrompts::Button::Yes);
  const auto rest = refund.refund(grid, role, layout);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->paidBack, 1467);  // 3.33 + 14.67 = the 18 paid
  for (Mode mode : {Mode::Day, Mode::Year}) {
    const Statistics s = stats(mode);
    EXPECT_EQ(s.quantity, 0) << static_cast<int>(mode);
    EXPECT_EQ(s.takings, 0);
    EXPECT_EQ(s.discount, 0);
    EXPECT_EQ(s.net(), 0);
    EXPECT_EQ(s.receipts, 3);
  }
  prompts.clear();
  EXPECT_FALSE(SaleRefund(db, prompts, clock).load(sale, role, grid));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"单据【" + sale + "】的商品已经全部退货"});

  // The sales record lists the returns with their negative figures; the
  // day's takings are net of them.
  TextGrid list;
  SalesRecord record(db, prompts);
  EXPECT_EQ(record.fill(list, clock.now(), clock.now()),
            "有效单据 3 张（其中退货 2 张），实收 0 元，作废 0 张");
  EXPECT_EQ(list.cell(2, 9), "退货");
  EXPECT_EQ(list.cell(2, 5), "-3.33");
}

// Its own print: "退货单", the sale it comes from, the goods and the money
// paid back; a reprint from the sales record has the same layout.
TEST_F(SaleRefundTest, TheReturnHasItsOwnReceipt) {
  const auto done = giveBack({"1", "2"});
  ASSERT_TRUE(done);
  const std::string& t = done->receiptText;
  EXPECT_NE(t.find("\r\n" + receipt::centred("退货单", 30) + "\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("退货时间：2024-3-5 10:0:0\r\n退货单号：" + done->number + "\r\n原单据编号：" +
                   sale + "\r\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("鲜牛奶    |3.5  |1    |3.50  "), std::string::npos) << t;
  EXPECT_NE(t.find("酸牛奶    |4.2  |2    |8.40  "), std::string::npos) << t;
  EXPECT_NE(t.find("退货金额：11.9元\r\n扣回优惠：0.57元\r\n退款：11.33元\r\n"), std::string::npos)
      << t;
  EXPECT_EQ(t.find("找零"), std::string::npos);
  SalesRecord record(db, prompts);
  EXPECT_EQ(record.lastNumber(), done->number);
  clock.set(LocalDateTime{2024, 3, 5, 11, 0, 0, 0});
  const auto again = record.reprintText(done->number, layout, clock.now());
  ASSERT_TRUE(again);
  EXPECT_NE(again->find("原单据编号：" + sale + "\r\n补打时间：2024-3-5 11:0:0\r\n"),
            std::string::npos)
      << *again;
  EXPECT_NE(again->find("退款：11.33元"), std::string::npos);
}

TEST_F(SaleRefundTest, WhatCannotBeReturned) {
  struct Case {
    const char* what;
    std::string role;
    std::vector<std::string> typed;
    std::string message;
  };
  const Case cases[] = {
      {"a role without the duty", "会计", {"1"}, "权限不够！请联系管理员"},
      {"nothing typed", "站长", {"", " "}, SaleRefund::kNothingTyped},
      {"three decimals", "站长", {"1.234"}, "第1行（鲜牛奶）的退货数量只能是数字，最多两位小数"},
      {"negative", "站长", {"", "-1"}, "第2行（酸牛奶）的退货数量只能是数字，最多两位小数"},
      {"letters", "站长", {"x"}, "第1行（鲜牛奶）的退货数量只能是数字，最多两位小数"},
      {"more than sold", "站长", {"", "2.5"}, "第2行（酸牛奶）最多还能退 2瓶"},
  };
  for (const Case& c : cases) {
    prompts.clear();
    role = c.role;
    EXPECT_FALSE(giveBack(c.typed)) << c.what;
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.message}) << c.what;
  }
  // A no stores nothing either.
  role = "超级管理员";
  SaleRefund refund(db, prompts, clock);
  ASSERT_TRUE(refund.load(sale, role, grid));
  grid.setCell(1, SaleRefund::kToReturn, "1");
  prompts.clear();
  prompts.answer(FakePrompts::Button::No);
  EXPECT_FALSE(refund.refund(grid, role, layout));
  EXPECT_EQ(db.query("select count(*) as n from 单据表").text("n"), "1");

  // A return is not returned from again; a sale with a valid return is not
  // voided before it; a voided sale is not returned from.
  const auto done = giveBack({"1"});
  ASSERT_TRUE(done);
  prompts.clear();
  EXPECT_FALSE(SaleRefund(db, prompts, clock).load(done->number, role, grid));
  EXPECT_EQ(prompts.messages().back(), "单据【" + done->number + "】是退货单，不能再退货");
  SalesRecord record(db, prompts);
  EXPECT_FALSE(record.voidReceipt(sale, role));
  EXPECT_EQ(prompts.messages().back(), "单据【" + sale + "】已有退货单，请先作废它的退货单");
  prompts.answer(FakePrompts::Button::Yes);
  ASSERT_TRUE(record.voidReceipt(done->number, role));
  prompts.answer(FakePrompts::Button::Yes);
  ASSERT_TRUE(record.voidReceipt(sale, role));
  prompts.clear();
  EXPECT_FALSE(SaleRefund(db, prompts, clock).load(sale, role, grid));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"单据【" + sale + "】已作废，不能退货"});
  EXPECT_EQ(stats(Mode::Day).takings, 0);
}

}  // namespace
