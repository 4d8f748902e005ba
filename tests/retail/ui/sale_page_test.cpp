// The retail tab offscreen, in the main window: keys typed and scanned into
// its boxes, the function keys, posting with an ESC/POS receipt in a device
// file, held sales, the print settings, "销售记录", Qt printing to a PDF, and
// the end of the program.
#include "retail/ui/sale_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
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
#include "retail/sales_statistics.h"
#include "retail/ui/held_sales_window.h"
#include "retail/ui/print_settings_window.h"
#include "retail/ui/refund_window.h"
#include "retail/ui/retail_views.h"
#include "retail/ui/sales_record_window.h"
#include "retail/ui/system_receipt_printer.h"
#include "shell/ui/main_window.h"
#include "station/app_context.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "support/window_shots.h"

namespace fs = std::filesystem;

namespace {

using uiinput::waitUntil;

// The main window with the retail tab and placeholders for the others.
StationPages withSalePage(AppContext& app) {
  StationPages pages{};
  pages[tab::kSale] = new SalePage(app);
  return pages;
}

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
    // The cash drawer opens with a posted sale only.
    s.writeSetting("printf", "drawer", "Y");
    // As the program ends: the page is asked, then the day's copy is made.
    window.setBeforeExit([this] { page.programEnding(); });
    window.show();
    window.showTab(tab::kSale);  // opens the retail tab
    ASSERT_TRUE(waitUntil([this] { return entry()->hasFocus(); }));
    // The page has slid into its place, where the mouse finds it.
    QTest::qWait(MainWindow::kSlideMilliseconds * 2);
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
  QLineEdit* entry() { return child<QLineEdit>("编辑框_录入款"); }

  // A function key, wherever the focus is: the main window's shortcut.
  void press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key);
    QApplication::processEvents();
  }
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
    quiet();
  }
  // A person typing fast into the entry box: keys 20 ms apart.
  void typeQuickly(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      if (k != keys) QTest::qWait(20);
      QTest::keyClick(entry(), *k);
    }
  }
  // Long enough for the entry box's quiet time to pass and its work to run.
  static void quiet() { QTest::qWait(SalePage::kQuietMs * 3); }
  // The quantity of a line in hundredths.
  long long quantity(int line) { return page.screen().lines().at(line).quantity; }

  // The goods picker's view, as the program registers it at start.
  std::vector<ScopedRegistration> retailViews = registerRetailViews();
  TempDir dir;
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 8, 7, 0}};
  FakePrompts prompts;
  AppContext app{dir.str(), Deployment{}, clock, prompts};
  fs::path device = dir / "lp0";
  MainWindow window{app, withSalePage(app)};
  SalePage& page = *window.pageAs<SalePage>(tab::kSale);
};

