/*
 * Tests how TextGridModel presents a TextGrid to Qt views. The grid's first row becomes the
 * horizontal header, and grid row n becomes model row n-1. Grid changes turn into Qt model
 * signals, and edits made through the model write back only into editable columns. An attached
 * view shares the current cell and the column widths with the grid, and the model keeps working
 * after its grid is destroyed.
 */
#include "data/ui/text_grid_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <memory>

namespace {

using Cells = std::vector<std::string>;

class TextGridModelTest : public ::testing::Test {
 protected:
  TextGrid grid{Cells{"产品编号", "产品名称", "数量"}};
  TextGridModel model{&grid};
  // Checks the model's contract (begin/end pairs, row counts, indexes) on
  // every change below.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(TextGridModelTest, ShowsHeaderRowAsHeaderAndDataRowsAsRows) {
  grid.addRow({"1", "鲜牛奶", "2"});
  grid.addRow({"2", "酸奶", "5"});
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("产品名称"));
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("酸奶"));
  // The vertical header numbers rows from 1, so model row 0 shows 1.
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
}

TEST_F(TextGridModelTest, GridChangesBecomeModelSignals) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

  grid.addRow({"1"});
  // Inserting at grid row 1 puts "0" before "1", reported as model row 0.
  grid.insertRow(1, {"0"});
  ASSERT_EQ(inserted.count(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 0);  // grid row 1 is model row 0
  // Grid row 2 now holds "1", which is model row 1.
  grid.setCell(2, 2, "9");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, 2));
  // A change in grid row 0 is a header change, reported as headerDataChanged rather than
  // dataChanged.
  grid.setCell(0, 0, "ID");
  ASSERT_EQ(header.count(), 1);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
  // The count includes the header row: 5 grid rows give 4 model rows.
  grid.setRowCount(5);
  EXPECT_EQ(model.rowCount(), 4);
  // Grid rows 2 and 3 go in one removal, reported as model rows 1 to 2.
  grid.removeRows(2, 2);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 1);
  EXPECT_EQ(removed[0][2].toInt(), 2);
  grid.setColumnCount(4);
  grid.clear(false);
  // Both setColumnCount and clear reset the model.
  EXPECT_EQ(reset.count(), 2);
  EXPECT_EQ(model.rowCount(), 0);
  grid.setHeaders({"A", "B"});
  grid.setRowCount(3);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
}

TEST_F(TextGridModelTest, EditsGoIntoTheGridOnlyInEditableColumns) {
  grid.addRow({"1", "鲜牛奶", "2"});
  grid.setColumnEditable(2, true);
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  EXPECT_TRUE(model.setData(model.index(0, 2), QStringLiteral("12.50")));
  // Model row 0 writes into grid row 1.
  EXPECT_EQ(grid.cell(1, 2), "12.50");
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(TextGridModelTest, ViewAndGridShareTheCurrentCellAndWidths) {
  for (int i = 0; i < 3; ++i) grid.addRow({std::to_string(i)});
  grid.setColumnWidth(1, 240);
  // A width of 0 hides the column in the attached view.
  grid.setColumnWidth(2, 0);
  QTableView view;
  model.attach(&view);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 240);
  EXPECT_TRUE(view.isColumnHidden(2));

  grid.setCurrent(2, 1);
  EXPECT_EQ(view.currentIndex(), model.index(1, 1));
  view.setCurrentIndex(model.index(2, 0));
  // Model row 2 in the view is grid row 3.
  EXPECT_EQ(grid.currentRow(), 3);
  EXPECT_EQ(grid.currentColumn(), 0);

  grid.setColumnWidth(2, 50);
  EXPECT_FALSE(view.isColumnHidden(2));
  EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 50);
}

TEST(TextGridModel, TitlesShowWholeAndLongValuesDoNotWidenPastHalfTheView) {
  TextGrid grid(Cells{"编号", "产品所在地", "地址"});
  const std::string address(120, 'x');
  grid.addRow({"1", "城东", address});
  grid.setColumnWidth(1, 20);    // sized by a short value
  grid.setColumnWidth(2, 2000);  // sized by a long one
  TextGridModel model(&grid);
  QTableView view;
  view.resize(800, 400);
  view.show();
  model.attach(&view);
  QHeaderView* header = view.horizontalHeader();
  // A short value's width does not cut the title.
  EXPECT_GE(header->sectionSize(1),
            header->fontMetrics().horizontalAdvance(QStringLiteral("产品所在地")));
  // 400 is half of the 800-pixel view width.
  EXPECT_LE(header->sectionSize(2), 400);
  EXPECT_EQ(model.data(model.index(0, 2), Qt::ToolTipRole).toString(),
            QString::fromStdString(address));
  // A value that fits its column gets no tooltip.
  EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
}

TEST(TextGridModel, OutlivesItsGrid) {
  auto grid = std::make_unique<TextGrid>(Cells{"a"});
  grid->addRow({"x"});
  TextGridModel model(grid.get());
  grid.reset();
  // Destroying the grid clears the model's pointer, so counts and data come back empty.
  EXPECT_EQ(model.grid(), nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

}  // namespace
