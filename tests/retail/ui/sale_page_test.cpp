// The retail tab offscreen: keys typed and scanned into its boxes, the
// function keys, posting with an ESC/POS receipt in a device file, held
// sales, the print settings, "销售记录", Qt printing to a PDF, and the end of
// the program.
#include "retail/ui/sale_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "data/text.h"
#include "retail/escpos.h"
#include "retail/retail_text.h"
#include "retail/ui/held_sales_window.h"
#include "retail/ui/print_settings_window.h"
#include "retail/ui/sales_record_window.h"
#include "retail/ui/system_receipt_printer.h"
#include "station/app_context.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/window_shots.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117, kF8 = 119;

class SalePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.session().role = "超级管理员";
    ASSERT_TRUE(app.retail().open());
    addGood("鲜牛奶", 3.5, "6901234567890");
    addGood("酸牛奶", 4.2, "6902");
    addGood("礼品卡", 10, "9+1/2");
    // Receipts go to a receipt printer's device file.
    writeFileBytes(device, "");
    Settings& s = app.settings();
    s.writeSetting("printf", "title1", "禾岚示范奶站");
    s.writeSetting("printf", "kind", "escpos");
    s.writeSetting("printf", "device", device.string());
    s.writeSetting("printf", "width", "32");
    page.resize(760, 500);
    page.show();
    ASSERT_TRUE(page.openRetailTab());
    QApplication::processEvents();
  }

  void addGood(const std::string& name, double price, const std::string& barcode) {
    ASSERT_TRUE(app.retail().execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {name, "250ml", "瓶", price, PinyinCode(name), barcode, "光明乳业"}));
  }

  template <class W>
  W* child(const char* name) {
    W* w = page.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString label(const char* name) { return child<QLabel>(name)->text(); }

  // A scanner: the whole code at once, then Enter.
  void scan(QWidget* box, const QString& code) {
    QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Return);
  }
  // A person: a key, then a pause longer than the quiet time.
  void typeSlowly(QWidget* box, const QString& keys) {
    for (QChar c : keys) {
      QTest::qWait(50);
      QTest::keyClicks(box, QString(c));
    }
    QTest::qWait(SalePage::kQuietMs * 3);
  }

  TempDir dir;
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 8, 7, 0}};
  FakePrompts prompts;
  AppContext app{dir.str(), Deployment{}, clock, prompts};
  fs::path device = dir / "lp0";
  SalePage page{app};
};

TEST_F(SalePageTest, ScanTypePayPostAndTheReceiptReachesThePrinter) {
  QLineEdit* entry = child<QLineEdit>("编辑框_录入款");
  QTableView* grid = child<QTableView>("高级表格_零售");
  EXPECT_EQ(label("标签_单据编号"), "LX1709600887");
  EXPECT_EQ(label("标签_销售时间"), "2024-3-5 9:8:7");
  scan(entry, "6901234567890");
  scan(entry, "6902");
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(entry->text(), "");
  typeSlowly(entry, "+");
  EXPECT_EQ(grid->model()->index(1, 5).data().toString(), "2");
  EXPECT_EQ(label("标签_商品种类"), "2");
  EXPECT_EQ(label("标签_商品数量"), "3");
  EXPECT_EQ(label("标签_总金额"), "11.9");

  QLineEdit* discount = child<QLineEdit>("编辑框_优惠");
  page.functionKey(kF3);  // hides the box and its caption
  EXPECT_FALSE(discount->isVisible());
  page.functionKey(kF3);
  EXPECT_TRUE(discount->isVisible());
  QTest::keyClicks(discount, "0.9");
  EXPECT_EQ(label("标签_需付款"), "11");

  QLineEdit* payment = child<QLineEdit>("编辑框_付款");
  page.functionKey(kF6);
  QApplication::processEvents();
  EXPECT_EQ(payment->text(), "");
  typeSlowly(payment, "20");
  EXPECT_EQ(label("标签_找零"), "9");
  saveScreenshot(page.grab().toImage(), "sale_page_before_posting");

  page.functionKey(kF8);
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_EQ(label("标签_总金额"), "0");
  const std::string printed = readFileBytes(device);
  ASSERT_FALSE(printed.empty()) << "nothing reached the printer";
  EXPECT_EQ(printed.rfind("\x1B\x40\x1C\x26", 0), 0u);
  EXPECT_NE(printed.find(text::toGbk("酸牛奶      |4.2  |2    |8.40")), std::string::npos);
  EXPECT_NE(printed.find(text::toGbk("优惠：0.9元")), std::string::npos);
  EXPECT_NE(printed.find(text::toGbk("找零：9元")), std::string::npos);
  EXPECT_EQ(app.retail().query("select count(*) as n from 销售表").text("n"), "2");
  // The day's copy of the database is on its way.
  page.backup().wait();
  EXPECT_TRUE(fs::exists(dir / "date" / "back" / "dat-2024-03-05.mdb"));
}

