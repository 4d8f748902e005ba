// Held sales: every cell, the discount and the remark come back; two holds
// within one second keep two files; only ".XL" files are listed, a damaged
// one is shown as such and never loaded; the screen is cleared only after
// the file is written and the file deleted only after a good load.
#include "retail/held_sales.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/retail_database.h"
#include "retail/retail_text.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test gets two goods with barcodes 1001 and 1002; the second name holds a tab and a
// backslash, which the held file must carry through.
class HeldSalesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open());
    for (auto [name, price, code] : {std::tuple{"鲜牛奶", 3.5, "1001"}, {"酸\t奶\\x", 4.0, "1002"}})
      ASSERT_TRUE(db.execute(
          "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
          {name, "250ml", "瓶", price, PinyinCode(name), code, "光明乳业"}));
    screen.open();
  }

  void fillSale() {
    ASSERT_EQ(screen.enterPressed("1001"), SaleScreen::Lookup::Added);
    ASSERT_EQ(screen.enterPressed("1002"), SaleScreen::Lookup::Added);
    // "10/" asks for 10 yuan of the last good: 10 / 4.0 is a quantity of 2.5, a line of 10, so the
    // sale totals 3.5 + 10 = 13.5.
    screen.entryChanged("10/");
    screen.setDiscountText("1.5");
    screen.setRemark("送到\r\n三楼");
  }

  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  FakePrompts prompts;
  // A fixed clock: every hold in a test gets the same second, and the file name is built from it.
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 8, 7, 0}};
  SaleScreen screen{db, prompts, clock};
  HeldSales held{(dir / "temp").string()};
};

TEST_F(HeldSalesTest, HoldAndRecallKeepEveryCellTheDiscountAndTheRemark) {
  fillSale();
  const std::vector<std::vector<std::string>> rows = screen.snapshot().rows;
  const std::string number = screen.receiptNumber();
  // Holding writes the file, then clears the screen and shows one kHeld message.
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{HeldSales::kHeld}));
  EXPECT_FALSE(screen.hasSale());
  EXPECT_EQ(screen.total(), "0");

  const auto entries = held.list();
  ASSERT_EQ(entries.size(), 1u);
  // The file is named after the clock's time in the shown form, with the ".XL" extension.
  EXPECT_EQ(entries[0].path, (dir / "temp" / "2024年3月5日9时8分7秒.XL").string());
  EXPECT_FALSE(entries[0].damaged);

  // The remark is cleared first, so the remark checked afterwards can only have come from the
  // file.
  screen.setRemark("");
  ASSERT_TRUE(held.recall(entries[0].path, screen, prompts));
  EXPECT_EQ(screen.snapshot().rows, rows);
  EXPECT_EQ(screen.discountText(), "1.5");
  EXPECT_EQ(screen.remark(), "送到\r\n三楼");
  // Payable is the total less the discount: 13.5 - 1.5 = 12.
  EXPECT_EQ(screen.total(), "13.5");
  EXPECT_EQ(screen.payable(), "12");
  EXPECT_EQ(screen.receiptNumber(), number);
  // A good recall deletes the held file.
  EXPECT_FALSE(fs::exists(entries[0].path));
}

// Both holds use the same clock time, so the two names must differ some other way.
TEST_F(HeldSalesTest, TwoHoldsInOneSecondKeepTwoFiles) {
  fillSale();
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  fillSale();
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  const auto entries = held.list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].path, entries[1].path);
  // load only reads a file: both files are still there afterwards, and no other file is left
  // beside them.
  for (const auto& e : entries) EXPECT_TRUE(held.load(e.path)) << e.path;
  // Nothing but the two files is left in the folder.
  int files = 0;
  for (const auto& f : fs::directory_iterator(dir / "temp")) files += f.is_regular_file();
  EXPECT_EQ(files, 2);
}

