// The ledger's and the stock's history over a period, from the real cloud
// logs: totals per person and per product with their row "合计", the
// movements in columns of their own, and the reports printed and exported
// from them with both tables.
#include "stock/movement_history.h"

#include "station/cache_loaders.h"
#include "station/report_workbook.h"
#include "stock/bottle_ledger.h"
#include "stock/stock_book.h"
#include "support/station_fixture.h"
#include "support/workbook_reader.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows dataRows(const TextGrid& g) {
  Rows out;
  for (int r = 1; r < g.rowCount(); ++r) out.push_back(g.row(r));
  return out;
}

class MovementHistoryTest : public stationtest::StationTest {};

TEST_F(MovementHistoryTest, APeriodIsListedWithTotalsPerPersonAndPerProduct) {
  const LocalDateTime firstDay = clock_.now();
  BottleLedger ledger(*app_);
  ASSERT_TRUE(ledger.load());
  ASSERT_TRUE(ledger.addStaff("301", "韩梅"));
  ASSERT_TRUE(ledger.addStaff("302", "李雷"));
  const int a = ledger.list().findRow(BottleLedger::kStaffId, "301");
  const int b = ledger.list().findRow(BottleLedger::kStaffId, "302");
  ASSERT_TRUE(ledger.record(Movement::TakeBottles, a, 10));
  ASSERT_TRUE(ledger.record(Movement::TakeCrates, a, 2));
  ASSERT_TRUE(ledger.record(Movement::ReturnBottles, a, 7));
  ASSERT_TRUE(ledger.record(Movement::TakeBottles, b, 4));
  ASSERT_TRUE(app_->relay().insert(
      "hrdb", "product",
      "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
      "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
      "'核桃奶','1','瓶','1','2','0','0','1','1','1','1','1','x','*'," + sqlQuote(user_)));
  ASSERT_EQ(loadProductCache(app_->relay(), user_, app_->productCache()), CacheLoad::Loaded);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  const std::string product = book.list().cell(1, StockBook::kId);
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, 1, "40"));
  book.save();
  clock_.advanceDays(1);  // the next day's issue is outside a one-day period
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, 1, "15"));
  book.save();

  MovementHistory h(*app_);
  ASSERT_TRUE(h.load(firstDay, firstDay));
  EXPECT_EQ(dataRows(h.staffTotals()), (Rows{{"301", "韩梅", "10", "7", "2", ""},
                                             {"302", "李雷", "4", "", "", ""},
                                             {"合计", "", "14", "7", "2", "0"}}));
  ASSERT_EQ(h.ledgerMoves().dataRowCount(), 4);
  EXPECT_EQ(h.ledgerMoves().row(2), (std::vector<std::string>{"2024-06-01 09:30:00", "301", "韩梅",
                                                              "", "", "2", "", "超级管理员"}));
  EXPECT_EQ(dataRows(h.productTotals()),
            (Rows{{product, "核桃奶", "40", ""}, {"合计", "", "40", "0"}}));

  const Report ledgerReport = h.ledgerReport();
  EXPECT_EQ(ledgerReport.title, "城南奶站瓶箱领还流水");
  EXPECT_EQ(ledgerReport.dateLine, "2024年6月1日");
  ASSERT_EQ(ledgerReport.sections.size(), 2u);
  EXPECT_TRUE(ledgerReport.sections[0].totals.empty());  // the table carries its own
  EXPECT_EQ(ledgerReport.sections[1].totals,
            (std::vector<std::string>{"合计", "", "", "14", "7", "2", "0", ""}));

  // Two days: the issue too, and the period as a range.
  ASSERT_TRUE(h.load(firstDay, clock_.now()));
  EXPECT_EQ(dataRows(h.productTotals()),
            (Rows{{product, "核桃奶", "40", "15"}, {"合计", "", "40", "15"}}));
  const Report stockReport = h.stockReport();
  EXPECT_EQ(stockReport.title, "城南奶站出入库流水");
  EXPECT_EQ(stockReport.dateLine, "2024年6月1日至2024年6月2日");

  // The workbook has both tables, each under its caption, figures as numbers.
  const auto path = dir_ / "出入库流水.xlsx";
  ASSERT_TRUE(writeReportWorkbook(path.string(), stockReport));
  const auto cells = readCells(path);
  EXPECT_EQ(cells.at("A1"), "城南奶站出入库流水");
  EXPECT_EQ(cells.at("A3"), "按商品合计");
  EXPECT_EQ(cells.at("C4"), "入库数量");
  EXPECT_EQ(cells.at("A6"), "合计");
  EXPECT_EQ(cells.at("A8"), "出入库明细");
  EXPECT_EQ(cells.at("F9"), "操作人");
  EXPECT_EQ(cells.at("A12"), "合计");
  const auto numbers = readNumberCells(path);
  EXPECT_EQ(numbers.at("C5"), "40");
  EXPECT_EQ(numbers.at("E12"), "15");

  // A log that can't be read is said: never an empty period.
  Deployment dead = cloudDeployment();
  dead.relayBase = "http://127.0.0.1:1";
  AppContext offline(dir_.str(), dead, clock_, prompts_);
  offline.session().assign(app_->session());
  MovementHistory cut(offline);
  EXPECT_FALSE(cut.load(firstDay, firstDay));
  EXPECT_EQ(prompts_.messages().back(), "读取领还和出入库流水失败，请检查网络后重试");
}

}  // namespace
