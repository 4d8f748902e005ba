// The bottle ledger, stock and company pages and the delivery-area window:
// their buttons and keys reach the logic, the lists and labels show what it
// holds, and the area lists fill from the real station-cloud. With
// MS_SCREENSHOT_DIR set, each window is saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "data/ui/text_grid_model.h"
#include "shell/ui/main_window.h"
#include "station/cache_loaders.h"
#include "station/ui/app_font.h"
#include "station/ui/area_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "stock/ui/bottles_page.h"
#include "stock/ui/company_page.h"
#include "stock/ui/stock_page.h"
#include "support/station_fixture.h"
#include "support/window_shots.h"

namespace {

using stationtest::StationTest;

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
  window.showTab(tab::kBottles);
  EXPECT_EQ(page->bottleLabel()->text(), q("总瓶："));

  window.dispatchFunctionKey(119);  // F8: the staff picker
  TextGridModel* model = page->listView()->gridModel();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->data(model->index(0, 2)).toString(), q("钱一"));
  for (int hidden = 7; hidden <= 12; ++hidden)
    EXPECT_TRUE(page->listView()->isColumnHidden(hidden));
  EXPECT_EQ(page->bottleLabel()->text(), q("钱一欠0瓶"));

  prompts_.answerText("6");
  window.dispatchFunctionKey(114);  // F3: take bottles
  EXPECT_EQ(model->data(model->index(0, 3)).toString(), q("6"));
  EXPECT_EQ(page->bottleLabel()->text(), q("钱一欠6瓶"));
  prompts_.answerText("2");
  page->movementButton(Movement::TakeCrates)->click();
  EXPECT_EQ(page->crateLabel()->text(), q("钱一欠2箱"));

  page->totalsButton()->click();
  EXPECT_EQ(page->bottleLabel()->text(), q("总欠瓶数：6瓶"));
  EXPECT_EQ(page->crateLabel()->text(), q("总欠箱数：2箱"));
  saveShot(*page, "bottles_page");

  // The keys act on this page only.
  window.showTab(tab::kHome);
  prompts_.clear();
  window.dispatchFunctionKey(114);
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
  page.pageShown();
  TextGridModel* model = page.listView()->gridModel();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_TRUE(page.listView()->isColumnHidden(8));

  // No product chosen: said, no window.
  int windows = 0;
  page.setEntryRunner([&](StockEntryWindow&) { ++windows; });
  page.findChild<QPushButton*>(q("商品入库"))->click();
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(prompts_.messages().back(), "请先在列表中选择要入库的产品");

  page.listView()->setCurrentIndex(model->index(0, 0));
  EXPECT_EQ(page.nameLabel()->text(), q("纯牛奶"));
  EXPECT_EQ(page.stockLabel()->text(), q("库存：60"));
  page.setEntryRunner([&](StockEntryWindow& w) {
    ++windows;
    EXPECT_EQ(w.windowTitle(), q("产品入库"));
    EXPECT_EQ(w.nameBox()->text(), q("纯牛奶"));
    w.quantityBox()->setText(q("三十"));
    w.okButton()->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);  // refused: still open
    w.quantityBox()->setText(q("30"));
    emit w.quantityBox()->returnPressed();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    saveShot(w, "stock_entry_window");
  });
  page.findChild<QPushButton*>(q("商品入库"))->click();
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(model->data(model->index(0, 2)).toString(), q("30"));
  EXPECT_EQ(page.stockLabel()->text(), q("库存：90"));

  page.findChild<QPushButton*>(q("保存到服务器"))->click();
  EXPECT_EQ(prompts_.messages().back(), "系统启动后添加1条信息");
  EXPECT_EQ(rows("product", "`tockr`", 1).at(0).at(0), "130");
  EXPECT_EQ(page.stockLabel()->text(), q("库存：90"));
  saveShot(page, "stock_page");
}

