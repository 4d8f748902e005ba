// The sale screen on a real retail database: the lookups of the entry box,
// the quantity keys, the totals in exact fen, the receipt numbers, posting
// (its checks, one transaction, a failing database, a kill in the middle)
// and printing after the posting.
#include "retail/sale_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "data/clock.h"
#include "data/retail_database.h"
#include "data/text.h"
#include "retail/receipt_printer.h"
#include "retail/retail_text.h"
#include "support/fake_prompts.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"

namespace {

using Lookup = SaleScreen::Lookup;

class SaleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open()) << db.lastError();
    screen.open();
  }

  void addGood(const std::string& name, double price, const std::string& barcode,
               const std::string& spec = "250ml") {
    ASSERT_TRUE(db.execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {name, spec, "瓶", price, PinyinCode(name), barcode, "光明乳业"}));
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const SaleLine& l : screen.lines()) out.push_back(l.name);
    return out;
  }

  int count(const std::string& sql, const std::vector<SqlValue>& values = {}) {
    RecordSet rs = db.query(sql, values);
    return rs.eof() ? -1 : std::stoi(rs.text("n"));
  }

  // A line of each good, the last one current.
  void sell(std::initializer_list<const char*> codes) {
    for (const char* code : codes) ASSERT_EQ(screen.enterPressed(code), Lookup::Added) << code;
  }

  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  FakePrompts prompts;
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 8, 7, 0}};
  SaleScreen screen{db, prompts, clock};
};