// A scanner's code holding "+" and "/" changes no quantity on its way in.
TEST_F(SalePageTest, AScanNeverActsAsQuantityKeys) {
  QLineEdit* entry = child<QLineEdit>("编辑框_录入款");
  scan(entry, "6902");
  scan(entry, "9+1/2");
  QTest::qWait(SalePage::kQuietMs * 3);
  const SaleScreen& s = page.screen();
  ASSERT_EQ(s.lines().size(), 2u);
  EXPECT_EQ(s.lines()[0].quantity, 100);
  EXPECT_EQ(s.lines()[1].name, "礼品卡");
  EXPECT_EQ(s.lines()[1].quantity, 100);
  // A scanner that sends no Enter leaves its code in the box, whole.
  QTest::keyClicks(entry, "12+");
  QTest::qWait(SalePage::kQuietMs * 3);
  EXPECT_EQ(entry->text(), "12+");
  EXPECT_EQ(s.lines()[1].quantity, 100);
  entry->clear();
  // Typed by a person, the same "/" is a quantity key: 20 yuan of 10 each.
  typeSlowly(entry, "20/");
  EXPECT_EQ(s.lines()[1].quantity, 200);
}

TEST_F(SalePageTest, ACodeScannedIntoThePaymentBoxIsACodeNotMoney) {
  scan(child<QLineEdit>("编辑框_录入款"), "6902");
  QLineEdit* payment = child<QLineEdit>("编辑框_付款");
  page.functionKey(kF6);
  QApplication::processEvents();
  scan(payment, "6901234567890");
  EXPECT_EQ(page.screen().lines().size(), 2u);
  EXPECT_EQ(payment->text().toStdString(), page.screen().payable());
  EXPECT_EQ(label("标签_找零"), "0");
}

TEST_F(SalePageTest, DeleteUpDownAndAnUnknownCode) {
  QLineEdit* entry = child<QLineEdit>("编辑框_录入款");
  QTest::keyClick(entry, Qt::Key_Delete);  // no line: nothing
  scan(entry, "6901234567890");
  scan(entry, "6902");
  QTest::keyClick(entry, Qt::Key_Up);
  EXPECT_EQ(page.screen().grid().currentRow(), 1);
  QTest::keyClick(entry, Qt::Key_Delete);
  ASSERT_EQ(page.screen().lines().size(), 1u);
  EXPECT_EQ(page.screen().lines()[0].name, "酸牛奶");
  scan(entry, "zzz999");  // the picker finds nothing and never shows
  EXPECT_EQ(entry->text(), "");
  EXPECT_EQ(prompts.balloons().back(), SaleScreen::kNothingFound);
}

TEST_F(SalePageTest, HoldThenRecallFromTheHeldSalesWindow) {
  QLineEdit* entry = child<QLineEdit>("编辑框_录入款");
  scan(entry, "6902");
  page.functionKey(kF4);
  EXPECT_EQ(prompts.messages().back(), HeldSales::kHeld);
  EXPECT_FALSE(page.screen().hasSale());
  int listed = 0;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<HeldSalesWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    listed = w->findChild<QListWidget*>(QStringLiteral("显示结果列表框"))->count();
    w->findChild<QPushButton*>(QStringLiteral("提 单"))->click();
  });
  page.functionKey(kF5);
  EXPECT_EQ(listed, 1);
  ASSERT_EQ(page.screen().lines().size(), 1u);
  EXPECT_EQ(label("标签_总金额"), "4.2");
  // With nothing held, F5 shows nothing.
  page.functionKey(kF5);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "确定" keeps what is stored, "选择默认打印机" included.