TEST_F(SalePageTest, ScanTypePayPostAndTheReceiptReachesThePrinter) {
  QTableView* grid = child<QTableView>("高级表格_零售");
  EXPECT_EQ(label("标签_单据编号"), "LX1709600887");
  EXPECT_EQ(label("标签_销售时间"), "2024-3-5 9:8:7");
  scan(entry(), "6901234567890");
  scan(entry(), "6902");
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(entry()->text().toStdString(), "");
  typeSlowly(entry(), "+");
  EXPECT_EQ(grid->model()->index(1, 5).data().toString(), "2");
  EXPECT_EQ(label("标签_商品种类"), "2");
  EXPECT_EQ(label("标签_商品数量"), "3");
  EXPECT_EQ(label("标签_总金额"), "11.9");

  QLineEdit* discount = child<QLineEdit>("编辑框_优惠");
  press(Qt::Key_F3);  // hides the box and its caption
  EXPECT_FALSE(discount->isVisible());
  press(Qt::Key_F3);
  EXPECT_TRUE(discount->isVisible());
  EXPECT_TRUE(discount->hasFocus());
  QTest::keyClicks(discount, "0.9");
  EXPECT_EQ(label("标签_需付款"), "11");

  QLineEdit* payment = child<QLineEdit>("编辑框_付款");
  press(Qt::Key_F6);
  EXPECT_TRUE(payment->hasFocus());
  EXPECT_EQ(payment->text(), "");
  typeSlowly(payment, "20");
  EXPECT_EQ(label("标签_找零"), "9");
  saveScreenshot(page.grab().toImage(), "sale_page_before_posting");

  press(Qt::Key_F8);
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_EQ(label("标签_总金额"), "0");
  EXPECT_TRUE(entry()->hasFocus());
  const std::string printed = readFileBytes(device);
  ASSERT_FALSE(printed.empty()) << "nothing reached the printer";
  // The posted sale opens the cash drawer (ESC p) before the text.
  EXPECT_EQ(printed.rfind(std::string("\x1B\x40\x1B\x70\x00\x19\xFA\x1C\x26", 9), 0), 0u);
  EXPECT_NE(printed.find(text::toGbk("酸牛奶      |4.2  |2    |8.40")), std::string::npos);
  EXPECT_NE(printed.find(text::toGbk("优惠：0.9元")), std::string::npos);
  EXPECT_NE(printed.find(text::toGbk("找零：9元")), std::string::npos);
  EXPECT_EQ(app.retail().query("select count(*) as n from 销售表").text("n"), "2");
  // The day's copy of the database is on its way.
  page.backup().wait();
  EXPECT_TRUE(fs::exists(dir / "date" / "back" / "dat-2024-03-05.mdb"));
}

// Every key a person types counts, however quickly the keys follow each
// other: the box is judged after each key, once the keys are known not to
// be a scan.
TEST_F(SalePageTest, EveryQuantityKeyOfAPersonCounts) {
  scan(entry(), "6902");
  ASSERT_EQ(quantity(0), 100);
  typeQuickly("++-");
  quiet();
  EXPECT_EQ(quantity(0), 200);
  EXPECT_EQ(entry()->text().toStdString(), "");
  typeQuickly("++---");
  quiet();
  EXPECT_EQ(quantity(0), 100);
  EXPECT_EQ(label("标签_商品数量"), "1");

  // A held "+": the key's press and its auto-repeats, 15 ms apart, each add one.
  QTest::simulateEvent(entry(), true, Qt::Key_Plus, Qt::NoModifier, "+", false);
  for (int i = 0; i < 5; ++i)
    QTest::simulateEvent(entry(), true, Qt::Key_Plus, Qt::NoModifier, "+", true, 15);
  QTest::simulateEvent(entry(), false, Qt::Key_Plus, Qt::NoModifier, "+", false);
  quiet();
  EXPECT_EQ(quantity(0), 700);
  EXPECT_EQ(entry()->text().toStdString(), "");

  // A key typed just before F8 counts in the sale posted.
  press(Qt::Key_F6);
  QTest::keyClicks(child<QLineEdit>("编辑框_付款"), "100");
  QTest::keyClick(entry(), Qt::Key_F11);
  QTest::keyClick(entry(), '+');
  press(Qt::Key_F8);
  EXPECT_EQ(app.retail().query("select 数量 from 销售表").text("数量"), "8");
}

// A scanner's code holding "+" and "/" changes no quantity on its way in.
TEST_F(SalePageTest, AScanNeverActsAsQuantityKeys) {
  scan(entry(), "6902");
  scan(entry(), "9+1/2");
  quiet();
  const SaleScreen& s = page.screen();
  ASSERT_EQ(s.lines().size(), 2u);
  EXPECT_EQ(s.lines()[0].quantity, 100);
  EXPECT_EQ(s.lines()[1].name, "礼品卡");
  EXPECT_EQ(s.lines()[1].quantity, 100);
  // A scanner that sends no Enter leaves its code in the box, whole.
  QTest::keyClicks(entry(), "12+34");
  quiet();
  EXPECT_EQ(entry()->text(), "12+34");
  EXPECT_EQ(s.lines()[1].quantity, 100);
  uiinput::retype(entry(), "");
  // Typed by a person, the same "/" is a quantity key: 20 yuan of 10 each.
  typeSlowly(entry(), "20/");
  EXPECT_EQ(s.lines()[1].quantity, 200);
}

