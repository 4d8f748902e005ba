// "销售记录": receipts of a day or a range, their lines, reprints and voids.
#include "retail/sales_record.h"

#include <gtest/gtest.h>

#include "data/retail_database.h"
#include "retail/retail_text.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

// Each test starts from four posted sales of the single good 鲜牛奶 (3.5 each, code 1001), paid with
// 100: March 3 with one line, March 5 with two, March 7 with three, and March 5 again with four,
// kept in posting order in numbers.
class SalesRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {"鲜牛奶", "250ml", "瓶", 3.5, PinyinCode("鲜牛奶"), "1001", "光明乳业"}));
    // Sales on March 3rd, 5th (two) and 7th.
    for (auto [day, count] : {std::pair{3, 1}, {5, 2}, {7, 3}, {5, 4}}) {
      // The hour is 9 plus the line count, so no two sales share a time, and on March 5 the
      // two-line sale (11:00) comes before the four-line one (13:00).
      clock.set(LocalDateTime{2024, 3, day, 9 + count, 0, 0, 0});
      SaleScreen screen(db, prompts, clock);
      screen.open();
      for (int i = 0; i < count; ++i) screen.enterPressed("1001");
      screen.setPaymentText("100");
      auto posted = screen.postSale({});
      ASSERT_TRUE(posted);
      numbers.push_back(posted->number);
    }
  }

  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  FakePrompts prompts;
  // Set before each posting in SetUp, so the constructed time is never used.
  FakeClock clock;
  SalesRecord record{db, prompts};
  std::vector<std::string> numbers;
};

// Equal start and end dates select that whole day. March 5 holds 2 × 3.5 = 7 and 4 × 3.5 = 14, so
// the summary reads 21. The first row shows 7 paid with 100, giving 93 change.
TEST_F(SalesRecordTest, ReceiptsOfADayAndOfARange) {
  TextGrid list;
  const std::string summary = record.fill(list, LocalDateTime{2024, 3, 5, 0, 0, 0, 0},
                                          LocalDateTime{2024, 3, 5, 0, 0, 0, 0});
  ASSERT_EQ(list.dataRowCount(), 2);
  EXPECT_EQ(list.row(1), (std::vector<std::string>{"1", numbers[1], "2024-3-5 11:0:0", "7", "0",
                                                   "7", "100", "93", "", "有效"}));
  EXPECT_EQ(list.cell(2, 1), numbers[3]);
  EXPECT_EQ(summary, "有效单据 2 张，实收 21 元，作废 0 张");
  // March 4 to 7 leaves out March 3 but counts the end day, giving the two March 5 sales plus
  // March 7.
  record.fill(list, LocalDateTime{2024, 3, 4, 0, 0, 0, 0}, LocalDateTime{2024, 3, 7, 0, 0, 0, 0});
  EXPECT_EQ(list.dataRowCount(), 3);

  TextGrid lines;
  // Three entries of the same code give three lines of quantity 1, not one line of 3.
  record.fillLines(lines, numbers[2]);
  ASSERT_EQ(lines.dataRowCount(), 3);
  EXPECT_EQ(lines.row(1), (std::vector<std::string>{"1", "鲜牛奶", "光明乳业", "250ml", "瓶", "1",
                                                    "3.5", "3.5"}));
}

TEST_F(SalesRecordTest, OnlyTheHolderAndTheMasterVoidAndOnlyAfterAYes) {
  // These roles, and an empty one, are refused with kNoRight; no yes/no answer is queued for them.
  for (const char* role : {"管理员", "会计", "订单录入员", ""}) {
    prompts.clear();
    EXPECT_FALSE(record.voidReceipt(numbers[0], role)) << role;
    EXPECT_EQ(prompts.messages(), (std::vector<std::string>{SalesRecord::kNoRight}));
  }
  prompts.answer(FakePrompts::Button::No);
  EXPECT_FALSE(record.voidReceipt(numbers[0], "站长"));
  EXPECT_TRUE(record.receipt(numbers[0])->valid);
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_TRUE(record.voidReceipt(numbers[0], "站长"));
  EXPECT_EQ(db.query("select YXX from 单据表 where 单据编号=?", {numbers[0]}).text("YXX"), "N");
  // The other receipts keep their mark; the void shows in the list.
  EXPECT_EQ(db.query("select count(*) as n from 单据表 where YXX='Y'").text("n"), "3");
  TextGrid list;
  const std::string summary = record.fill(list, LocalDateTime{2024, 3, 3, 0, 0, 0, 0},
                                          LocalDateTime{2024, 3, 3, 0, 0, 0, 0});
  EXPECT_EQ(list.cell(1, 9), "作废");
  EXPECT_EQ(summary, "有效单据 0 张，实收 0 元，作废 1 张");
  // Even with a yes queued, a receipt already marked N is not voided again.
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_FALSE(record.voidReceipt(numbers[0], "超级管理员"));  // already void
}

TEST_F(SalesRecordTest, AReprintIsTheStoredReceiptWithItsReprintTime) {
  // Three lines of 3.5 total 10.5; paid 100, so the change is 89.5.
  const auto text = record.reprintText(numbers[2], {"禾岚示范奶站", "", "谢谢", ""},
                                       LocalDateTime{2024, 3, 8, 8, 0, 0, 0});
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("销售时间：2024-3-7 12:0:0\r\n单据编号：" + numbers[2] +
                       "\r\n补打时间：2024-3-8 8:0:0\r\n"),
            std::string::npos);
  EXPECT_NE(text->find("鲜牛奶    |3.5  |1    |3.50  \r\n"), std::string::npos);
  EXPECT_NE(text->find("总计：10.5元\r\n需付款：10.5元\r\n"), std::string::npos);
  EXPECT_NE(text->find("付款：100元\r\n找零：89.5元\r\n"), std::string::npos);

  prompts.answer(FakePrompts::Button::Yes);
  ASSERT_TRUE(record.voidReceipt(numbers[2], "超级管理员"));
  // A voided receipt and an unknown number both give no text.
  EXPECT_FALSE(record.reprintText(numbers[2], {}, LocalDateTime{2024, 3, 8, 8, 0, 0, 0}));
  EXPECT_FALSE(record.reprintText("LX0", {}, LocalDateTime{2024, 3, 8, 8, 0, 0, 0}));
}

TEST_F(SalesRecordTest, AClosedDatabaseIsToldNotShownAsNoSales) {
  db.close();
  TextGrid list;
  // With the database closed, the list stays empty and kUnreadable is shown.
  record.fill(list, LocalDateTime{2024, 3, 5, 0, 0, 0, 0}, LocalDateTime{2024, 3, 5, 0, 0, 0, 0});
  EXPECT_EQ(list.dataRowCount(), 0);
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{SalesRecord::kUnreadable}));
}

}  // namespace
