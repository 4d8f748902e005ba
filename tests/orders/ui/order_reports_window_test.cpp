// Printing and export from the order pages, over the real relay: the report
// keeps the heading of the query that filled the grid, the workbook carries
// the printed title, the menus' items act, and "交接单" previews the sheets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "data/record_file.h"
#include "orders/orders_fixture.h"
#include "orders/ui/mall_statistics_page.h"
#include "orders/ui/orders_page.h"
#include "station/ui/app_font.h"
#include "station/ui/page_parts.h"
#include "station/ui/report_print.h"
#include "support/ui_input.h"
#include "support/workbook_reader.h"

namespace {

using orderstest::day;
using namespace uiinput;

// Fixture over OrdersTest that adds a Chinese font on set-up and, on tear-down, closes any print
// preview a test left on screen.
class OrderReportsWindowTest : public orderstest::OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // Called after the base SetUp and before any page of the test is built.
    useChineseFont();
  }
  void TearDown() override {
    // Previews are closed before the base fixture tears down its own part.
    closePreviews();
    OrdersTest::TearDown();
  }
  static QPrintPreviewDialog* openPreview() {
    // Pending events are run first, so a preview shown by a queued event is among the top-level
    // widgets when the list is read.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  static void closePreviews() {
    while (QPrintPreviewDialog* d = openPreview()) d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(OrderReportsWindowTest, OrdinaryGridPrintsAndExportsUnderItsQuerysHeading) {
  const std::string d = day(2024, 6, 2).text();
  seed({{d, "12", "2", "酸牛奶", "瓶", 4}, {d, "12", "1", "鲜牛奶", "袋", 5}});
  OrdersPage page(*app_);
  page.resize(740, 480);
  page.show();
  page.pageShown();
  page.setStartDate({2024, 6, 2});
  const QPoint tick(8, page.staffCheck()->height() / 2);
  QTest::mouseClick(page.staffCheck(), Qt::LeftButton, {}, tick);
  QTest::mouseClick(page.staffBox(), Qt::LeftButton);
  QTest::keyClicks(page.staffBox(), QStringLiteral("12"));
  // With the staff box ticked and 12 typed, the query loads staff 12's two rows of 2 June; the
  // grid's two data rows come from that query.
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  ASSERT_EQ(page.ordersGrid().dataRowCount(), 2);

  // Boxes changed after the query do not change what the figures are headed with.
  page.setStartDate({2024, 7, 1});
  // Ctrl+A selects the box's text, so the typed 11 replaces 12.
  QTest::keyClick(page.staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(page.staffBox(), QStringLiteral("11"));
  // The report follows the query, not the boxes now shown: the title names 陈伟 (12), the date line
  // is 2 June, and the quantity column totals 4 + 5 = 9.
  Report r = page.report();
  EXPECT_EQ(r.title, "城南奶站普通订单(陈伟)");
  EXPECT_EQ(r.dateLine, "2024年6月2日");
  EXPECT_EQ(r.sections[0].totals, (std::vector<std::string>{"合计", "", "", "9"}));

  // "输出EXCEL": the workbook's title is the printed title.
  QMenu* menu = page.pricingMenu();
  QAction* excel = menu->findChild<QAction*>(QStringLiteral("输出EXCEL"));
  ASSERT_NE(excel, nullptr);
  ASSERT_TRUE(excel->isEnabled());
  std::vector<std::string> opened;
  // The opener is swapped for one that only records the path, so the saved workbook is not handed
  // to the desktop to open.
  page.reportOutput()->setOpener([&](const std::string& p) {
    opened.push_back(p);
    return true;
  });
  const auto book = dir_ / "普通订单.xlsx";
  // The file-name question of the export is answered through the fake prompts with the workbook's
  // path.
  prompts_.answerText(book.string());
  ASSERT_TRUE(chooseFromViewMenu(page.ordersView(), menu, QStringLiteral("输出EXCEL")));
  ASSERT_EQ(opened, std::vector<std::string>{book.string()});
  const auto cells = readCells(book);
  EXPECT_EQ(cells.at("A1"), "城南奶站普通订单(陈伟)");
  EXPECT_EQ(cells.at("A2"), "2024年6月2日");
  EXPECT_EQ(cells.at("B4"), "酸牛奶");

  // "打印预览" opens the preview.
  ASSERT_TRUE(chooseFromViewMenu(page.ordersView(), menu, QStringLiteral("打印预览")));
  EXPECT_NE(openPreview(), nullptr);
  closePreviews();

  // A new query over the whole station (box not ticked).
  QTest::mouseClick(page.staffCheck(), Qt::LeftButton, {}, tick);
  page.setStartDate({2024, 6, 2});
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  EXPECT_EQ(page.report().title, "城南奶站普通订单(全站)");
}

TEST_F(OrderReportsWindowTest, HandoutButtonPreviewsTheSheetsOrSaysWhyNot) {
  OrdersPage page(*app_);
  page.resize(740, 480);
  page.show();
  page.setStartDate({2024, 6, 2});
  // Nothing is seeded yet, so the button only says why and opens no preview.
  QTest::mouseClick(page.handoutButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages().back(), "这一天没有要配送的订单");
  EXPECT_EQ(openPreview(), nullptr);

  const std::string d = day(2024, 6, 2).text();
  seed({{d, "11", "2", "酸牛奶", "瓶", 3}, {d, "12", "1", "鲜牛奶", "袋", 5}});
  // Cleared so the assertions below see only what the second click adds.
  prompts_.clear();
  QTest::mouseClick(page.handoutButton(), Qt::LeftButton);
  QPrintPreviewDialog* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), QStringLiteral("城南奶站配送交接单(刘强)"));
  // Saved from the preview: one page per staff member.
  prompts_.answerText((dir_ / "交接单.pdf").string());
  auto* bar = preview->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  // The PDF export is reached as the preview toolbar's button for the action named 导出PDF.
  QWidget* pdfButton =
      bar->widgetForAction(preview->findChild<QAction*>(QStringLiteral("导出PDF")));
  ASSERT_NE(pdfButton, nullptr);
  QTest::mouseClick(pdfButton, Qt::LeftButton);
  EXPECT_EQ(prompts_.messages().back(), "已导出到：\n" + (dir_ / "交接单.pdf").string());
}

