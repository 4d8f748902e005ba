// The bottle ledger, stock and company pages and the delivery-area window,
// driven with real clicks and keys: their buttons and keys reach the logic,
// the lists and labels show what it holds, and the area lists fill from the
// real station-cloud. With MS_SCREENSHOT_DIR set, each window is saved there
// as a PNG.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "data/ui/text_grid_model.h"
#include "shell/ui/main_window.h"
#include "station/cache_loaders.h"
#include "station/ui/app_font.h"
#include "station/ui/area_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/report_print.h"
#include "stock/ui/bottles_page.h"
#include "stock/ui/company_page.h"
#include "stock/ui/movement_history_window.h"
#include "stock/ui/stock_page.h"
#include "support/pdf_text.h"
#include "support/station_fixture.h"
#include "support/ui_input.h"
#include "support/window_shots.h"
#include "support/workbook_reader.h"

namespace {

using stationtest::StationTest;
using uiinput::click;

void saveShot(QWidget& w, const QString& name) {
  if (qgetenv("MS_SCREENSHOT_DIR").isEmpty()) return;
  QApplication::processEvents();
  saveScreenshot(w.grab().toImage(), name);
}

QString q(const char* s) { return QString::fromUtf8(s); }

class StockWindowsTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    useChineseFont();
  }
};

TEST_F(StockWindowsTest, TheLedgerAnswersItsButtonsAndTheFunctionKeysOfTheMainWindow) {
  MainWindow window(*app_);
  auto* page = window.pageAs<BottlesPage>(tab::kBottles);
  ASSERT_NE(page, nullptr);
  page->setStaffPicker([] { return BottlesPage::StaffChoice{{"201", "钱一"}}; });
  uiinput::showActive(&window);
  window.showTab(tab::kBottles);
  EXPECT_EQ(page->bottleLabel()->text(), q("总瓶："));
  auto key = [&](Qt::Key k) { QTest::keyClick(page->listView(), k); };

  key(Qt::Key_F8);  // the staff picker
  TextGridModel* model = page->listView()->gridModel();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->data(model->index(0, 2)).toString(), q("钱一"));
  for (int hidden = 7; hidden <= 12; ++hidden)
    EXPECT_TRUE(page->listView()->isColumnHidden(hidden));
  EXPECT_EQ(page->bottleLabel()->text(), q("钱一欠0瓶"));

  prompts_.answerText("6");
  key(Qt::Key_F3);  // take bottles
  EXPECT_EQ(model->data(model->index(0, 3)).toString(), q("6"));
  EXPECT_EQ(page->bottleLabel()->text(), q("钱一欠6瓶"));
  prompts_.answerText("2");
  click(page->movementButton(Movement::TakeCrates));
  EXPECT_EQ(page->crateLabel()->text(), q("钱一欠2箱"));

  click(page->totalsButton());
  EXPECT_EQ(page->bottleLabel()->text(), q("总欠瓶数：6瓶"));
  EXPECT_EQ(page->crateLabel()->text(), q("总欠箱数：2箱"));
  // Choosing the row shows the person's balance again.
  uiinput::clickRow(page->listView(), 0, 2);
  EXPECT_EQ(page->crateLabel()->text(), q("钱一欠2箱"));
  saveShot(*page, "bottles_page");

  // The keys act on this page only.
  click(window.sideButton(tab::kHome));
  prompts_.clear();
  QTest::keyClick(&window, Qt::Key_F3);
  EXPECT_TRUE(prompts_.shown().empty());
}