TEST_F(SalePageTest, ACodeScannedIntoThePaymentBoxIsACodeNotMoney) {
  scan(entry(), "6902");
  QLineEdit* payment = child<QLineEdit>("编辑框_付款");
  press(Qt::Key_F6);
  scan(payment, "6901234567890");
  EXPECT_EQ(page.screen().lines().size(), 2u);
  EXPECT_EQ(payment->text().toStdString(), page.screen().payable());
  EXPECT_EQ(label("标签_找零"), "0");
}

// The amount typed into the payment box stays when the focus comes back to
// it from a menu, a dialog or another window (the focus events the window
// system sends then); F6, Tab and a click empty it for a new amount.
TEST_F(SalePageTest, ThePaymentBoxIsEmptiedOnlyWhenTheCashierEntersIt) {
  scan(entry(), "6902");
  QLineEdit* payment = child<QLineEdit>("编辑框_付款");
  auto enterTwenty = [&] {
    EXPECT_EQ(payment->text(), "");
    QTest::keyClicks(payment, "20");
    EXPECT_EQ(label("标签_找零"), "15.8");
  };
  press(Qt::Key_F6);
  ASSERT_TRUE(payment->hasFocus());
  enterTwenty();

  // The retail menu opened over the box and closed again.
  uiinput::whenShown<QMenu>([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
  uiinput::click(child<QWidget>("零售基础资料按钮"));
  ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
  EXPECT_EQ(payment->text(), "20");
  // The focus going away and coming back as a closed menu, a closed dialog
  // or the program's window made active again gives it back.
  for (Qt::FocusReason back :
       {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, back);
    QApplication::sendEvent(payment, &out);
    QFocusEvent in(QEvent::FocusIn, back);
    QApplication::sendEvent(payment, &in);
    EXPECT_EQ(payment->text(), "20") << back;
    EXPECT_EQ(label("标签_找零"), "15.8") << back;
  }

  QLineEdit* discount = child<QLineEdit>("编辑框_优惠");
  uiinput::click(discount);
  QTest::keyClick(discount, Qt::Key_Tab);
  ASSERT_TRUE(payment->hasFocus());
  enterTwenty();
  uiinput::click(discount);
  uiinput::click(payment);
  enterTwenty();
}

TEST_F(SalePageTest, DeleteUpDownAndAnUnknownCode) {
  QTest::keyClick(entry(), Qt::Key_Delete);  // no line: nothing
  scan(entry(), "6901234567890");
  scan(entry(), "6902");
  QTest::keyClick(entry(), Qt::Key_Up);
  EXPECT_EQ(page.screen().grid().currentRow(), 1);
  QTest::keyClick(entry(), Qt::Key_Delete);
  ASSERT_EQ(page.screen().lines().size(), 1u);
  EXPECT_EQ(page.screen().lines()[0].name, "酸牛奶");
  scan(entry(), "zzz999");  // the picker finds nothing and never shows
  EXPECT_EQ(entry()->text().toStdString(), "");
  EXPECT_EQ(prompts.balloons().back(), SaleScreen::kNothingFound);
}

TEST_F(SalePageTest, HoldThenRecallFromTheHeldSalesWindow) {
  scan(entry(), "6902");
  press(Qt::Key_F4);
  EXPECT_EQ(prompts.messages().back(), HeldSales::kHeld);
  EXPECT_FALSE(page.screen().hasSale());
  int listed = 0;
  uiinput::whenShown<HeldSalesWindow>([&](HeldSalesWindow* w) {
    listed = w->findChild<QListWidget*>(QStringLiteral("显示结果列表框"))->count();
    uiinput::click(w->findChild<QPushButton*>(QStringLiteral("提 单")));
  });
  press(Qt::Key_F5);
  EXPECT_EQ(listed, 1);
  ASSERT_EQ(page.screen().lines().size(), 1u);
  EXPECT_EQ(label("标签_总金额"), "4.2");
  // With nothing held, F5 shows nothing.
  press(Qt::Key_F5);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "确定" keeps what is stored, "选择默认打印机" included. The retail menu
// opens with a right click on the grid.
TEST_F(SalePageTest, PrintSettingsShowWhatIsStored) {
  app.settings().writeSetting("printf", "default", "Y");
  bool defaultShown = false;
  std::string testPrinted;
  uiinput::whenShown<PrintSettingsWindow>([&](PrintSettingsWindow* w) {
    defaultShown = w->findChild<QCheckBox*>(QStringLiteral("选择默认打印机"))->isChecked();
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("title1"))->text(), "禾岚示范奶站");
    // A test print reaches the printer but never opens the drawer.
    EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("打开钱箱"))->isChecked());
    uiinput::click(w->findChild<QPushButton*>(QStringLiteral("测试打印")));
    testPrinted = readFileBytes(device);
    uiinput::click(w->findChild<QPushButton*>(QStringLiteral("确定")));
  });
  QTableView* grid = child<QTableView>("高级表格_零售");
  uiinput::rightClick(grid->viewport(), grid->viewport()->rect().center());
  ASSERT_TRUE(waitUntil([this] { return page.retailMenu()->isVisible(); }));
  uiinput::chooseInMenu(page.retailMenu(), QStringLiteral("打印设置"));
  EXPECT_TRUE(defaultShown);
  EXPECT_NE(testPrinted.find(text::toGbk("测试打印")), std::string::npos);
  EXPECT_EQ(testPrinted.find("\x1B\x70"), std::string::npos);
  EXPECT_EQ(app.settings().readSetting("printf", "default"), "Y");
  EXPECT_EQ(app.settings().readSetting("printf", "device"), device.string());
  EXPECT_EQ(page.printSettings().width, 32);
}