// Besides the good file there are notes.txt, which is not listed, and three ".XL" files that must
// be marked damaged: one cut in half, one in another format, and one with an unknown escape.
TEST_F(HeldSalesTest, OnlyHeldFilesAreListedAndDamagedOnesAreNeverLoaded) {
  fillSale();
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  const std::string good = held.list().at(0).path;
  const std::string bytes = readFileBytes(good);
  writeFileBytes(dir / "temp" / "notes.txt", "not a sale");
  writeFileBytes(dir / "temp" / "cut.XL", bytes.substr(0, bytes.size() / 2));
  writeFileBytes(dir / "temp" / "foreign.XL", "鲜牛奶,1,3.5\n");
  std::string badEscape = bytes;
  // Keeps the 7 characters "remark\t" and puts "\q" right after them.
  badEscape.replace(badEscape.find("remark\t"), 7, "remark\t\\q");
  writeFileBytes(dir / "temp" / "escape.XL", badEscape);

  int damaged = 0, sound = 0;
  for (const auto& e : held.list()) {
    EXPECT_EQ(fs::path(e.path).extension(), ".XL");
    (e.damaged ? damaged : sound)++;
  }
  EXPECT_EQ(damaged, 3);
  EXPECT_EQ(sound, 1);

  prompts.clear();
  // A damaged file is refused with one message containing 已损坏; the screen stays empty and the file
  // is kept.
  EXPECT_FALSE(held.recall((dir / "temp" / "cut.XL").string(), screen, prompts));
  EXPECT_FALSE(screen.hasSale());
  EXPECT_TRUE(fs::exists(dir / "temp" / "cut.XL"));
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_NE(prompts.messages()[0].find("已损坏"), std::string::npos);
}

TEST_F(HeldSalesTest, RecallIntoASaleInProgressIsRefused) {
  fillSale();
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  const std::string path = held.list().at(0).path;
  // A line on the screen makes the screen busy, so the recall is refused, the one line stays and
  // the file is kept.
  ASSERT_EQ(screen.enterPressed("1001"), SaleScreen::Lookup::Added);
  prompts.clear();
  EXPECT_FALSE(held.recall(path, screen, prompts));
  EXPECT_EQ(prompts.last().text, HeldSales::kScreenBusy);
  EXPECT_EQ(prompts.last().caption, "询问？");
  EXPECT_EQ(screen.lines().size(), 1u);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(HeldSalesTest, NothingToHoldAndAFolderThatCannotBeWritten) {
  // An empty screen gives a balloon, not a message box.
  EXPECT_FALSE(held.hold(screen, prompts, clock.now()));
  EXPECT_EQ(prompts.balloons(), (std::vector<std::string>{SaleScreen::kNothingToHold}));

  fillSale();
  // A plain file named temp keeps the folder from being created; the hold fails with a message
  // naming the path and the reason, and the sale stays on the screen.
  writeFileBytes(dir / "temp", "a file where the folder should be");
  prompts.clear();
  // Captures whatever the failure writes to stderr, so nothing is printed; the captured text is
  // not checked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(held.hold(screen, prompts, clock.now()));
  ASSERT_EQ(prompts.messages().size(), 1u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(prompts.messages()[0], "挂单失败，销售单仍保留在屏幕上：暂挂单无法写入文件夹 " +
                                       (dir / "temp").string() + "：路径中有一段不是文件夹");
  EXPECT_EQ(screen.lines().size(), 2u);  // still on the screen
  EXPECT_EQ(screen.discountText(), "1.5");
}

// With No the file stays, and the question names its full path; with Yes it is deleted and nothing
// is listed anymore.
TEST_F(HeldSalesTest, DeleteAsksFirst) {
  fillSale();
  ASSERT_TRUE(held.hold(screen, prompts, clock.now()));
  const std::string path = held.list().at(0).path;
  prompts.answer(FakePrompts::Button::No);
  EXPECT_FALSE(held.removeAsked(path, prompts));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(prompts.last().text, "你确定要删除【" + path + "】暂挂单吗？");
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_TRUE(held.removeAsked(path, prompts));
  EXPECT_TRUE(held.list().empty());
}

}  // namespace
