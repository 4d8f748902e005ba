/*
 * Exercises TextGrid, a table of text cells whose row 0 is a header row, so data rows start at 1.
 * Reads out of range give empty text or -1, and writes out of range return false. Each change is
 * reported to registered listeners: inserts and removals as about-to and done pairs, reshapes as a
 * reset pair, plus cell, current-cell, column-hint and destruction events. The Recorder turns
 * every callback into a string so a whole sequence can be compared at once.
 */
#include "data/text_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

// Writes down what the grid tells its listeners.
class Recorder : public TextGrid::Listener {
 public:
  // One string per callback, in the order the grid made them.
  std::vector<std::string> events;
  void gridAboutToReset() override { events.push_back("aboutToReset"); }
  void gridReset() override { events.push_back("reset"); }
  void rowsAboutToBeInserted(int f, int n) override { add("aboutToInsert", f, n); }
  void rowsInserted(int f, int n) override { add("inserted", f, n); }
  void rowsAboutToBeRemoved(int f, int n) override { add("aboutToRemove", f, n); }
  void rowsRemoved(int f, int n) override { add("removed", f, n); }
  void cellChanged(int r, int c) override { add("cell", r, c); }
  void currentChanged(int r, int c) override { add("current", r, c); }
  void columnChanged(int c) override { events.push_back("column " + std::to_string(c)); }
  void gridDestroyed() override { events.push_back("destroyed"); }

 private:
  // Formats an event as the name, a space and the two numbers separated by a comma.
  void add(const char* what, int a, int b) {
    events.push_back(std::string(what) + " " + std::to_string(a) + "," + std::to_string(b));
  }
};

// Each test gets a three-column grid with its header row. rec hears nothing until a test adds it.
class TextGridTest : public ::testing::Test {
 protected:
  TextGrid grid{Cells{"ID", "乳品名称", "数量"}};
  Recorder rec;
};

TEST_F(TextGridTest, HeaderRowAndCells) {
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.dataRowCount(), 0);
  EXPECT_EQ(grid.columnCount(), 3);
  EXPECT_EQ(grid.header(1), "乳品名称");
  // addRow returns the new row's index. A short row is padded with empty cells, and a long one is
  // cut to the column count.
  EXPECT_EQ(grid.addRow({"7", "鲜奶"}), 1);
  EXPECT_EQ(grid.addRow({"8", "酸奶", "2", "extra"}), 2);
  EXPECT_EQ(grid.row(1), (Cells{"7", "鲜奶", ""}));
  EXPECT_EQ(grid.row(2), (Cells{"8", "酸奶", "2"}));
  EXPECT_TRUE(grid.setCell(1, 2, " 3 "));
  EXPECT_EQ(grid.cell(1, 2), " 3 ");  // texts are kept exactly
  // Row 3 does not exist, and column 3 is past the last of three columns.
  EXPECT_FALSE(grid.setCell(3, 0, "x"));
  EXPECT_FALSE(grid.setCell(1, 3, "x"));
  EXPECT_EQ(grid.cell(-1, 0), "");
  EXPECT_EQ(grid.cell(1, 9), "");
  EXPECT_EQ(grid.findRow(1, "酸奶"), 2);
  // The third argument is the row where the search starts. Starting past the last row gives -1.
  EXPECT_EQ(grid.findRow(1, "酸奶", 3), -1);
  EXPECT_EQ(grid.findRow(0, "ID"), -1);  // the header row is not searched
}

TEST_F(TextGridTest, ShapeChanges) {
  grid.addRow({"1", "a", "1"});
  // Growing the column count pads every row, and shrinking it drops cells, the header's included.
  grid.setColumnCount(5);
  EXPECT_EQ(grid.row(1), (Cells{"1", "a", "1", "", ""}));
  grid.setColumnCount(2);
  EXPECT_EQ(grid.row(0), (Cells{"ID", "乳品名称"}));
  // The row count includes the header, so 4 means three data rows.
  grid.setRowCount(4);
  EXPECT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.row(3), (Cells{"", ""}));
  grid.setRowCount(2);
  EXPECT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.cell(1, 1), "a");
  // clear() keeps the header row. clear(false) removes it too.
  grid.clear();
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.header(0), "ID");
  grid.clear(false);
  EXPECT_EQ(grid.rowCount(), 0);
  EXPECT_EQ(grid.addRow({"x"}), 1);  // a header row comes back first
  EXPECT_EQ(grid.rowCount(), 2);
  // setHeaders rewrites row 0 only, and the data row stays padded to three cells.
  grid.setHeaders({"A", "B", "C"});
  EXPECT_EQ(grid.row(0), (Cells{"A", "B", "C"}));
  EXPECT_EQ(grid.row(1), (Cells{"x", "", ""}));
  // The header row can be neither removed nor displaced by an insert.
  EXPECT_FALSE(grid.removeRow(0));
  EXPECT_EQ(grid.insertRow(0, {"y"}), -1);
}