TEST_F(SalePageTest, SalesRecordReprintsAndVoids) {
  scan(entry(), "6902");
  press(Qt::Key_F8);
  ASSERT_EQ(app.retail().query("select count(*) as n from 单据表").text("n"), "1");
  writeFileBytes(device, "");
  prompts.answer(FakePrompts::Button::Yes);  // the void's question
  QString state;
  uiinput::whenShown<QMenu>([&](QMenu* menu) {
    uiinput::whenShown<SalesRecordWindow>([&](SalesRecordWindow* w) {
      ASSERT_EQ(w->receipts().dataRowCount(), 1);
      EXPECT_EQ(w->lines().dataRowCount(), 1);
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("补打小票")));
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("作废")));
      state = QString::fromStdString(w->receipts().cell(1, 9));
      saveScreenshot(w->grab().toImage(), "sales_record");
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("关闭")));
    });
    uiinput::chooseInMenu(menu, QStringLiteral("销售记录"));
  });
  uiinput::click(child<QWidget>("零售基础资料按钮"));  // the menu's own button
  const std::string reprinted = readFileBytes(device);
  EXPECT_NE(reprinted.find(text::toGbk("补打时间：2024-3-5 9:8:7")), std::string::npos);
  // A reprint is no sale: the drawer stays shut.
  EXPECT_EQ(reprinted.find("\x1B\x70"), std::string::npos);
  EXPECT_EQ(state, "作废");
  EXPECT_EQ(app.retail().query("select YXX from 单据表").text("YXX"), "N");
}