TEST_F(SalePageTest, PrintSettingsShowWhatIsStored) {
  app.settings().writeSetting("printf", "default", "Y");
  bool defaultShown = false;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<PrintSettingsWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    defaultShown = w->findChild<QCheckBox*>(QStringLiteral("选择默认打印机"))->isChecked();
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("title1"))->text(), "禾岚示范奶站");
    w->findChild<QPushButton*>(QStringLiteral("确定"))->click();
  });
  page.retailMenu()->findChild<QAction*>(QStringLiteral("打印设置"))->trigger();
  EXPECT_TRUE(defaultShown);
  EXPECT_EQ(app.settings().readSetting("printf", "default"), "Y");
  EXPECT_EQ(app.settings().readSetting("printf", "device"), device.string());
  EXPECT_EQ(page.printSettings().width, 32);
}

TEST_F(SalePageTest, SalesRecordReprintsAndVoids) {
  scan(child<QLineEdit>("编辑框_录入款"), "6902");
  ASSERT_TRUE(page.postSale());
  writeFileBytes(device, "");
  prompts.answer(FakePrompts::Button::Yes);  // the void's question
  QString state;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<SalesRecordWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->receipts().dataRowCount(), 1);
    EXPECT_EQ(w->lines().dataRowCount(), 1);
    w->findChild<QPushButton*>(QStringLiteral("补打小票"))->click();
    w->findChild<QPushButton*>(QStringLiteral("作废"))->click();
    state = QString::fromStdString(w->receipts().cell(1, 9));
    saveScreenshot(w->grab().toImage(), "sales_record");
    w->findChild<QPushButton*>(QStringLiteral("关闭"))->click();
  });
  page.retailMenu()->findChild<QAction*>(QStringLiteral("销售记录"))->trigger();
  EXPECT_NE(readFileBytes(device).find(text::toGbk("补打时间：2024-3-5 9:8:7")), std::string::npos);
  EXPECT_EQ(state, "作废");
  EXPECT_EQ(app.retail().query("select YXX from 单据表").text("YXX"), "N");
}

// The system's printing path, written to a PDF file instead of paper.
TEST_F(SalePageTest, SystemPrintingWritesTheReceipt) {
  const fs::path pdf = dir / "receipt.pdf";
  PrintSettings settings = readPrintSettings(app.settings());
  SystemReceiptPrinter printer(settings, pdf.string());
  std::string error;
  ASSERT_TRUE(printer.print(sampleReceipt(settings), &error)) << error;
  EXPECT_EQ(readFileBytes(pdf).rfind("%PDF", 0), 0u);
}

// The end of the program: the sale on the screen is held, not lost, and
// the day's copy of the database is made.
TEST_F(SalePageTest, TheEndOfTheProgramKeepsTheSaleAndCopiesTheDatabase) {
  scan(child<QLineEdit>("编辑框_录入款"), "6902");
  page.programEnding();
  const auto held = page.held().list();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_FALSE(held[0].damaged);
  EXPECT_TRUE(fs::exists(dir / "date" / "back" / "dat-2024-03-05.mdb"));
}

TEST_F(SalePageTest, TheRetailMenuHasItsItems) {
  for (const char* item :
       {"销售记录", "商品资料", "供应商资料", "销售统计", "打印设置", "恢复数据库备份"})
    EXPECT_NE(page.retailMenu()->findChild<QAction*>(QString::fromUtf8(item)), nullptr) << item;
  int goods = 0;
  QObject::connect(&page, &SalePage::goodsListRequested, [&] { ++goods; });
  page.retailMenu()->findChild<QAction*>(QStringLiteral("商品资料"))->trigger();
  EXPECT_EQ(goods, 1);
}

}  // namespace
