// "商品销售统计" offscreen: opened from the retail menu on a database the
// retail tab never opened, the periods and the supplier, the charts, the
// Excel export, the receipt-printer summary (ESC/POS bytes: lines end in LF), the lines behind a
// row and the list printed to a PDF.
#include "retail/ui/sales_statistics_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "data/retail_database.h"
#include "data/text.h"
#include "retail/excel_export.h"
#include "retail/ui/sale_page.h"
#include "retail/ui/system_receipt_printer.h"
#include "station/app_context.h"
#include "station/ui/report_print.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "support/window_shots.h"

namespace fs = std::filesystem;

namespace {

using uiinput::click;

class SalesStatisticsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sales written by another connection; the program's own connection
    // stays closed until someone needs it.
    RetailDatabase db(RetailDatabase::pathIn(dir.str()));
    ASSERT_TRUE(db.open());
    for (const char* s : {"光明乳业", "蒙牛乳业"})
      ASSERT_TRUE(db.execute("insert into 供货商(供货商名称) values(?)", {s}));
    good(db, "鲜牛奶", 3.5, "光明乳业");
    good(db, "酸牛奶", 4.2, "光明乳业");
    good(db, "纯牛奶", 60, "蒙牛乳业");
    good(db, "礼盒", 234567.89, "蒙牛乳业");
    sale(db, "鲜牛奶", 2, 3.5, "2024-3-5 9:0:0", 0);
    sale(db, "纯牛奶", 1, 60, "2024-3-5 10:0:0", 5);
    sale(db, "鲜牛奶", 1, 3.5, "2024-3-1 10:0:0", 0);
    sale(db, "改名前的酸奶", 3, 4, "2024-3-2 10:0:0", 0);
    sale(db, "礼盒", 1, 234567.89, "2024-6-1 10:0:0", 0);
    writeFileBytes(device, "");
    Settings& s = app.settings();
    s.writeSetting("printf", "title1", "禾岚示范奶站");
    s.writeSetting("printf", "kind", "escpos");
    s.writeSetting("printf", "device", device.string());
    s.writeSetting("printf", "width", "32");
    s.writeSetting("printf", "drawer", "Y");
  }

  static void good(RetailDatabase& db, const std::string& name, double price,
                   const std::string& supplier) {
    ASSERT_TRUE(db.execute("insert into 商品资料(名称,规格,单位,单价,供货商) values(?,?,?,?,?)",
                           {name, "250ml", "瓶", price, supplier}));
  }
  void sale(RetailDatabase& db, const std::string& name, double quantity, double price,
            const std::string& time, double discount) {
    const std::string number = std::to_string(++receipt);
    ASSERT_TRUE(
        db.execute("insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
                   "values(?,?,?,?,?,?,?,?)",
                   {name, "250ml", quantity, price, time, number, "瓶", ""}));
    ASSERT_TRUE(db.execute(
        "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) values(?,?,?,?,?,?,?)",
        {number, 0.0, 0.0, quantity * price, discount, time, ""}));
  }

  template <class W>
  static W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static std::vector<std::string> column(const TextGrid& g, int c) {
    std::vector<std::string> out;
    for (int r = 1; r < g.rowCount(); ++r) out.push_back(g.cell(r, c));
    return out;
  }

  TempDir dir;
  FakeClock clock{LocalDateTime{2024, 3, 5, 18, 0, 0, 0}};
  FakePrompts prompts;
  AppContext app{dir.str(), Deployment{}, clock, prompts};
  fs::path device = dir / "lp0";
  int receipt = 7000;
};