TEST_F(StockWindowsTest, TheStockPageEntersThroughItsWindowAndSaves) {
  ASSERT_TRUE(app_->relay().insert(
      "hrdb", "product",
      "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
      "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
      "'纯牛奶','1','瓶','1','2','100','40','1','1','1','1','1','x','*'," + sqlQuote(user_)));
  ASSERT_EQ(loadProductCache(app_->relay(), user_, app_->productCache()), CacheLoad::Loaded);
  StockPage page(*app_);
  uiinput::showActive(&page);
  page.pageShown();
  TextGridModel* model = page.listView()->gridModel();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_TRUE(page.listView()->isColumnHidden(8));
  auto* in = page.findChild<QPushButton*>(q("商品入库"));
  auto* out = page.findChild<QPushButton*>(q("商品出库"));

  // No product chosen: said, no window.
  click(in);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(prompts_.messages().back(), "请先在列表中选择要入库的产品");

  uiinput::clickRow(page.listView(), 0, 1);
  EXPECT_EQ(page.nameLabel()->text(), q("纯牛奶"));
  EXPECT_EQ(page.stockLabel()->text(), q("库存：60"));
  int windows = 0;
  prompts_.clear();
  uiinput::whenShown<StockEntryWindow>([&](StockEntryWindow* w) {
    ++windows;
    EXPECT_EQ(w->windowTitle(), q("产品入库"));
    EXPECT_EQ(w->nameBox()->text(), q("纯牛奶"));
    EXPECT_TRUE(uiinput::waitUntil([w] { return w->quantityBox()->hasFocus(); }));
    uiinput::retype(w->quantityBox(), q("三十"));
    click(w->okButton());
    EXPECT_TRUE(w->isVisible());  // refused: still open
    QTest::keyClick(w->quantityBox(), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    // Each refusal is said once, whether by "确定" or by Enter.
    EXPECT_EQ(prompts_.messages(), std::vector<std::string>(2, "请输入1到999999之间的整数"));
    uiinput::retype(w->quantityBox(), q("30"));
    saveShot(*w, "stock_entry_window");
    QTest::keyClick(w->quantityBox(), Qt::Key_Return);
  });
  click(in);
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(model->data(model->index(0, 2)).toString(), q("30"));
  EXPECT_EQ(page.stockLabel()->text(), q("库存：90"));

  // An issue beyond the stock, Enter, and the question cancelled: asked
  // once, nothing entered, the window still open for another number.
  prompts_.clear();
  prompts_.answer(FakePrompts::Button::Cancel);
  uiinput::whenShown<StockEntryWindow>([&](StockEntryWindow* w) {
    ++windows;
    // The caption says it is an issue; the quantity box keeps its label.
    EXPECT_EQ(w->windowTitle(), q("产品出库"));
    auto* label =
        qobject_cast<QLabel*>(w->findChild<QFormLayout*>()->labelForField(w->quantityBox()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), q("产品入库"));
    uiinput::retype(w->quantityBox(), q("100"));
    QTest::keyClick(w->quantityBox(), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  click(out);
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
            std::vector<std::string>{"出库数量100超过了库存90，确定要出库吗？"});
  EXPECT_EQ(model->data(model->index(0, 3)).toString(), q(""));
  EXPECT_EQ(page.stockLabel()->text(), q("库存：90"));

  click(page.findChild<QPushButton*>(q("保存到服务器")));
  EXPECT_EQ(prompts_.messages().back(), "系统启动后添加1条信息");
  EXPECT_EQ(rows("product", "`tockr`", 1).at(0).at(0), "130");
  EXPECT_EQ(page.stockLabel()->text(), q("库存：90"));
  saveShot(page, "stock_page");
}

TEST_F(StockWindowsTest, TheLedgerTakesAPersonOffPrintsAndShowsItsHistory) {
  BottlesPage page(*app_);
  page.setStaffPicker([] { return BottlesPage::StaffChoice{{"211", "孙三"}}; });
  uiinput::showActive(&page);
  page.pageShown();
  click(page.staffButton());
  prompts_.answerText("5");
  click(page.movementButton(Movement::TakeBottles));
  page.setStaffPicker([] { return BottlesPage::StaffChoice{{"212", "周四"}}; });
  click(page.staffButton());
  ASSERT_EQ(page.ledger().list().dataRowCount(), 2);

  // "打印" through a PDF set-up: the list with what each owes.
  const std::string pdf = (dir_ / "瓶箱台账.pdf").string();
  page.reportOutput()->setPrinterSetup([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  click(page.findChild<QPushButton*>(q("打印")));
  const std::string text = pdfText(pdf);
  for (const char* shown : {"城南奶站瓶箱台账", "孙三", "欠瓶数", "合计"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;

  // "移出台账": refused while 孙三 owes, done for 周四 after a yes.
  uiinput::clickRow(page.listView(), 0, 2);
  click(page.findChild<QPushButton*>(q("移出台账")));
  EXPECT_EQ(prompts_.messages().back(),
            "孙三的余数不为零（瓶：5，箱：0），瓶箱都还清后才能移出台账");
  uiinput::clickRow(page.listView(), 1, 2);
  prompts_.answer(FakePrompts::Button::Yes);
  click(page.findChild<QPushButton*>(q("移出台账")));
  EXPECT_EQ(prompts_.messages().back(), "已将周四移出瓶箱台账");
  EXPECT_EQ(page.ledger().list().dataRowCount(), 1);

  // "领还流水": today's movements, per person, exported from the window.
  click(page.findChild<QPushButton*>(q("领还流水")));
  MovementHistoryWindow* history = page.historyWindow();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  EXPECT_EQ(history->tabs()->currentIndex(), MovementHistoryWindow::kLedgerTab);
  EXPECT_EQ(history->history().staffTotals().row(1),
            (std::vector<std::string>{"211", "孙三", "5", "", "", ""}));
  EXPECT_EQ(history->noteLabel()->text(), q("瓶箱领还 1 条，出入库 0 条"));
  saveShot(*history, "movement_history_window");
  const auto book = dir_ / "领还流水.xlsx";
  history->output()->setOpener([](const std::string&) { return true; });
  prompts_.answerText(book.string());
  click(history->findChild<QPushButton*>(q("输出EXCEL")));
  const auto cells = readCells(book);
  EXPECT_EQ(cells.at("A1"), "城南奶站瓶箱领还流水");
  EXPECT_EQ(cells.at("A3"), "按员工合计");
  EXPECT_EQ(cells.at("B5"), "孙三");
  history->close();
}

TEST_F(StockWindowsTest, TheStockPageShowsOtherWorkstationsSavesAndTakesAnEntryBack) {
  ASSERT_TRUE(app_->relay().insert(
      "hrdb", "product",
      "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
      "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
      "'燕麦奶','1','瓶','1','2','10','0','1','1','1','1','1','x','*'," + sqlQuote(user_)));
  ASSERT_EQ(loadProductCache(app_->relay(), user_, app_->productCache()), CacheLoad::Loaded);
  MainWindow window(*app_);
  auto* page = window.pageAs<StockPage>(tab::kStock);
  ASSERT_NE(page, nullptr);
  page->setEntryRunner([](StockEntryWindow& w) {
    uiinput::retype(w.quantityBox(), q("8"));
    QTest::keyClick(w.quantityBox(), Qt::Key_Return);
  });
  uiinput::showActive(&window);
  window.showTab(tab::kStock);
  uiinput::clickRow(page->listView(), 0, 1);
  EXPECT_EQ(page->stockLabel()->text(), q("库存：10"));

  // A receipt typed against the wrong product is taken back.
  click(page->findChild<QPushButton*>(q("商品入库")));
  EXPECT_EQ(page->stockLabel()->text(), q("库存：18"));
  prompts_.answer(FakePrompts::Button::Yes);
  click(page->findChild<QPushButton*>(q("撤销登记")));
  EXPECT_EQ(prompts_.last().text, "撤销燕麦奶未保存的入库8吗？");
  EXPECT_EQ(page->stockLabel()->text(), q("库存：10"));

  // Another workstation saves a receipt; the page shown again says so.
  TempDir elsewhere;
  AppContext second(elsewhere.str(), cloudDeployment(), clock_, prompts_);
  signInLikeTheTest(second);
  ASSERT_EQ(loadProductCache(second.relay(), user_, second.productCache()), CacheLoad::Loaded);
  StockBook theirs(second);
  ASSERT_TRUE(theirs.load());
  ASSERT_TRUE(theirs.enter(StockBook::Kind::Receipt, 1, "30"));
  theirs.save();
  click(window.sideButton(tab::kHome));
  window.showTab(tab::kStock);
  uiinput::clickRow(page->listView(), 0, 1);
  EXPECT_EQ(page->stockLabel()->text(), q("库存：40"));

  // The list exported: the stock as the cloud holds it.
  const auto book = dir_ / "库存表.xlsx";
  page->reportOutput()->setOpener([](const std::string&) { return true; });
  prompts_.answerText(book.string());
  click(page->findChild<QPushButton*>(q("输出EXCEL")));
  EXPECT_EQ(readCells(book).at("A1"), "城南奶站库存表");
  EXPECT_EQ(readNumberCells(book).at("E4"), "40");
}

TEST_F(StockWindowsTest, TheCompanyPageIsReadOnlyUntilEditedAndSavesWhatIsTyped) {
  auto master = context("站长");
  CompanyPage page(*master);
  uiinput::showActive(&page);
  QLineEdit* end = page.box(CompanyPage::kEnd);
  EXPECT_EQ(page.box(CompanyPage::kStart)->text(), q("800"));
  EXPECT_EQ(page.box(CompanyPage::kName)->text(), q("城南奶站"));
  EXPECT_TRUE(end->isReadOnly());

  click(page.editButton());
  EXPECT_FALSE(end->isReadOnly());
  EXPECT_EQ(page.editButton()->text(), q("确认信息"));
  prompts_.clear();
  click(page.box(CompanyPage::kStart));
  EXPECT_EQ(prompts_.balloons(), std::vector<std::string>{CompanyInfo::kTimeBalloon});
  saveShot(page, "company_page_editing");

  uiinput::retype(end, q("17:30"));
  uiinput::retype(page.box(CompanyPage::kMail), q("a|b"));
  click(page.editButton());
  EXPECT_FALSE(end->isReadOnly());
  EXPECT_EQ(prompts_.messages().back(), "企业邮箱中不能有“|”、“\"”或“\\”");
  uiinput::retype(page.box(CompanyPage::kMail), q("ab@c.d"));
  click(page.editButton());
  EXPECT_TRUE(end->isReadOnly());
  EXPECT_EQ(page.editButton()->text(), q("修改信息"));
  EXPECT_EQ(end->text(), q("1730"));
  EXPECT_EQ(master->session().workhoursPiece(6), "ab@c.d");

  // An accountant may look, not change.
  auto accountant = context("会计");
  CompanyPage readOnly(*accountant);
  readOnly.show();
  prompts_.clear();
  click(readOnly.editButton());
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"权限不够！"});
  EXPECT_TRUE(readOnly.box(CompanyPage::kArea)->isReadOnly());
  EXPECT_EQ(readOnly.editButton()->text(), q("修改信息"));
}

TEST_F(StockWindowsTest, TheAreaWindowFillsEachLevelFromTheServiceAndComposesTheAddress) {
  using uiinput::chooseInCombo;
  AreaWindow window(*app_);
  window.show();
  ASSERT_EQ(window.list(0)->count(), 34);
  EXPECT_EQ(window.list(0)->currentIndex(), -1);
  EXPECT_EQ(window.idLabel(0)->text(), q("省级ID："));

  auto chooseDown = [&] {
    chooseInCombo(window.list(0), 11);  // 江苏
    chooseInCombo(window.list(1), q("无锡市"));
    chooseInCombo(window.list(2), q("梁溪区"));
    chooseInCombo(window.list(3), q("崇安寺街道"));
  };
  chooseInCombo(window.list(0), 11);
  EXPECT_EQ(window.idLabel(0)->text(), q("省级ID：12"));
  chooseDown();
  EXPECT_TRUE(window.idLabel(3)->text().startsWith(q("乡镇ID：320213")));
  uiinput::retype(window.detailBox(), q("人民中路1号"));
  saveShot(window, "area_window");

  // Another province empties the levels below.
  chooseInCombo(window.list(0), 0);
  EXPECT_EQ(window.list(1)->count(), 1);
  EXPECT_EQ(window.list(2)->count(), 0);
  EXPECT_EQ(window.list(3)->count(), 0);
  EXPECT_EQ(window.idLabel(2)->text(), q("县级ID："));
  chooseDown();
  // Enter in the address box is "确定", the window's default button.
  QTest::keyClick(window.detailBox(), Qt::Key_Return);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(window.address().value_or(q("(none)")), q("江苏无锡市梁溪区崇安寺街道人民中路1号"));

  // "确定" with nothing chosen leaves the target alone.
  AreaWindow empty(*app_);
  empty.show();
  click(empty.okButton());
  EXPECT_FALSE(empty.address());

  // A level that can't be fetched is said, not left silently empty.
  Deployment dead = cloudDeployment();
  dead.areaBase = "http://127.0.0.1:1";
  auto offline = context("超级管理员", &dead);
  AreaWindow cut(*offline);
  cut.show();
  prompts_.clear();
  chooseInCombo(cut.list(0), 0);
  EXPECT_EQ(cut.list(1)->count(), 0);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{AreaPicker::kFetchFailed});
}

// Each list is a search box: typed text lists the entries that hold it,
// one is picked from that list with the keys, or Enter takes the first;
// Enter there never closes the window, and text that matches nothing goes
// back to the chosen name.
TEST_F(StockWindowsTest, TheAreaListsAreSearchedByTypingAPartOfAName) {
  AreaWindow window(*app_);
  uiinput::showActive(&window);
  QLineEdit* province = window.list(0)->lineEdit();
  ASSERT_NE(province, nullptr);
  click(province);
  uiinput::type(province, q("苏"));
  QAbstractItemView* found = window.list(0)->completer()->popup();
  ASSERT_TRUE(uiinput::waitUntil([found] { return found->isVisible(); }));
  ASSERT_EQ(found->model()->rowCount(), 1);  // 江苏 only
  QTest::keyClick(found, Qt::Key_Down);
  QTest::keyClick(found, Qt::Key_Return);
  uiinput::settle();
  EXPECT_EQ(window.idLabel(0)->text(), q("省级ID：12"));
  ASSERT_GT(window.list(1)->count(), 10);

  // Enter with the search list closed takes the first city holding "锡".
  QLineEdit* city = window.list(1)->lineEdit();
  click(city);
  uiinput::type(city, q("锡"));
  QWidget* popup = window.list(1)->completer()->popup();
  if (popup->isVisible()) QTest::keyClick(popup, Qt::Key_Escape);
  QTest::keyClick(city, Qt::Key_Return);
  uiinput::settle();
  EXPECT_EQ(window.list(1)->currentText(), q("无锡市"));
  EXPECT_TRUE(window.idLabel(1)->text().startsWith(q("市级ID：3202")));
  EXPECT_GT(window.list(2)->count(), 3);
  EXPECT_TRUE(window.isVisible());
  EXPECT_NE(window.result(), QDialog::Accepted);

  // A name that is no county: nothing chosen, the box shows no stray text.
  QLineEdit* county = window.list(2)->lineEdit();
  click(county);
  uiinput::type(county, q("没有这个区"));
  popup = window.list(2)->completer()->popup();
  if (popup->isVisible()) QTest::keyClick(popup, Qt::Key_Escape);
  QTest::keyClick(county, Qt::Key_Return);
  EXPECT_EQ(county->text(), q(""));
  EXPECT_EQ(window.list(2)->currentIndex(), -1);
  EXPECT_EQ(window.list(3)->count(), 0);
  EXPECT_TRUE(window.isVisible());

  click(window.okButton());
  EXPECT_EQ(window.address().value_or(q("(none)")), q("江苏无锡市"));
}

}  // namespace
