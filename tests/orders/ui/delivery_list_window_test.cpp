// The delivery list window: opened from "配送单" of the mall statistics page
// with its day and staff box, listing that day's deliveries, and printed as
// a report (rendered into a PDF file through the real printer path).
#include "orders/ui/delivery_list_window.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "data/record_file.h"
#include "orders/ui/mall_statistics_page.h"
#include "station/app_context.h"
#include "station/ui/report_print.h"
#include "support/fake_prompts.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"

namespace {

TEST(DeliveryListWindow, OpenedFromTheStatisticsPageListsAndPrints) {
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  app.session().workhours = "\"|7:00|18:00|城东奶站|0|a@b|城东|||\"";
  app.session().splitWorkhours();
  app.staffCache().replace({StaffRow{"501", "刘强", "配送员", "", "", "", "", "", "2", "12"}});
  RecordFile& r = app.records();
  ASSERT_TRUE(r.openTable("订单"));
  const std::string first = std::to_string(DayStamp::ofDate(2024, 9, 1).seconds);
  const std::string last = std::to_string(DayStamp::ofDate(2024, 9, 30).seconds);
  ASSERT_TRUE(r.append({"1", "n1", "901", "鲜牛奶", "2", "0", first, last, "1", "4", "周晓燕",
                        "13912340001", "", "建设路18号<3>", "12"}));
  ASSERT_TRUE(r.append({"2", "n2", "901", "鲜牛奶", "1", "0", first, last, "1", "4", "王芳",
                        "13912340002", "", "人民路1号", "13"}));

  MallStatisticsPage page(app);
  page.resize(740, 480);
  page.show();
  page.startBox()->setDate(QDate(2024, 9, 5));
  QTest::mouseClick(page.staffBox(), Qt::LeftButton);
  QTest::keyClicks(page.staffBox(), QStringLiteral("12"));
  QTest::mouseClick(page.findChild<QPushButton*>("配送单"), Qt::LeftButton);
  DeliveryListWindow* w = page.deliveryListWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  for (const char* name :
       {"配送单日期框", "配送单员工编辑框", "配送单表格", "查询", "打印预览", "打印"})
    EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
  ASSERT_EQ(w->grid().dataRowCount(), 1);
  EXPECT_EQ(w->grid().row(1), (std::vector<std::string>{"刘强(12)", "周晓燕", "13912340001",
                                                        "建设路18号<3>", "鲜牛奶", "2"}));
  EXPECT_EQ(w->noteLabel()->text(), QStringLiteral("共 1 户次，2 件"));

  const Report report = w->report();
  EXPECT_EQ(report.title, "城东奶站配送单(刘强)");
  EXPECT_EQ(report.dateLine, "2024年9月5日");
  const std::string pdf = dir.str() + "/配送单.pdf";
  ASSERT_TRUE(reportprint::writePdf(pdf, {report}, "打印时间：2024年9月5日 8:00"));
  const std::string text = pdfText(pdf);
  for (const char* shown : {"城东奶站配送单(刘强)", "建设路18号<3>", "合计", "第1页共1页"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;

  // The heading is the last query's: a day typed afterwards is not printed
  // over its figures.
  w->dayBox()->setDate(QDate(2024, 9, 6));
  EXPECT_EQ(w->report().dateLine, "2024年9月5日");

  // The whole station ("查询" with the box emptied); a bad staff id (Enter in
  // the box) keeps the list and says why.
  QTest::mouseClick(w->staffBox(), Qt::LeftButton);
  QTest::keyClick(w->staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w->staffBox(), Qt::Key_Delete);
  QTest::mouseClick(w->findChild<QPushButton*>("查询"), Qt::LeftButton);
  EXPECT_EQ(w->grid().dataRowCount(), 2);
  EXPECT_EQ(w->report().title, "城东奶站配送单(全站)");
  QTest::keyClicks(w->staffBox(), QStringLiteral("1x"));
  QTest::keyClick(w->staffBox(), Qt::Key_Return);
  EXPECT_EQ(prompts.messages().back(), "配送员ID应为数字：1x");
  EXPECT_EQ(w->grid().dataRowCount(), 2);
  EXPECT_TRUE(w->isVisible());  // Enter in the box is no "close" of the dialog

  // A second click reuses the window with the page's day and staff.
  page.startBox()->setDate(QDate(2024, 10, 1));
  QTest::mouseClick(page.findChild<QPushButton*>("配送单"), Qt::LeftButton);
  EXPECT_EQ(page.deliveryListWindow(), w);
  EXPECT_EQ(w->grid().dataRowCount(), 0);
  EXPECT_EQ(w->noteLabel()->text(), QStringLiteral("这一天没有要配送的订单"));
  w->close();
}

}  // namespace