// The entry box tries the exact barcode first, then parts of the barcode, the
// pinyin code and the name; only a single match is taken, "%" and "_" are
// plain characters, and everything else goes to the goods picker.
TEST_F(SaleScreenTest, EntryLookupsInTheirOrder) {
  addGood("鲜牛奶", 3.5, "6901234567890");
  addGood("酸牛奶", 4, "1234");
  addGood("高钙奶", 2.6, "5123");
  addGood("全脂奶", 2.8, "12345");
  addGood("优惠装", 9.9, "50%OFF");
  addGood("低脂奶", 2.2, "A_1");
  addGood("早餐奶", 2.8, "A1B1");
  struct Case {
    const char* text;
    Lookup result;
    const char* added;  // the good on the new line
  } cases[] = {
      {"6901234567890", Lookup::Added, "鲜牛奶"},
      {"  6901234567890 ", Lookup::Added, "鲜牛奶"},
      // 1234 is also within 12345: the exact code decides.
      {"1234", Lookup::Added, "酸牛奶"},
      // 123 is within 1234, 5123 and 12345, and no pinyin code or name has it.
      {"123", Lookup::Picker, nullptr},
      {"901234", Lookup::Added, "鲜牛奶"},
      {"sn", Lookup::Added, "酸牛奶"},    // pinyin code
      {"高钙", Lookup::Added, "高钙奶"},  // name
      {"%", Lookup::Added, "优惠装"},
      {"_", Lookup::Added, "低脂奶"},  // not "any one character" (A1B1 stays out)
      {"50%O", Lookup::Added, "优惠装"},
      {"奶", Lookup::Picker, nullptr},
      {"没有的东西", Lookup::Picker, nullptr},
      {"特's", Lookup::Picker, nullptr},
      {"", Lookup::Picker, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t before = screen.lines().size();
    EXPECT_EQ(screen.enterPressed(c.text), c.result);
    if (c.added) {
      ASSERT_EQ(screen.lines().size(), before + 1);
      EXPECT_EQ(screen.lines().back().name, c.added);
      EXPECT_EQ(screen.entry(), "");
    } else {
      EXPECT_EQ(screen.lines().size(), before);
      EXPECT_EQ(screen.searchText(), text::trim(c.text));
    }
  }
}

// "12*" before the code: the line the code adds gets that quantity, also
// through the goods picker; a text before "*" that is no quantity leaves the
// whole text the code.
TEST_F(SaleScreenTest, AQuantityTypedBeforeTheCode) {
  addGood("鲜牛奶", 3.5, "6901");
  addGood("酸牛奶", 4.2, "2*3");
  const struct {
    const char* text;
    Lookup result;
    long long quantity;  // of the line added, hundredths
  } cases[] = {
      {"12*6901", Lookup::Added, 1200},  {" 1.5 * 6901 ", Lookup::Added, 150},
      {"2*3", Lookup::Added, 100},    // a whole code, not 2 of "3"
      {"2*2*", Lookup::Added, 200},   // 2 of the good whose code holds "2*"
      {"0*6901", Lookup::Picker, 0},  // no quantity: "0*6901" is the code
      {"1.234*6901", Lookup::Picker, 0}, {"-2*6901", Lookup::Picker, 0},
      {"a*6901", Lookup::Picker, 0},
  };
  for (const auto& c : cases) {
    const std::size_t before = screen.lines().size();
    EXPECT_EQ(screen.enterPressed(c.text), c.result) << c.text;
    if (c.result != Lookup::Added) {
      EXPECT_EQ(screen.nextQuantity(), 100) << c.text;
      continue;
    }
    ASSERT_EQ(screen.lines().size(), before + 1) << c.text;
    EXPECT_EQ(screen.lines().back().quantity, c.quantity) << c.text;
  }
  // 12 × 3.5 + 1.5 × 3.5 + 4.2 + 2 × 4.2
  EXPECT_EQ(screen.total(), "59.85");
  EXPECT_EQ(screen.grid().cell(1, SaleScreen::kAmount), "42");

  // Through the picker: "3*" and a text of several goods; the picked one
  // gets the 3, the next line 1 again.
  EXPECT_EQ(screen.enterPressed("3*奶"), Lookup::Picker);
  EXPECT_EQ(screen.searchText(), "奶");
  screen.addPicked({"1", "鲜牛奶", "光明乳业", "250ml", "瓶", "3.5"});
  EXPECT_EQ(screen.lines().back().quantity, 300);
  sell({"6901"});
  EXPECT_EQ(screen.lines().back().quantity, 100);
}

// The whole sale goes at once after a yes; a no or an empty screen changes
// nothing.
TEST_F(SaleScreenTest, CancellingTheWholeSale) {
  addGood("鲜牛奶", 3.5, "6901");
  EXPECT_FALSE(screen.cancelSale());
  EXPECT_EQ(prompts.balloons(), std::vector<std::string>{SaleScreen::kNothingToCancel});
  sell({"6901", "6901"});
  screen.setDiscountText("1");
  prompts.answer(FakePrompts::Button::No);
  EXPECT_FALSE(screen.cancelSale());
  EXPECT_EQ(screen.lines().size(), 2u);
  EXPECT_EQ(prompts.last().text,
            "确定要取消整单吗？\r\n屏幕上的 2 行商品将全部清除，不保存也不打印。");
  clock.set(LocalDateTime{2024, 3, 5, 9, 8, 9, 0});
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_TRUE(screen.cancelSale());
  EXPECT_FALSE(screen.hasSale());
  EXPECT_EQ(screen.grid().rowCount(), 1);
  EXPECT_EQ(screen.total(), "0");
  EXPECT_EQ(screen.discountText(), "0");
  EXPECT_EQ(screen.kinds(), "");
  EXPECT_EQ(screen.receiptNumber(), "LX1709600889");
  EXPECT_EQ(count("select count(*) as n from 单据表"), 0);
}

TEST_F(SaleScreenTest, TheSameCodeTwiceGivesTwoLinesOfOneGood) {
  addGood("鲜牛奶", 3.5, "6901234567890");
  sell({"6901234567890", "6901234567890"});
  EXPECT_EQ(screen.grid().row(1), (std::vector<std::string>{"1", "鲜牛奶", "光明乳业", "250ml",
                                                            "瓶", "1", "3.5", "3.5"}));
  EXPECT_EQ(screen.grid().cell(2, 0), "2");
  EXPECT_EQ(screen.grid().currentRow(), 2);
  EXPECT_EQ(screen.kinds(), "1");
  EXPECT_EQ(screen.quantityTotal(), "2");
  EXPECT_EQ(screen.total(), "7");
  EXPECT_EQ(screen.paymentText(), "7");
  EXPECT_EQ(screen.change(), "0");
}

// The line takes the stored price, not the text of the picker's row.
TEST_F(SaleScreenTest, APickedGoodIsChargedItsStoredPrice) {
  addGood("礼盒装", 12345.67, "");
  screen.addPicked({"1", "礼盒装", "光明乳业", "250ml", "瓶", "12345.7", "lhz", ""});
  EXPECT_EQ(screen.lines().at(0).price, 1234567);
  EXPECT_EQ(screen.total(), "12345.67");
}

// The quantity keys, typed into the entry box, act on the current line.
TEST_F(SaleScreenTest, QuantityKeys) {
  addGood("鲜牛奶", 3, "1001");
  addGood("酸牛奶", 4, "1002");
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // entry texts in turn
    std::string quantity;           // of the current line afterwards ("" when it was removed)
    std::string amount;
    bool acted;  // the last text did something (the entry box is then empty)
  } cases[] = {
      {"plus", {"+"}, "2", "8", true},
      {"digits then plus add exactly one", {"5+"}, "2", "8", true},
      {"minus", {"+", "-"}, "1", "4", true},
      {"amount over unit price", {"10/"}, "2.5", "10", true},
      {"a zero amount", {"0/"}, "1", "4", false},
      {"a negative amount", {"-3/"}, "1", "4", false},
      {"other text", {"abc"}, "1", "4", false},
      {"longer than 17 bytes", {"123456789012345678+"}, "1", "4", false},
      {"minus on one removes the line", {"-"}, "", "", true},
      {"minus on a half removes the line, never negative", {"2/", "-"}, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaleScreen s(db, prompts, clock);
    s.open();
    ASSERT_EQ(s.enterPressed("1001"), Lookup::Added);
    ASSERT_EQ(s.enterPressed("1002"), Lookup::Added);
    bool acted = false;
    for (const std::string& k : c.keys) acted = s.entryChanged(k);
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(s.entry(), acted ? "" : c.keys.back());
    if (c.quantity.empty()) {
      ASSERT_EQ(s.lines().size(), 1u);
      EXPECT_EQ(s.grid().row(1)[0], "1");
      EXPECT_EQ(s.grid().cell(1, 1), "鲜牛奶");
    } else {
      EXPECT_EQ(s.grid().cell(2, SaleScreen::kQuantity), c.quantity);
      EXPECT_EQ(s.grid().cell(2, SaleScreen::kAmount), c.amount);
    }
  }
}

// The box's texts after each of a person's keys, judged in turn: a key that
// acted emptied the box, so the next text counts from there.
TEST_F(SaleScreenTest, KeysTypedInARowEachCount) {
  addGood("鲜牛奶", 3, "1001");
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::string last;
    long long quantity;  // hundredths, of the line afterwards
    std::string entry;   // what stays in the box
  } cases[] = {
      {"plus plus minus", {"+", "++", "++-"}, "++-", 200, ""},
      {"two plus two minus", {"+", "++", "++-", "++--"}, "++--", 100, ""},
      {"digits then plus", {"5", "5+"}, "5+", 200, ""},
      {"an amount after a plus", {"+", "+1", "+10", "+10/"}, "+10/", 333, ""},
      {"text left after a key", {"+", "+a"}, "+ab", 200, "ab"},
      {"nothing judged, the text stays", {}, "12+34", 100, "12+34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaleScreen s(db, prompts, clock);
    s.open();
    ASSERT_EQ(s.enterPressed("1001"), Lookup::Added);
    s.entryTyped(c.texts, c.last);
    EXPECT_EQ(s.lines().at(0).quantity, c.quantity);
    EXPECT_EQ(s.entry(), c.entry);
  }
}

TEST_F(SaleScreenTest, AmountOverPriceRoundsTheQuantityAndTheLineOnce) {
  addGood("鲜牛奶", 3, "1001");
  sell({"1001"});
  EXPECT_TRUE(screen.entryChanged("10/"));
  EXPECT_EQ(screen.grid().cell(1, SaleScreen::kQuantity), "3.33");
  EXPECT_EQ(screen.grid().cell(1, SaleScreen::kAmount), "9.99");
  EXPECT_EQ(screen.total(), "9.99");
}

// With no line, or the cursor on no line, Delete and the quantity keys do
// nothing.
TEST_F(SaleScreenTest, KeysWithoutACurrentLineDoNothing) {
  for (const char* key : {"-", "+", "5/"}) EXPECT_FALSE(screen.entryChanged(key)) << key;
  EXPECT_FALSE(screen.deleteCurrentLine());
  addGood("鲜牛奶", 3, "1001");
  sell({"1001"});
  screen.grid().setCurrent(0, 0);  // the header row
  for (const char* key : {"-", "+", "5/"}) EXPECT_FALSE(screen.entryChanged(key)) << key;
  EXPECT_FALSE(screen.deleteCurrentLine());
  EXPECT_EQ(screen.grid().cell(1, SaleScreen::kQuantity), "1");
}

TEST_F(SaleScreenTest, DeleteAndArrowsWorkOnTheCurrentLine) {
  addGood("鲜牛奶", 3, "1001");
  addGood("酸牛奶", 4, "1002");
  addGood("高钙奶", 5, "1003");
  sell({"1001", "1002", "1003"});
  screen.moveCursor(-1);
  EXPECT_EQ(screen.grid().currentRow(), 2);
  EXPECT_TRUE(screen.deleteCurrentLine());
  EXPECT_EQ(names(), (std::vector<std::string>{"鲜牛奶", "高钙奶"}));
  EXPECT_EQ(screen.grid().cell(2, 0), "2");
  EXPECT_EQ(screen.grid().currentRow(), 2);  // the same row number
  EXPECT_EQ(screen.total(), "8");
  screen.moveCursor(-5);
  EXPECT_EQ(screen.grid().currentRow(), 1);
  screen.moveCursor(+5);
  EXPECT_EQ(screen.grid().currentRow(), 2);
}

// The count of pieces is cut to a whole number after each line.
TEST_F(SaleScreenTest, QuantityTotalIsWholeAfterEachLine) {
  addGood("鲜牛奶", 2, "1001");
  sell({"1001"});
  screen.entryChanged("5/");
  EXPECT_EQ(screen.quantityTotal(), "2");
  sell({"1001"});
  screen.entryChanged("5/");
  EXPECT_EQ(screen.quantityTotal(), "4");
  EXPECT_EQ(screen.total(), "10");
}

TEST_F(SaleScreenTest, DiscountPaymentAndChangeFollowEachOther) {
  addGood("礼盒装", 12345.67, "1001");
  addGood("鲜牛奶", 3.5, "1002");
  sell({"1001"});
  EXPECT_EQ(screen.total(), "12345.67");
  screen.setDiscountText("2");
  EXPECT_EQ(screen.payable(), "12343.67");
  EXPECT_EQ(screen.paymentText(), "12343.67");
  sell({"1002"});  // the discount stays
  EXPECT_EQ(screen.payable(), "12347.17");
  screen.paymentFocused();
  EXPECT_EQ(screen.paymentText(), "");
  EXPECT_EQ(screen.change(), "-12347.17");
  screen.setPaymentText("12350");
  EXPECT_EQ(screen.change(), "2.83");
  // F3 hides the box and takes the discount back.
  EXPECT_FALSE(screen.toggleDiscount());
  EXPECT_EQ(screen.discountText(), "0");
  EXPECT_EQ(screen.payable(), "12349.17");
  EXPECT_TRUE(screen.toggleDiscount());
}

TEST_F(SaleScreenTest, ReceiptNumbersAreSecondsAndPostedOnesNeverRepeat) {
  EXPECT_EQ(screen.receiptNumber(), "LX1709600887");
  screen.resetSale();
  EXPECT_EQ(screen.receiptNumber(), "LX1709600887");  // shown again within the second
  addGood("鲜牛奶", 3.5, "1001");
  std::vector<std::string> posted;
  for (int i = 0; i < 3; ++i) {
    sell({"1001"});
    auto p = screen.postSale({});
    ASSERT_TRUE(p);
    posted.push_back(p->number);
  }
  EXPECT_EQ(posted, (std::vector<std::string>{"LX1709600887", "LX1709600888", "LX1709600889"}));
  EXPECT_EQ(count("select count(distinct 单据编号) as n from 单据表"), 3);
}

TEST_F(SaleScreenTest, PostingStoresTheRoundedFiguresInOneGo) {
  addGood("礼盒装", 12345.67, "1001");
  addGood("特's奶\\", 1.1, "1002", "1'L");
  sell({"1001", "1002"});
  screen.entryChanged("3+");  // 2 × 1.1
  screen.setDiscountText("0.67");
  screen.setRemark("老顾客's\r\n\\备注");
  screen.setPaymentText("12400");
  const auto posted = screen.postSale({"禾岚示范奶站", "", "谢谢惠顾", ""});
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->time, "2024-3-5 9:8:7");
  RecordSet r = db.query("select * from 单据表");
  ASSERT_EQ(r.recordCount(), 1);
  EXPECT_EQ(r.text("单据编号"), "LX1709600887");
  EXPECT_EQ(r.text("总金额"), "12347.87");
  EXPECT_EQ(r.text("优惠"), "0.67");
  EXPECT_EQ(r.text("付款"), "12400");
  EXPECT_EQ(r.text("找零"), "52.8");
  EXPECT_EQ(r.text("GZSJ"), "2024-3-5 9:8:7");
  EXPECT_EQ(r.text("备注"), "老顾客s备注");
  EXPECT_EQ(r.text("YXX"), "Y");
  RecordSet lines = db.query("select * from 销售表 order by rowid");
  ASSERT_EQ(lines.recordCount(), 2);
  lines.moveNext();
  EXPECT_EQ(lines.text("商品名称"), "特s奶");
  EXPECT_EQ(lines.text("规格"), "1L");
  EXPECT_EQ(lines.text("数量"), "2");
  EXPECT_EQ(lines.text("单价"), "1.1");
  EXPECT_EQ(lines.text("单据编号"), "LX1709600887");
  EXPECT_EQ(lines.text("XSSJ"), "2024-3-5 9:8:7");
  // The receipt shows the same figures; the screen is ready for the next sale.
  EXPECT_NE(posted->receiptText.find("礼盒装\r\n       12345.67 x 1 = 12345.67\r\n"),
            std::string::npos);
  EXPECT_NE(posted->receiptText.find("特s奶     |1.1  |2    |2.20  \r\n"), std::string::npos);
  EXPECT_NE(posted->receiptText.find("总计：12347.87元\r\n优惠：0.67元\r\n需付款：12347.2元\r\n"),
            std::string::npos);
  EXPECT_NE(posted->receiptText.find("付款：12400元\r\n找零：52.8元\r\n"), std::string::npos);
  EXPECT_EQ(screen.grid().rowCount(), 1);
  EXPECT_EQ(screen.total(), "0");
  EXPECT_EQ(screen.discountText(), "0");
  EXPECT_EQ(screen.kinds(), "");
  EXPECT_EQ(screen.remark(), "老顾客's\r\n\\备注");  // carried to the next sale
}