// A delivery staff member at the counter: the retail menu's "打印设置" and
// "恢复数据库备份", and "补打小票" of the sales record, are refused before a
// window opens or the printer is reached.
TEST_F(SalePageTest, DeliveryStaffAreRefusedTheSettingsTheRestoreAndTheReprint) {
  scan(entry(), "6902");
  press(Qt::Key_F8);
  ASSERT_EQ(app.retail().query("select count(*) as n from 单据表").text("n"), "1");
  writeFileBytes(device, "");
  app.session().role = "配送员";
  // A window opened anyway is noted and closed, so that a fault ends the
  // test instead of waiting on it.
  std::vector<std::string> opened;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d && !qobject_cast<SalesRecordWindow*>(d)) {
      opened.push_back(d->windowTitle().toStdString());
      d->reject();
    }
  });
  closer.start();
  QTableView* grid = child<QTableView>("高级表格_零售");
  for (const char* item : {"打印设置", "恢复数据库备份"}) {
    prompts.clear();
    uiinput::rightClick(grid->viewport(), grid->viewport()->rect().center());
    ASSERT_TRUE(waitUntil([this] { return page.retailMenu()->isVisible(); }));
    uiinput::chooseInMenu(page.retailMenu(), QString::fromUtf8(item));
    uiinput::settle();
    ASSERT_EQ(prompts.shown().size(), 1u) << item;
    EXPECT_EQ(prompts.last().text, "权限不够！请联系管理员") << item;
    EXPECT_TRUE(opened.empty()) << item << ": " << opened.front();
  }
  prompts.clear();
  bool voidEnabled = true;
  uiinput::whenShown<QMenu>([&](QMenu* menu) {
    uiinput::whenShown<SalesRecordWindow>([&](SalesRecordWindow* w) {
      ASSERT_EQ(w->receipts().dataRowCount(), 1);
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("补打小票")));
      voidEnabled = w->findChild<QPushButton*>(QStringLiteral("作废"))->isEnabled();
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("关闭")));
    });
    uiinput::chooseInMenu(menu, QStringLiteral("销售记录"));
  });
  uiinput::click(child<QWidget>("零售基础资料按钮"));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"权限不够！请联系管理员"});
  EXPECT_EQ(readFileBytes(device), "");
  EXPECT_FALSE(voidEnabled);
  EXPECT_EQ(app.retail().query("select YXX from 单据表").text("YXX"), "Y");
}

// "12*" typed, then the scan: one line of 12.
TEST_F(SalePageTest, AQuantityTypedBeforeTheScan) {
  typeSlowly(entry(), "12*");
  EXPECT_EQ(entry()->text(), "12*");
  scan(entry(), "6902");
  ASSERT_EQ(page.screen().lines().size(), 1u);
  EXPECT_EQ(quantity(0), 1200);
  EXPECT_EQ(label("标签_总金额"), "50.4");
  EXPECT_EQ(entry()->text(), "");
  scan(entry(), "6902");
  EXPECT_EQ(quantity(1), 100);
}

// F7 (or its button) clears the whole sale after a yes; a no keeps it.
TEST_F(SalePageTest, F7CancelsTheWholeSaleAfterAYes) {
  scan(entry(), "6902");
  scan(entry(), "6901234567890");
  prompts.answer(FakePrompts::Button::No);
  press(Qt::Key_F7);
  EXPECT_EQ(page.screen().lines().size(), 2u);
  EXPECT_EQ(prompts.last().caption, "询问？");
  prompts.answer(FakePrompts::Button::Yes);
  press(Qt::Key_F7);
  EXPECT_FALSE(page.screen().hasSale());
  EXPECT_EQ(child<QTableView>("高级表格_零售")->model()->rowCount(), 0);
  EXPECT_EQ(label("标签_总金额"), "0");
  EXPECT_EQ(label("标签_商品种类"), "");
  EXPECT_TRUE(entry()->hasFocus());
  scan(entry(), "6902");
  prompts.answer(FakePrompts::Button::Yes);
  uiinput::click(child<QPushButton>("整单取消（F7）"));
  EXPECT_FALSE(page.screen().hasSale());
  EXPECT_EQ(app.retail().query("select count(*) as n from 单据表").text("n"), "0");
  EXPECT_EQ(readFileBytes(device), "");
}

// F2 prints the last receipt again for the roles that may reprint; others
// are refused before the printer is reached.
TEST_F(SalePageTest, F2ReprintsTheLastReceipt) {
  press(Qt::Key_F2);
  EXPECT_EQ(prompts.balloons().back(), SalePage::kNothingToReprint);
  scan(entry(), "6902");
  press(Qt::Key_F8);
  scan(entry(), "6901234567890");
  press(Qt::Key_F8);
  writeFileBytes(device, "");
  clock.set(LocalDateTime{2024, 3, 5, 9, 30, 0, 0});
  press(Qt::Key_F2);
  const std::string reprinted = readFileBytes(device);
  EXPECT_NE(reprinted.find(text::toGbk("补打时间：2024-3-5 9:30:0")), std::string::npos);
  EXPECT_NE(reprinted.find(text::toGbk("鲜牛奶")), std::string::npos);
  EXPECT_EQ(reprinted.find(text::toGbk("酸牛奶")), std::string::npos);
  EXPECT_EQ(reprinted.find("\x1B\x70"), std::string::npos);  // no sale: the drawer stays shut
  EXPECT_TRUE(entry()->hasFocus());

  writeFileBytes(device, "");
  app.session().role = "配送员";
  prompts.clear();
  uiinput::click(child<QPushButton>("补打小票（F2）"));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"权限不够！请联系管理员"});
  EXPECT_EQ(readFileBytes(device), "");
}