TEST_F(TextGridTest, CurrentCellFollowsItsRow) {
  for (int i = 1; i <= 4; ++i) grid.addRow({std::to_string(i)});
  EXPECT_EQ(grid.currentRow(), -1);
  // Row 5 is past the four data rows, and column 3 is past the last column.
  EXPECT_FALSE(grid.setCurrent(5, 0));
  EXPECT_FALSE(grid.setCurrent(1, 3));
  ASSERT_TRUE(grid.setCurrent(3, 1));
  grid.insertRow(1, {"0"});  // above: the current row moves down with its data
  EXPECT_EQ(grid.currentRow(), 4);
  EXPECT_EQ(grid.cell(grid.currentRow(), 0), "3");
  grid.removeRow(1);  // above: moves up
  EXPECT_EQ(grid.cell(grid.currentRow(), 0), "3");
  grid.removeRow(3);  // the current row itself: the next row takes its place
  EXPECT_EQ(grid.currentRow(), 3);
  EXPECT_EQ(grid.cell(3, 0), "4");
  grid.removeRow(3);  // the last row: the new last row
  EXPECT_EQ(grid.currentRow(), 2);
  grid.removeRows(1, 10);  // no data rows left: no current cell
  EXPECT_EQ(grid.currentRow(), -1);
  EXPECT_EQ(grid.currentColumn(), -1);
  EXPECT_FALSE(grid.hasCurrentDataRow());
}

TEST_F(TextGridTest, ListenersHearEachChangeInOrder) {
  grid.addListener(&rec);
  grid.addRow({"1"});
  grid.setCell(1, 1, "鲜奶");
  grid.setCell(1, 1, "鲜奶");  // same text: no event
  // A header cell change is reported like any other cell.
  grid.setCell(0, 2, "件数");
  grid.setCurrent(1, 0);
  // Inserting at row 1 pushes the current row from 1 to 2, which is reported as a current event.
  grid.insertRow(1);
  // Removing both data rows leaves no current cell, reported as -1,-1.
  grid.removeRows(1, 2);
  // A width hint is reported as a column event. The column-count change and clear below each come
  // out as a reset pair.
  grid.setColumnWidth(1, 240);
  grid.setColumnCount(4);
  grid.clear();
  grid.removeListener(&rec);
  // Nothing is recorded once the listener is removed.
  grid.addRow();
  EXPECT_EQ(rec.events, (std::vector<std::string>{
                            "aboutToInsert 1,1", "inserted 1,1", "cell 1,1", "cell 0,2",
                            "current 1,0", "aboutToInsert 1,1", "inserted 1,1", "current 2,0",
                            "aboutToRemove 1,2", "removed 1,2", "current -1,-1", "column 1",
                            "aboutToReset", "reset", "aboutToReset", "reset"}));
}

// Rows appended in one step are one block for the listeners, fitted to the
// columns like any row, and leave the current cell where it was.
TEST_F(TextGridTest, AppendedRowsAreOneBlock) {
  grid.addRow({"1", "鲜奶", "2"});
  grid.setCurrent(1, 1);
  grid.addListener(&rec);
  // Two rows arrive as one insert of two rows starting at row 2. The surplus fourth cell is
  // dropped, and the current cell is not reported because it does not move.
  grid.appendRows({{"2", "酸奶"}, {"3", "豆奶", "1", "surplus"}});
  // An empty list sends no events.
  grid.appendRows({});
  grid.removeListener(&rec);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"aboutToInsert 2,2", "inserted 2,2"}));
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.cell(2, 1), "酸奶");
  EXPECT_EQ(grid.cell(2, 2), "");
  EXPECT_EQ(grid.cell(3, 2), "1");
  EXPECT_EQ(grid.currentRow(), 1);
}

TEST(TextGrid, TellsListenersWhenDestroyed) {
  Recorder rec;
  {
    // The destructor reports to listeners still registered. rec outlives the grid, so the call
    // lands safely.
    TextGrid grid(2);
    grid.addListener(&rec);
  }
  EXPECT_EQ(rec.events, (std::vector<std::string>{"destroyed"}));
}

TEST(TextGrid, ColumnHints) {
  TextGrid grid(2);
  // -1 means no width hint, while 0 is a real width. Columns are not editable by default, and a
  // column out of range reads as not editable.
  EXPECT_EQ(grid.columnWidth(0), -1);
  grid.setColumnWidth(1, 0);
  EXPECT_EQ(grid.columnWidth(1), 0);
  EXPECT_FALSE(grid.columnEditable(0));
  grid.setColumnEditable(0, true);
  EXPECT_TRUE(grid.columnEditable(0));
  EXPECT_FALSE(grid.columnEditable(5));
  // Existing columns keep their hints, and the new column starts without one.
  grid.setColumnCount(3);
  EXPECT_EQ(grid.columnWidth(1), 0);  // hints survive a new column count
  EXPECT_EQ(grid.columnWidth(2), -1);
}

}  // namespace