TEST_F(SalesStatisticsWindowTest, OpensFromTheRetailMenuAndFollowsPeriodAndSupplier) {
  ASSERT_FALSE(app.retail().isOpen());
  SalePage page(app);
  uiinput::showActive(&page);
  bool seen = false;
  uiinput::whenShown<SalesStatisticsWindow>([&](SalesStatisticsWindow* w) {
    seen = true;
    w->resize(1000, 700);
    QApplication::processEvents();
    // The day of the clock.
    EXPECT_EQ(child<QLabel>(w, "标签2")->text(),
              QStringLiteral("2024-3-5商品销量统计，统计供货商：全部"));
    EXPECT_EQ(child<QPushButton>(w, "十天按钮")->text(),
              QStringLiteral("查询2024年2月25日到2024年3月5日10天内数据"));
    EXPECT_EQ(column(w->list(), 6), (std::vector<std::string>{"2", "0", "1", "0", "3"}));
    EXPECT_EQ(w->list().row(5),
              (std::vector<std::string>{"", "", "", "", "", "合计", "3", "67", "67"}));
    EXPECT_EQ(
        child<QLabel>(w, "单据汇总")->text(),
        QStringLiteral("本期有效单据 2 张（全部供货商）：总金额 67 元，优惠 5 元，实收净额 62 元"));

    click(child<QPushButton>(w, "查询月份"));
    EXPECT_EQ(child<QLabel>(w, "标签2")->text(),
              QStringLiteral("2024年3月份商品销量统计，统计供货商：全部"));
    ASSERT_EQ(w->list().dataRowCount(), 6);  // four goods, 其他, 合计
    EXPECT_EQ(w->list().cell(5, 1), "其他");
    EXPECT_EQ(w->list().cell(6, 8), "82.5");
    // The chart of the month: a point a day, the sales on their days.
    auto* line = qobject_cast<QLineSeries*>(w->revenueChart()->series().value(0));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count(), 31);
    EXPECT_DOUBLE_EQ(line->at(0).y(), 3.5);
    EXPECT_DOUBLE_EQ(line->at(1).y(), 12);
    EXPECT_DOUBLE_EQ(line->at(4).y(), 67);
    const QImage chart =
        w->findChild<QChartView*>(QStringLiteral("每日营业额图"))->grab().toImage();
    EXPECT_GT(inkPixels(chart), 2000);
    saveScreenshot(w->grab().toImage(), "sales_statistics_month");

    // The supplier keeps to its goods; "其他" belongs to "全部" only.
    uiinput::chooseInCombo(child<QComboBox>(w, "组合框1"), QStringLiteral("蒙牛乳业"));
    EXPECT_EQ(child<QLabel>(w, "标签2")->text(),
              QStringLiteral("2024年3月份商品销量统计，统计供货商：蒙牛乳业"));
    EXPECT_EQ(column(w->list(), 1), (std::vector<std::string>{"纯牛奶", "礼盒", ""}));
    auto* bars = qobject_cast<QAbstractBarSeries*>(w->topChart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().value(0)->count(), 1);
    EXPECT_DOUBLE_EQ(bars->barSets().value(0)->at(0), 60);

    click(child<QPushButton>(w, "查询年份"));
    EXPECT_EQ(w->list().cell(2, 8), "234567.89");
    EXPECT_EQ(qobject_cast<QLineSeries*>(w->revenueChart()->series().value(0))->count(), 366);
    click(child<QCheckBox>(w, "不显示销售数量为0的商品"));
    EXPECT_EQ(w->query().mode, salesstats::Mode::Year);

    // A new date typed into the box is a day again, with its ten-day
    // caption; Enter there stays with the date (no button takes it).
    auto* date = child<QDateEdit>(w, "日期框1");
    QTest::keyClick(date, Qt::Key_End);  // the day
    for (int day = 5; day < 15; ++day) QTest::keyClick(date, Qt::Key_Up);
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2024, 3, 15));
    EXPECT_EQ(w->query().mode, salesstats::Mode::Day);
    EXPECT_EQ(child<QPushButton>(w, "十天按钮")->text(),
              QStringLiteral("查询2024年3月6日到2024年3月15日10天内数据"));
    // The day clicked and typed over: the box takes the whole date.
    auto* dateText = date->findChild<QLineEdit*>();
    ASSERT_NE(dateText, nullptr);
    ASSERT_TRUE(uiinput::clickOnText(dateText, QStringLiteral("15")));
    QTest::keyClicks(date, QStringLiteral("20"));
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2024, 3, 20));
    EXPECT_EQ(child<QPushButton>(w, "十天按钮")->text(),
              QStringLiteral("查询2024年3月11日到2024年3月20日10天内数据"));
    uiinput::chooseInCombo(child<QComboBox>(w, "组合框1"), QStringLiteral("全部"));
    click(child<QPushButton>(w, "十天按钮"));
    EXPECT_EQ(w->query().mode, salesstats::Mode::TenDays);
    EXPECT_EQ(w->list().dataRowCount(), 1);  // nothing sold: only 合计 with the box checked
    saveScreenshot(w->grab().toImage(), "sales_statistics_ten_days");
    QTest::keyClick(w, Qt::Key_Escape);
  });
  uiinput::whenShown<QMenu>(
      [](QMenu* menu) { uiinput::chooseInMenu(menu, QStringLiteral("销售统计")); });
  click(page.findChild<QWidget*>(QStringLiteral("零售基础资料按钮")));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(app.retail().isOpen());
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(SalesStatisticsWindowTest, ExportPrintAndTheLinesBehindARow) {
  ASSERT_TRUE(app.retail().open());
  SalesStatisticsWindow w(app, [](const PrintSettings& s) { return makeReceiptPrinter(s); });
  w.resize(900, 600);
  uiinput::showActive(&w);
  click(child<QPushButton>(&w, "查询月份"));
  auto* view = w.findChild<QTableView*>(QStringLiteral("超级列表框2"));
  // The list's menu "导出功能" opens with a right click on a row.
  auto fromMenu = [&](int row, const char* item) {
    uiinput::rightClickRow(view, row, 1);
    ASSERT_TRUE(uiinput::waitUntil([&] { return w.exportMenu()->isVisible(); }));
    uiinput::chooseInMenu(w.exportMenu(), QString::fromUtf8(item));
  };

  // The workbook is written; no program takes it: where it is is said and
  // its folder offered, and nothing claims that it failed.
  std::vector<std::string> opened;
  w.setWorkbookOpener([&](const std::string& path) {
    opened.push_back(path);
    return opened.size() > 1;  // the file finds no program, the folder opens
  });
  prompts.answer(FakePrompts::Button::Yes);
  fromMenu(0, "导出到Excel");
  ASSERT_EQ(opened.size(), 2u);
  const std::string workbook = opened[0];
  EXPECT_EQ(readFileBytes(workbook).rfind("PK", 0), 0u);
  EXPECT_NE(workbook.find("2024年3月份商品销量统计"), std::string::npos);
  EXPECT_EQ(opened[1], fs::path(workbook).parent_path().string());
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_NE(prompts.last().text.find(workbook), std::string::npos);
  fs::remove(workbook);

  // No folder to write it in: said as such, and no program is started.
  {
    const QByteArray tmp = qgetenv("TMPDIR");
    fs::create_directories(dir / "tmp");
    writeFileBytes(dir / "tmp" / ("milkstation-" + std::to_string(::getuid())), "not a folder");
    qputenv("TMPDIR", QByteArray::fromStdString((dir / "tmp").string()));
    opened.clear();
    fromMenu(0, "导出到Excel");
    if (tmp.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", tmp);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{kExportNoFolder});
    prompts.clear();
  }

  fromMenu(0, "打印到POS小票机");
  // A summary is no sale: the cash drawer stays shut.
  EXPECT_EQ(readFileBytes(device).find("\x1B\x70"), std::string::npos);
  const std::string printed = text::fromGbk(readFileBytes(device));
  EXPECT_NE(printed.find("商品销售统计"), std::string::npos);
  EXPECT_NE(printed.find("2024年3月\n供货商:全部"), std::string::npos);
  EXPECT_NE(printed.find("鲜牛奶               |3瓶"), std::string::npos);
  EXPECT_NE(printed.find("总金额：82.5"), std::string::npos);

  // The lines behind a row: a double click on 鲜牛奶, then "其他" from the
  // menu, then a double click on "合计" (every line).
  w.setShowDetailsWindow(false);
  auto doubleClickRow = [&](int row) {
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  };
  doubleClickRow(0);
  ASSERT_EQ(w.detailList().dataRowCount(), 2);
  EXPECT_EQ(column(w.detailList(), 2),
            (std::vector<std::string>{"2024-3-5 9:0:0", "2024-3-1 10:0:0"}));
  fromMenu(4, "查看详情");
  ASSERT_EQ(w.detailList().dataRowCount(), 1);
  EXPECT_EQ(w.detailList().cell(1, 3), "改名前的酸奶");
  EXPECT_EQ(w.detailList().cell(1, 9), "12");
  doubleClickRow(w.list().dataRowCount() - 1);
  EXPECT_EQ(w.detailList().dataRowCount(), 4);
  EXPECT_TRUE(prompts.messages().empty());

  // "打印": the list's report, here written to a PDF: the list's own "合计"
  // is not added up a second time.
  const Report report = w.report();
  ASSERT_EQ(report.sections.size(), 1u);
  EXPECT_TRUE(report.sections[0].totals.empty());
  const fs::path pdf = dir / "list.pdf";
  ASSERT_TRUE(reportprint::writePdf(pdf.string(), {report}, "打印时间：2024年3月5日 9:00"));
  EXPECT_EQ(readFileBytes(pdf).rfind("%PDF", 0), 0u);
}

}  // namespace
