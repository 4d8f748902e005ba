// The report model (headings, totals, the company name) and the report's
// workbook read back from its zip parts.
#include "station/report.h"

#include <gtest/gtest.h>

#include "data/text_grid.h"
#include "station/report_workbook.h"
#include "station/session.h"
#include "support/temp_dir.h"
#include "support/workbook_reader.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The first cell is always 合計 when a totals row is made. A column is summed only when its cells
// are numbers; empty cells add nothing and spaces are trimmed. One text cell blanks its column,
// and the 单价 column stays blank even though its cells are numbers. Money is added exactly: 0.1 +
// 0.2 + 234567.59 gives 234567.89. In the "sum too large" case the first two amounts overflow, and
// the column is blanked even though the third amount would bring the sum back. With no column to
// add, or no rows, there is no totals row.
TEST(ReportTotals, AddsQuantitiesAndMoneyExactly) {
  struct Case {
    const char* what;
    std::vector<std::string> header;
    Rows rows;
    std::vector<std::string> totals;
  } cases[] = {
      {"quantities",
       {"ID", "品名", "数量"},
       {{"1", "鲜牛奶", "7"}, {"2", "酸奶", "5"}},
       {"合计", "", "12"}},
      {"money to the fen, no float drift",
       {"ID", "数量", "单价", "金额"},
       {{"1", "3", "0.1", "0.1"}, {"2", "3", "0.2", "0.2"}, {"3", "1", "1", "234567.59"}},
       {"合计", "7", "", "234567.89"}},
      {"losses stay negative",
       {"产品", "毛利润"},
       {{"a", "-1.5"}, {"b", "0.25"}},
       {"合计", "-1.25"}},
      {"empty cells add nothing", {"产品", "数量"}, {{"a", ""}, {"b", " 4 "}}, {"合计", "4"}},
      {"a text in the column: no sum",
       {"产品", "数量", "金额"},
       {{"a", "2", "未知"}, {"b", "3", "1"}},
       {"合计", "5", ""}},
      {"the largest figure that is added up",
       {"产品", "金额"},
       {{"a", "922337203685476.5807"}, {"b", "-1"}},
       {"合计", "922337203685475.5807"}},
      {"a figure too large to add: no sum, never a wrapped one",
       {"产品", "数量", "金额"},
       {{"a", "1", "999999999999999"}, {"b", "2", "-999999999999999.99"}},
       {"合计", "3", ""}},
      {"a sum too large: no sum",
       {"产品", "数量", "金额"},
       {{"a", "1", "922337203685476"},
        {"b", "1", "922337203685476"},
        {"c", "1", "-922337203685476"}},
       {"合计", "3", ""}},
      {"nothing added up", {"产品", "单位"}, {{"a", "瓶"}}, {}},
      {"no rows", {"产品", "数量"}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(report::totalsRow(c.header, c.rows), c.totals) << c.what;
}

// Workhours is stored in quotes. Splitting keeps empty pieces in place, so an empty start time
// still leaves the name at piece 4 and the area at piece 7.
TEST(ReportHeadingParts, CompanyNameAndDateLine) {
  Session s;
  s.workhours = "\"|835|2200|城东奶站|0571-1234|a@b.cn|城东|||\"";
  s.splitWorkhours();
  EXPECT_EQ(report::companyName(s), "城东奶站");
  // An empty start time must not make the telephone the company name, nor
  // an empty company name the quote.
  s.workhours = "\"||2200|城东奶站|0571-1234|a@b.cn|城东|||\"";
  s.splitWorkhours();
  EXPECT_EQ(s.workhoursPiece(4), "城东奶站");
  EXPECT_EQ(s.workhoursPiece(7), "城东");
  EXPECT_EQ(report::companyName(s), "城东奶站");
  // With no name stored, the result is empty rather than some other piece.
  s.workhours = "\"|800|1700|||||||\"";
  s.splitWorkhours();
  EXPECT_EQ(s.workhoursPiece(4), "");
  EXPECT_EQ(report::companyName(s), "");
  s.workhours = "";
  s.splitWorkhours();
  EXPECT_EQ(report::companyName(s), "");

  // The clock time is ignored; the end date is added only when the second argument is true.
  EXPECT_EQ(report::dateLine({2019, 9, 1, 8, 30}, false, {2019, 9, 30}), "2019年9月1日");
  EXPECT_EQ(report::dateLine({2019, 9, 1}, true, {2019, 9, 30}), "2019年9月1日至2019年9月30日");
  // The hour has no leading zero, the minutes keep two digits and the seconds are dropped.
  EXPECT_EQ(report::printedAtText({2026, 12, 14, 9, 5, 7}), "打印时间：2026年12月14日 9:05");
}

// A zero-width column is left out of the header and the rows, and the totals cover only what
// remains: 3 + 4 = 7.
TEST(ReportOfGrid, TakesTheShownColumnsAndKeepsAListsOwnTotal) {
  TextGrid g({"ID", "品名", "进价", "数量"});
  g.setColumnWidth(2, 0);  // hidden
  g.addRow({"1", "鲜牛奶", "1.2", "3"});
  g.addRow({"2", "酸奶", "2", "4"});
  const Report r = report::ofGrid({"T", "D"}, g);
  ASSERT_EQ(r.sections.size(), 1u);
  EXPECT_EQ(r.sections[0].header, (std::vector<std::string>{"ID", "品名", "数量"}));
  EXPECT_EQ(r.sections[0].rows[1], (std::vector<std::string>{"2", "酸奶", "4"}));
  EXPECT_EQ(r.sections[0].totals, (std::vector<std::string>{"合计", "", "7"}));
  // A grid whose last row already starts with 合计 gets no second totals row.
  g.addRow({"合计", "", "", "7"});
  EXPECT_TRUE(report::ofGrid({"T", "D"}, g).sections[0].totals.empty());
}

// Rows 1 and 2 hold the title and the date line, each merged across the grid's four columns. Row 3
// holds the header, the data starts at row 4 and the totals come after it.
TEST(ReportWorkbook, TitleAndDateMergedThenHeaderRowsAndTotals) {
  TempDir dir;
  TextGrid g({"ID", "品名", "单位", "数量"});  // a statistics grid with its price column closed
  g.addRow({"007", "鲜牛奶", "袋", "12"});
  g.addRow({"8", "酸奶", "瓶", "3"});
  const Report r = report::ofGrid({"城东奶站商城订单(全站)", "2019年9月1日至2019年9月30日"}, g);
  const auto book = dir / "r.xlsx";
  ASSERT_TRUE(writeReportWorkbook(book.string(), r));
  const std::string sheet = unzipPart(book, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<mergeCell ref=\"A1:D1\"/>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<mergeCell ref=\"A2:D2\"/>"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("E3"), std::string::npos);  // four columns, no more
  const auto cells = readCells(book);
  EXPECT_EQ(cells.at("A1"), "城东奶站商城订单(全站)");
  EXPECT_EQ(cells.at("A2"), "2019年9月1日至2019年9月30日");
  EXPECT_EQ(cells.at("A3"), "ID");
  EXPECT_EQ(cells.at("D3"), "数量");
  EXPECT_EQ(cells.at("A4"), "007");  // a code keeps its zeros
  EXPECT_EQ(cells.at("B5"), "酸奶");
  EXPECT_EQ(cells.at("A6"), "合计");
  // Cells the sheet stores as numbers; 15 in the totals row is 12 + 3.
  const auto numbers = readNumberCells(book);
  EXPECT_EQ(numbers.at("D4"), "12");  // figures are numbers the sheet can sum
  EXPECT_EQ(numbers.at("D6"), "15");
  const std::string styles = unzipPart(book, "xl/styles.xml");
  // Two font sizes, right alignment and thin borders must appear among the styles.
  EXPECT_NE(styles.find("<sz val=\"11\"/>"), std::string::npos);
  EXPECT_NE(styles.find("<sz val=\"9\"/>"), std::string::npos);
  EXPECT_NE(styles.find("horizontal=\"right\""), std::string::npos);
  EXPECT_NE(styles.find("<left style=\"thin\">"), std::string::npos);

  // An empty grid still has its title, date line and header.
  TextGrid empty({"产品编号", "产品名称", "单位", "数量"});
  ASSERT_TRUE(writeReportWorkbook(book.string(), report::ofGrid({"T", "D"}, empty)));
  EXPECT_EQ(readCells(book).at("D3"), "数量");
  // No data row exists, and with no rows there is no totals row either.
  EXPECT_EQ(readCells(book).count("A4"), 0u);
  // A path inside a folder that does not exist makes the writer return false.
  EXPECT_FALSE(writeReportWorkbook((dir / "no/such/folder/r.xlsx").string(), r));
}

}  // namespace