TEST_F(SaleScreenTest, PaymentEqualToPayableAndAnEmptyDiscountBox) {
  addGood("鲜牛奶", 3.5, "1001");
  sell({"1001"});
  screen.setDiscountText("");
  screen.setPaymentText("3.5");
  const auto posted = screen.postSale({});
  ASSERT_TRUE(posted);
  EXPECT_NE(posted->receiptText.find("找零：0元"), std::string::npos);
  EXPECT_EQ(db.query("select * from 单据表").text("优惠"), "0");
  EXPECT_EQ(screen.discountText(), "0");
}

// Each refusal is a balloon; nothing is stored and the sale stays.
TEST_F(SaleScreenTest, PostingRefusals) {
  addGood("鲜牛奶", 3.5, "1001");
  struct Case {
    const char* what;
    std::function<void(SaleScreen&)> arrange;
    std::string balloon;
  } cases[] = {
      {"no line", [](SaleScreen&) {}, SaleScreen::kNothingToPost},
      {"payment below payable",
       [](SaleScreen& s) {
         s.enterPressed("1001");
         s.setPaymentText("3.49");
       },
       SaleScreen::kPaymentTooSmall},
      {"negative discount",
       [](SaleScreen& s) {
         s.enterPressed("1001");
         s.setDiscountText("-1");
         s.setPaymentText("10");
       },
       SaleScreen::kNegativeDiscount},
      {"discount above the total",
       [](SaleScreen& s) {
         s.enterPressed("1001");
         s.setDiscountText("4");
         s.setPaymentText("0");
       },
       SaleScreen::kDiscountAboveTotal},
      {"a line of quantity zero",
       [](SaleScreen& s) {
         HeldSale h;
         h.rows = {{"1", "鲜牛奶", "光明乳业", "250ml", "瓶", "0", "3.5", "0"}};
         s.restore(h);
         s.setPaymentText("1");
       },
       "<font>第1行的数量必须大于0，无法过账</font>"},
      {"a barcode scanned into the payment box",
       [](SaleScreen& s) {
         s.enterPressed("1001");
         s.setPaymentText("6901234567890");
       },
       SaleScreen::kPaymentImplausible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.clear();
    SaleScreen s(db, prompts, clock);
    s.open();
    c.arrange(s);
    const std::size_t lines = s.lines().size();
    EXPECT_FALSE(s.postSale({}));
    EXPECT_EQ(prompts.balloons(), (std::vector<std::string>{c.balloon}));
    EXPECT_EQ(s.lines().size(), lines);
    EXPECT_EQ(count("select count(*) as n from 单据表"), 0);
  }
}

// The database refuses the fourth line: nothing of the sale is stored, the
// sale stays on the screen, the cashier is told, and the same sale posts once
// the database takes it.
TEST_F(SaleScreenTest, AFailingDatabaseNeverLosesTheSale) {
  addGood("鲜牛奶", 3.5, "1001");
  addGood("坏商品", 1, "1002");
  ASSERT_TRUE(
      db.execute("CREATE TRIGGER 拒绝 BEFORE INSERT ON 销售表 WHEN NEW.商品名称='坏商品' "
                 "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  sell({"1001", "1001", "1001", "1002", "1001"});
  screen.setPaymentText("20");
  const std::string number = screen.receiptNumber();
  EXPECT_FALSE(screen.postSale({}));
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.messages()[0].rfind(SaleScreen::kStoreFailed, 0), 0u);
  EXPECT_EQ(count("select count(*) as n from 单据表"), 0);
  EXPECT_EQ(count("select count(*) as n from 销售表"), 0);
  EXPECT_EQ(screen.lines().size(), 5u);
  EXPECT_EQ(screen.paymentText(), "20");
  EXPECT_EQ(screen.receiptNumber(), number);

  ASSERT_TRUE(db.execute("DROP TRIGGER 拒绝"));
  ASSERT_TRUE(screen.postSale({}));
  EXPECT_EQ(count("select count(*) as n from 销售表 where 单据编号=?", {number}), 5);

  // A database that is not open at all: the same.
  sell({"1001"});
  db.close();
  prompts.clear();
  EXPECT_FALSE(screen.postSale({}));
  EXPECT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(screen.lines().size(), 1u);
}

// A program killed in the middle of a posting leaves every receipt with all
// its lines or nothing of it.
TEST_F(SaleScreenTest, AKillDuringPostingLeavesNoHalfSale) {
  addGood("鲜牛奶", 3.5, "1001");
  db.close();
  const std::string path = RetailDatabase::pathIn(dir.str());
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("random seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  int confirmed = 0;
  for (int round = 0; round < 3; ++round) {
    const KilledWriter killed = killWhileWriting(
        [&](const ReportCommitted& report) {
          RetailDatabase child(path);
          if (!child.open()) ::_exit(2);
          FakePrompts quiet;
          FakeClock childClock{LocalDateTime{2024, 3, 5, 10 + round, 0, 0, 0}};
          SaleScreen s(child, quiet, childClock);
          s.open();
          for (int i = 1;; ++i) {
            for (int line = 0; line < 30; ++line) s.enterPressed("1001");
            if (!s.postSale({})) ::_exit(3);
            report(i);
            childClock.advanceSeconds(1);
            s.resetSale();
          }
        },
        5, 40, random);
    ASSERT_EQ(killed.failure, "");
    confirmed += killed.committed;
    RetailDatabase after(path);
    ASSERT_TRUE(after.open()) << after.lastError();
    auto n = [&](const std::string& sql) {
      RecordSet rs = after.query(sql);
      return rs.eof() ? -1 : std::stoi(rs.text("n"));
    };
    EXPECT_EQ(n("select count(*) as n from 单据表 r where (select count(*) from 销售表 s "
                "where s.单据编号=r.单据编号)<>30"),
              0);
    EXPECT_EQ(n("select count(*) as n from 销售表 s where not exists (select 1 from 单据表 r "
                "where r.单据编号=s.单据编号)"),
              0);
    const int receipts = n("select count(*) as n from 单据表");
    EXPECT_GE(receipts, confirmed);
    EXPECT_LE(receipts, confirmed + round + 1);
    confirmed = receipts;
  }
}

// Printing after a posting: only with "保存单据后自动打印"; a failure is told
// and a reprint offered until it prints or the cashier declines.
TEST_F(SaleScreenTest, PrintingAfterPosting) {
  class FlakyPrinter : public ReceiptPrinter {
   public:
    int failuresLeft = 0;
    std::vector<std::string> printed;
    bool print(const std::string& text, std::string* error) override {
      if (failuresLeft > 0) {
        --failuresLeft;
        *error = "缺纸";
        return false;
      }
      printed.push_back(text);
      return true;
    }
  } printer;
  PrintSettings settings;
  settings.autoPrint = false;
  EXPECT_EQ(printAfterPosting(settings, printer, "R", prompts), PrintOutcome::NotAsked);
  EXPECT_TRUE(printer.printed.empty());

  settings.autoPrint = true;
  printer.failuresLeft = 2;
  prompts.answer(FakePrompts::Button::Yes);
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_EQ(printAfterPosting(settings, printer, "R", prompts), PrintOutcome::Printed);
  EXPECT_EQ(printer.printed, (std::vector<std::string>{"R"}));
  EXPECT_EQ(prompts.texts(FakePrompts::Kind::YesNo).size(), 2u);
  EXPECT_NE(prompts.texts(FakePrompts::Kind::YesNo)[0].find("缺纸"), std::string::npos);

  printer.failuresLeft = 1;
  prompts.answer(FakePrompts::Button::No);
  EXPECT_EQ(printAfterPosting(settings, printer, "R", prompts), PrintOutcome::Failed);
}

}  // namespace