TEST_F(StockWindowsTest, TheCompanyPageIsReadOnlyUntilEditedAndSavesWhatIsTyped) {
  auto master = context("站长");
  CompanyPage page(*master);
  page.show();
  QLineEdit* end = page.box(CompanyPage::kEnd);
  EXPECT_EQ(page.box(CompanyPage::kStart)->text(), q("800"));
  EXPECT_EQ(page.box(CompanyPage::kName)->text(), q("城南奶站"));
  EXPECT_TRUE(end->isReadOnly());

  page.editButton()->click();
  EXPECT_FALSE(end->isReadOnly());
  EXPECT_EQ(page.editButton()->text(), q("确认信息"));
  page.box(CompanyPage::kStart)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(prompts_.balloons(), std::vector<std::string>{CompanyInfo::kTimeBalloon});
  saveShot(page, "company_page_editing");

  end->setText(q("17:30"));
  page.box(CompanyPage::kMail)->setText(q("a|b"));
  page.editButton()->click();
  EXPECT_FALSE(end->isReadOnly());
  EXPECT_EQ(prompts_.messages().back(), "企业邮箱中不能有“|”、“\"”或“\\”");
  page.box(CompanyPage::kMail)->setText(q("ab@c.d"));
  page.editButton()->click();
  EXPECT_TRUE(end->isReadOnly());
  EXPECT_EQ(page.editButton()->text(), q("修改信息"));
  EXPECT_EQ(end->text(), q("1730"));
  EXPECT_EQ(master->session().workhoursPiece(6), "ab@c.d");

  // An accountant may look, not change.
  auto accountant = context("会计");
  CompanyPage readOnly(*accountant);
  prompts_.clear();
  readOnly.editButton()->click();
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"权限不够！"});
  EXPECT_TRUE(readOnly.box(CompanyPage::kArea)->isReadOnly());
  EXPECT_EQ(readOnly.editButton()->text(), q("修改信息"));
}

TEST_F(StockWindowsTest, TheAreaWindowFillsEachLevelFromTheServiceAndComposesTheAddress) {
  AreaWindow window(*app_);
  ASSERT_EQ(window.list(0)->count(), 34);
  EXPECT_EQ(window.list(0)->currentIndex(), -1);
  EXPECT_EQ(window.idLabel(0)->text(), q("省级ID："));

  emit window.list(0)->activated(11);  // 江苏
  EXPECT_EQ(window.idLabel(0)->text(), q("省级ID：12"));
  const int wuxi = window.list(1)->findText(q("无锡市"));
  ASSERT_GE(wuxi, 0);
  emit window.list(1)->activated(wuxi);
  const int liangxi = window.list(2)->findText(q("梁溪区"));
  ASSERT_GE(liangxi, 0);
  emit window.list(2)->activated(liangxi);
  const int town = window.list(3)->findText(q("崇安寺街道"));
  ASSERT_GE(town, 0);
  emit window.list(3)->activated(town);
  EXPECT_TRUE(window.idLabel(3)->text().startsWith(q("乡镇ID：320213")));
  window.detailBox()->setText(q("人民中路1号"));
  saveShot(window, "area_window");

  // Another province empties the levels below.
  emit window.list(0)->activated(0);
  EXPECT_EQ(window.list(1)->count(), 1);
  EXPECT_EQ(window.list(2)->count(), 0);
  EXPECT_EQ(window.list(3)->count(), 0);
  EXPECT_EQ(window.idLabel(2)->text(), q("县级ID："));
  emit window.list(0)->activated(11);
  emit window.list(1)->activated(window.list(1)->findText(q("无锡市")));
  emit window.list(2)->activated(window.list(2)->findText(q("梁溪区")));
  emit window.list(3)->activated(window.list(3)->findText(q("崇安寺街道")));
  window.okButton()->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(window.address().value_or(q("(none)")), q("江苏无锡市梁溪区崇安寺街道人民中路1号"));

  // "确定" with nothing chosen leaves the target alone.
  AreaWindow empty(*app_);
  empty.okButton()->click();
  EXPECT_FALSE(empty.address());

  // A level that can't be fetched is said, not left silently empty.
  Deployment dead = cloudDeployment();
  dead.areaBase = "http://127.0.0.1:1";
  auto offline = context("超级管理员", &dead);
  AreaWindow cut(*offline);
  prompts_.clear();
  emit cut.list(0)->activated(0);
  EXPECT_EQ(cut.list(1)->count(), 0);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{AreaPicker::kFetchFailed});
}

}  // namespace
