// The cloud logs of ledger movements and stock saves: each stored movement
// or save is one row with who and when, a period is read by local days, and
// the per-person totals add up what the period holds.
#include "stock/movement_log.h"

#include "station/cache_loaders.h"
#include "stock/stock_book.h"
#include "support/station_fixture.h"

namespace {

using movement_log::LedgerMove;
using stationtest::StationTest;

// The fixture adds nothing; each test signs in through the shared station fixture and reads the
// log back through `movement_log`.
class MovementLogTest : public StationTest {};

TEST_F(MovementLogTest, LedgerMovementsAreLoggedByDayWithWhoMadeThem) {
  BottleLedger ledger(*app_);
  ASSERT_TRUE(ledger.load());
  ASSERT_TRUE(ledger.addStaff("301", "韩梅"));
  ASSERT_TRUE(ledger.addStaff("302", "李雷"));
  const int a = ledger.list().findRow(BottleLedger::kStaffId, "301");
  const int b = ledger.list().findRow(BottleLedger::kStaffId, "302");
  ASSERT_TRUE(ledger.record(Movement::TakeBottles, a, 10));
  ASSERT_TRUE(ledger.record(Movement::TakeCrates, a, 2));
  // One hour on, the third movement is stamped 10:30:00 where the first two were 09:30:00, as
  // checked below.
  clock_.advanceSeconds(3600);
  ASSERT_TRUE(ledger.record(Movement::ReturnBottles, a, 7));
  ASSERT_TRUE(ledger.record(Movement::TakeBottles, b, 4));
  // The next day, by a staff member.
  const LocalDateTime firstDay = clock_.now();
  clock_.advanceDays(1);
  app_->session().staff.name = "张明";
  // Recorded the next day under the staff name, so it falls outside the first day and is the last
  // row of the two-day read.
  ASSERT_TRUE(ledger.record(Movement::ReturnCrates, a, 1));
  EXPECT_TRUE(prompts_.messages().empty());

  // `firstDay` is taken at 10:30, yet all four movements of that day are read, because the period
  // is matched by whole local days.
  const auto day1 = movement_log::ledgerMoves(*app_, firstDay, firstDay);
  ASSERT_TRUE(day1);
  ASSERT_EQ(day1->size(), 4u);
  EXPECT_EQ((*day1)[0].time, "2024-06-01 09:30:00");
  EXPECT_EQ((*day1)[0].movement, "lp");
  EXPECT_EQ((*day1)[0].amount, 10);
  EXPECT_EQ((*day1)[0].operatorName, "超级管理员");
  EXPECT_EQ((*day1)[2].time, "2024-06-01 10:30:00");

  const auto both = movement_log::ledgerMoves(*app_, firstDay, clock_.now());
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 5u);
  EXPECT_EQ(both->back().operatorName, "张明");
  // 韩梅's crate return of 1 comes from the second day, so these totals need the two-day read rather
  // than `day1`.
  const auto totals = movement_log::totalsPerStaff(*both);
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals[0].name, "韩梅");
  EXPECT_EQ(totals[0].bottlesTaken, 10);
  EXPECT_EQ(totals[0].bottlesReturned, 7);
  EXPECT_EQ(totals[0].cratesTaken, 2);
  EXPECT_EQ(totals[0].cratesReturned, 1);
  EXPECT_EQ(totals[1].bottlesTaken, 4);

  // Another station's log is not ours.
  auto other = context("超级管理员");
  // A fresh account's uid makes this context another station; its read succeeds but holds no rows.
  other->session().uid = stationtest::accountUid(*app_, makeTestAccount());
  const auto none = movement_log::ledgerMoves(*other, firstDay, clock_.now());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(MovementLogTest, StockSavesAreLoggedPerProduct) {
  ASSERT_TRUE(app_->relay().insert(
      "hrdb", "product",
      "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
      "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
      "'核桃奶','1','瓶','1','2','0','0','1','1','1','1','1','x','*'," + sqlQuote(user_)));
  ASSERT_EQ(loadProductCache(app_->relay(), user_, app_->productCache()), CacheLoad::Loaded);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, 1, "40"));
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, 1, "15"));
  // Both entries typed before this save make one row: received 40, issued 15.
  book.save();
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, 1, "5"));
  // This save holds only the issue of 5, so its row has received 0.
  book.save();
  // Reading from now to now covers the single day on which both saves were made.
  const auto moves = movement_log::stockMoves(*app_, clock_.now(), clock_.now());
  ASSERT_TRUE(moves);
  ASSERT_EQ(moves->size(), 2u);
  EXPECT_EQ((*moves)[0].name, "核桃奶");
  EXPECT_EQ((*moves)[0].received, 40);
  EXPECT_EQ((*moves)[0].issued, 15);
  EXPECT_EQ((*moves)[1].received, 0);
  EXPECT_EQ((*moves)[1].issued, 5);
  EXPECT_EQ((*moves)[1].productId, book.list().cell(1, StockBook::kId));
}

}  // namespace