TEST_F(OrderReportsWindowTest, StatisticsMenuPrintsTheStatisticsHeading) {
  // The staff row's last field and the order's last field are both 21, the id typed below; the
  // statistics then find one row.
  app_->staffCache().replace({{"11", "刘强", "配送员", "0", "138", "城东", "32", "p", "1", "21"}});
  RecordFile& records = app_->records();
  ASSERT_TRUE(records.openTable("订单"));
  ASSERT_TRUE(
      records.append({"1", "n1", "901", "鲜牛奶", "2", "0", day(2024, 6, 1).text(),
                      day(2024, 6, 30).text(), "1", "4", "周晓燕", "139", "", "建设路", "21"}));
  MallStatisticsPage page(*app_);
  page.resize(740, 480);
  page.show();
  page.startBox()->setDate(QDate(2024, 6, 2));
  QTest::mouseClick(page.staffBox(), Qt::LeftButton);
  QTest::keyClicks(page.staffBox(), QStringLiteral("21"));
  QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("本地统计")), Qt::LeftButton);
  ASSERT_EQ(page.statisticsGrid().dataRowCount(), 1);
  // The staff box is emptied after the query; the heading below still names 刘强.
  QTest::keyClick(page.staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(page.staffBox(), Qt::Key_Delete);
  EXPECT_EQ(page.report().title, "城南奶站商城订单(刘强)");
  for (const char* item : {"打印预览", "打印", "输出EXCEL"})
    EXPECT_TRUE(page.action(QString::fromUtf8(item))->isEnabled()) << item;
  // "打印" through a PDF set-up.
  const std::string pdf = (dir_ / "统计.pdf").string();
  // The set-up callback stands in for the print dialog: it points the printer at a PDF file and
  // returns true so printing goes on.
  page.reportOutput()->setPrinterSetup([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  ASSERT_TRUE(chooseFromViewMenu(page.statisticsView(), page.menu(), QStringLiteral("打印")));
  // The file exists only if 打印 went through the printer path to the end.
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

}  // namespace