// "退货" in the sales record: a quantity typed into the line, "确定退货",
// a yes; the return's receipt is printed (the drawer opens: money goes
// out) and the day's statistics count only what was kept.
TEST_F(SalePageTest, AReturnFromTheSalesRecordIsCountedByTheStatistics) {
  typeSlowly(entry(), "2*");
  scan(entry(), "6902");
  scan(entry(), "6901234567890");
  press(Qt::Key_F8);
  writeFileBytes(device, "");
  app.session().role = "管理员";
  prompts.answer(FakePrompts::Button::Yes);  // the return's question
  int listed = 0;
  uiinput::whenShown<QMenu>([&](QMenu* menu) {
    uiinput::whenShown<SalesRecordWindow>([&](SalesRecordWindow* w) {
      ASSERT_EQ(w->receipts().dataRowCount(), 1);
      uiinput::whenShown<RefundWindow>([&](RefundWindow* r) {
        EXPECT_EQ(r->lines().dataRowCount(), 2);
        uiinput::typeIntoCell(r->linesView(), 0, SaleRefund::kToReturn, QStringLiteral("1"));
        uiinput::click(r->findChild<QPushButton*>(QStringLiteral("确定退货")));
      });
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("退货")));
      listed = w->receipts().dataRowCount();
      uiinput::click(w->findChild<QPushButton*>(QStringLiteral("关闭")));
    });
    uiinput::chooseInMenu(menu, QStringLiteral("销售记录"));
  });
  uiinput::click(child<QWidget>("零售基础资料按钮"));
  EXPECT_EQ(listed, 2);
  const std::string printed = readFileBytes(device);
  EXPECT_NE(printed.find(text::toGbk("退货单")), std::string::npos);
  EXPECT_NE(printed.find(text::toGbk("退款：4.2元")), std::string::npos);
  EXPECT_EQ(printed.rfind(std::string("\x1B\x40\x1B\x70", 4), 0), 0u);

  salesstats::Reader reader(app.retail());
  const auto s = reader.compute({salesstats::Mode::Day, clock.now(), "全部", false});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rows.at(1).name, "酸牛奶");
  EXPECT_EQ(s->rows.at(1).quantity, 100);
  EXPECT_EQ(s->takings, 420 + 350);
  EXPECT_EQ(s->net(), 770);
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

// The end of the program: the sale on the screen is held, not lost, and the
// day's copy of the database is made; a sale that cannot be held keeps the
// program open, on the screen, and says so.
TEST_F(SalePageTest, TheEndOfTheProgramKeepsTheSaleAndCopiesTheDatabase) {
  scan(entry(), "6902");
  const fs::path temp = dir / "temp";
  fs::remove_all(temp);
  writeFileBytes(temp, "");  // no folder can be made there
  uiinput::click(window.exitButton());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(prompts.messages().back().rfind(SalePage::kCannotHold, 0), 0u);
  EXPECT_EQ(page.screen().lines().size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "date" / "back" / "dat-2024-03-05.mdb"));

  fs::remove(temp);
  uiinput::click(window.exitButton());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(page.screen().hasSale());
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
  uiinput::whenShown<QMenu>(
      [](QMenu* menu) { uiinput::chooseInMenu(menu, QStringLiteral("商品资料")); });
  uiinput::click(child<QWidget>("零售基础资料按钮"));
  EXPECT_EQ(goods, 1);
}

}  // namespace
