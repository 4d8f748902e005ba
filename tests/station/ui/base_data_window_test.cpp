// The base-data window offscreen: the picker contract, the opening of views
// 1 and 2, column widths, the synchronisation check box, the toolbar, and the
// two edit windows.
#include "station/ui/base_data_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>

#include "retail/goods_catalog.h"
#include "retail/retail_text.h"
#include "retail/supplier_catalog.h"
#include "retail/ui/goods_edit_window.h"
#include "retail/ui/retail_views.h"
#include "retail/ui/supplier_edit_window.h"
#include "station/app_context.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace fs = std::filesystem;

namespace {

// What the mouse sends for a double click on a row: press, release, then
// the double click and its release.
void doubleClick(QTableView* v, int gridRow) {
  // gridRow counts data rows from 1 and maps to model row gridRow - 1. Column 1 is the name
  // column.
  const QPoint at = v->visualRect(v->model()->index(gridRow - 1, 1)).center();
  QTest::mousePress(v->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at);
}

// Builds a superuser session whose workhours string carries the station name 测试奶站 used in titles
// and export names. It opens the retail database and stores two suppliers and three goods, all
// from 光明乳业. Members are built in declaration order, so app is constructed after the clock and
// prompts it takes, and it is destroyed before them.
class BaseDataWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Session& s = app.session();
    s.user = "t1";
    s.role = "超级管理员";
    s.workhours = "\"|800|1700|测试奶站|0510-1|a@b.c|城东|||\"";
    // Splitting the workhours string is what makes the station name available; titles such as
    // 测试奶站本机商品 depend on it.
    s.splitWorkhours();
    ASSERT_TRUE(app.retail().open());
    for (const char* name : {"本店", "光明乳业"})
      ASSERT_TRUE(
          app.retail().execute("insert into 供货商(供货商名称,电话,地址,联系人,备注) "
                               "values (?,?,?,?,?)",
                               {name, "0510-8888", "无锡市滨湖区", "张经理", "乳制品"}));
    // The pinyin code goes into 拼音码 and the barcode into 备注; the picker's last column shows 备注.
    // Searching "nn" matches the two 牛奶 goods but not 全麦面包.
    addGood("鲜牛奶250ml", 3.5, "6901234567890");
    addGood("酸牛奶", 4.2, "6902");
    addGood("全麦面包", 12, "");
  }

  void addGood(const std::string& name, double price, const std::string& barcode) {
    ASSERT_TRUE(app.retail().execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {name, "250ml", "瓶", price, PinyinCode(name), barcode, "光明乳业"}));
  }

  void setOpening(BaseDataKind view, bool picker, const std::string& search = "") {
    // The target 零售 is set only in picker mode; maintenance openings leave it empty.
    app.baseDataOpening() = BaseDataOpening{view, picker, picker ? "零售" : "", search};
  }

  static void doubleClickRow(QTableView* v, int gridRow) { doubleClick(v, gridRow); }

  // The goods and supplier views, as the program registers them at start.
  std::vector<ScopedRegistration> retailViews = registerRetailViews();
  TempDir dir;
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 8, 7, 0}};
  FakePrompts prompts;
  AppContext app{dir.str(), Deployment{}, clock, prompts};
};

// Closes whatever modal window is still open after a while, so a window
// that should never have been shown fails the test instead of hanging it.
class ModalGuard {
 public:
  ModalGuard() {
    // After 3 s this closes whatever modal widget is active and records that it did. A picker that
    // was never shown leaves fired false.
    QTimer::singleShot(3000, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        fired = true;
        w->close();
      }
    });
  }
  bool fired = false;
};

TEST_F(BaseDataWindowTest, GoodsPickerHandsBackTheDoubleClickedRow) {
  setOpening(BaseDataKind::Goods, true, "nn");
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("测试奶站本机商品"));
  EXPECT_TRUE(w.listView(1)->isVisible());
  EXPECT_FALSE(w.listView(2)->isVisible());
  // In picker mode only the matches are listed, with the first one current.
  ASSERT_EQ(w.list(1).dataRowCount(), 2);  // the picker lists only the matches
  EXPECT_EQ(w.list(1).currentRow(), 1);

  doubleClickRow(w.listView(1), 2);
  ASSERT_TRUE(w.result().picked);
  // The cells are 序号, name, supplier, spec, unit, price, pinyin code and barcode. The price is
  // shown as 4.2, with no trailing zeros.
  EXPECT_EQ(w.result().row, (std::vector<std::string>{"2", "酸牛奶", "光明乳业", "250ml", "瓶",
                                                      "4.2", "snn", "6902"}));
  // Picking hides the window.
  EXPECT_FALSE(w.isVisible());
}

TEST_F(BaseDataWindowTest, EnterInTheFirstListPicksTheCurrentRow) {
  // "6902" matches only 酸牛奶's barcode; 6901234567890 does not contain it.
  setOpening(BaseDataKind::Goods, true, "6902");
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  w.show();
  ASSERT_EQ(w.list(1).dataRowCount(), 1);
  QTest::keyClick(w.listView(1), Qt::Key_Return);
  ASSERT_TRUE(w.result().picked);
  EXPECT_EQ(w.result().row[1], "酸牛奶");
}

TEST_F(BaseDataWindowTest, OutsidePickerModeNeitherDoubleClickNorEnterDoesAnything) {
  // Outside picker mode the search text is ignored and all three goods are listed.
  setOpening(BaseDataKind::Goods, false, "nn");
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  w.show();
  EXPECT_EQ(w.list(1).dataRowCount(), 3);  // maintenance lists every good
  doubleClickRow(w.listView(1), 2);
  QTest::keyClick(w.listView(1), Qt::Key_Return);
  EXPECT_FALSE(w.result().picked);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(BaseDataWindowTest, PickerThatFindsNothingIsNeverShown) {
  ModalGuard guard;
  // With no match the window is never opened. A balloon reports the failure, and the search text
  // stays in the opening state.
  const BaseDataPick p =
      BaseDataWindow::pick(app, nullptr, BaseDataKind::Goods, "零售", "没有的东西");
  EXPECT_FALSE(guard.fired);
  EXPECT_FALSE(p.picked);
  EXPECT_TRUE(p.nothingFound);
  EXPECT_EQ(prompts.balloons(), std::vector<std::string>{"<font>没有检索到相应的商品资料</font>"});
  EXPECT_EQ(app.baseDataOpening().searchText, "没有的东西");
}

TEST_F(BaseDataWindowTest, OneCallOpenersKeepTheOpeningState) {
  // The sale screen's picker, chosen by a double click.
  int rowsShown = 0;
  // A zero-delay timer fires inside pick's modal loop, so it can inspect and drive the window from
  // there.
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<BaseDataWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    rowsShown = w->list(1).dataRowCount();
    // Grid row 1 is the only match for 面包, which is 全麦面包.
    doubleClick(w->listView(1), 1);
  });
  const BaseDataPick p = BaseDataWindow::pick(app, nullptr, BaseDataKind::Goods, "零售", "面包");
  EXPECT_EQ(rowsShown, 1);
  ASSERT_TRUE(p.picked);
  EXPECT_EQ(p.row[1], "全麦面包");
  EXPECT_EQ(app.baseDataOpening().target, "零售");

  // Then the maintenance item: every good, picker off, and "退出" closes.
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<BaseDataWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    rowsShown = w->list(1).dataRowCount();
    uiinput::clickTool(w->findChild<QToolBar*>(QStringLiteral("工具条1")), QStringLiteral("退出"));
  });
  // The maintenance opener turns picker mode off and clears the target the earlier pick had left
  // behind.
  BaseDataWindow::open(app, nullptr, BaseDataKind::Goods);
  EXPECT_EQ(rowsShown, 3);
  EXPECT_FALSE(app.baseDataOpening().picker);
  EXPECT_TRUE(app.baseDataOpening().target.empty());
}

// A stand-in for the cloud products' view, to drive the second list.
class ProductsStandIn : public BaseDataView {
 public:
  BaseDataKind kind() const override { return BaseDataKind::Products; }
  std::string captionSuffix() const override { return "商品信息-服务器商品"; }
  std::string exportSuffix() const override { return "-普通商品资料"; }
  std::vector<std::string> columns() const override { return {"ID", "品名", "规格", "单位"}; }
  void load(TextGrid& list) override {
    // The two added rows become grid rows 1 and 2, as the double click on row 2 handing back id 8
    // shows.
    list.setRowCount(1);
    list.addRow({"7", "鲜牛奶", "250ml", "瓶"});
    list.addRow({"8", "酸奶", "200g", "杯"});
  }
  void add(BaseDataWindow&) override {}
  void modify(BaseDataWindow&) override {}
  void remove(BaseDataWindow&) override {}
};

TEST_F(BaseDataWindowTest, ProductsPickByDoubleClickOnTheSecondListOnly) {
  auto standIn = registerBaseDataView(
      BaseDataKind::Products, [](AppContext&) { return std::make_unique<ProductsStandIn>(); });
  setOpening(BaseDataKind::Products, true);
  {
    BaseDataWindow w(app);
    ASSERT_TRUE(w.prepare());
    w.show();
    EXPECT_FALSE(w.listView(1)->isVisible());
    ASSERT_TRUE(w.listView(2)->isVisible());
    // Enter on the second list does not pick; only a double click there does.
    w.list(2).setCurrent(2, 0);
    QTest::keyClick(w.listView(2), Qt::Key_Return);
    EXPECT_FALSE(w.result().picked);
    doubleClickRow(w.listView(2), 2);
    ASSERT_TRUE(w.result().picked);
    EXPECT_EQ(w.result().row, (std::vector<std::string>{"8", "酸奶", "200g", "杯"}));
  }
  standIn = ScopedRegistration();  // gone again: no products view now
  setOpening(BaseDataKind::Products, false);
  BaseDataWindow none(app);
  // Once the products registration is dropped, prepare finds no view and returns false.
  EXPECT_FALSE(none.prepare());  // no view for the products: nothing to show
}

// The width is 8 pixels per GBK byte plus 8. 鲜牛奶特别长 is 6 characters, or 12 bytes, giving 8*12+8 =
// 104. "序号 " is 5 bytes, giving 48. A 13-digit barcode gives 8*13+8 = 112.
TEST_F(BaseDataWindowTest, ColumnsAreEightPixelsPerGbkByteAndEight) {
  addGood("鲜牛奶特别长", 1, "");  // 12 bytes, the longest name
  setOpening(BaseDataKind::Goods, false);
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  w.show();
  EXPECT_EQ(w.list(1).columnWidth(1), 104);
  EXPECT_EQ(w.listView(1)->horizontalHeader()->sectionSize(1), 104);
  EXPECT_EQ(w.list(1).columnWidth(0), 48);   // the title "序号 ", 5 bytes
  EXPECT_EQ(w.list(1).columnWidth(7), 112);  // a 13-digit barcode
  // A width of 0 hides the column.
  w.setColumnWidth(1, 1, 0);
  EXPECT_TRUE(w.listView(1)->horizontalHeader()->isSectionHidden(1));
  // Narrower than its title the column is not: the title shows whole.
  w.setColumnWidth(1, 1, 20);
  QHeaderView* header = w.listView(1)->horizontalHeader();
  EXPECT_FALSE(header->isSectionHidden(1));
  EXPECT_GE(header->sectionSize(1),
            header->fontMetrics().horizontalAdvance(QString::fromStdString(w.list(1).header(1))));
}

TEST_F(BaseDataWindowTest, SyncCheckBoxReadsAndWritesItsSetting) {
  // The check box starts from jmpz/tb. Each click writes 假 or 真 back at once.
  app.settings().writeSetting("jmpz", "tb", "真");
  setOpening(BaseDataKind::Suppliers, false);
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  w.show();
  auto* box = w.findChild<QCheckBox*>(QStringLiteral("本地与服务器同步"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(app.settings().readSetting("jmpz", "tb"), "假");
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(app.settings().readSetting("jmpz", "tb"), "真");
  EXPECT_TRUE(prompts.shown().empty());  // suppliers never ask to synchronise
}

TEST_F(BaseDataWindowTest, SyncAsksWhenTheTwoSidesDiffer) {
  // With synchronisation on and a cached product, preparing the goods view fills the second list
  // with 14 columns, 商城ID last. It asks the OK/Cancel question once and, on the default answer,
  // runs the registered sync hook.
  app.settings().writeSetting("jmpz", "tb", "真");
  ProductRow p;
  p.id = "7";
  p.name = "鲜牛奶";
  p.mallGoodsId = "m7";
  app.productCache().replace({p});
  int syncs = 0;
  auto sync = registerBaseDataGoodsSync([&](BaseDataWindow&) { ++syncs; });
  setOpening(BaseDataKind::Goods, false);
  {
    BaseDataWindow w(app);
    ASSERT_TRUE(w.prepare());
    EXPECT_EQ(w.list(2).columnCount(), 14);
    EXPECT_EQ(w.list(2).header(13), "商城ID");
    EXPECT_EQ(w.list(2).row(1)[13], "m7");
    ASSERT_EQ(prompts.texts(FakePrompts::Kind::OkCancel),
              std::vector<std::string>{BaseDataWindow::kSyncQuestion});
    EXPECT_EQ(syncs, 1);

    // The menu item "同步检测" of a right click on a row runs it too.
    w.show();
    int entries = 0;
    // The hook handles the next context menu shown. That menu has a single entry, and choosing it
    // runs the sync again.
    uiinput::whenShown<QMenu>([&](QMenu* menu) {
      entries = menu->actions().size();
      uiinput::chooseInMenu(menu, QStringLiteral("同步检测"));
    });
    uiinput::rightClickRow(w.listView(1), 0, 1);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(syncs, 2);
  }
  // Cancel runs nothing.
  prompts.clear();
  // With Cancel answered, the question is still asked on prepare, but the hook does not run and
  // the count stays at 2.
  prompts.answer(FakePrompts::Button::Cancel);
  {
    BaseDataWindow w(app);
    ASSERT_TRUE(w.prepare());
  }
  EXPECT_EQ(syncs, 2);
}

TEST_F(BaseDataWindowTest, ToolbarButtonsAndTheExport) {
  setOpening(BaseDataKind::Goods, false);
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  w.show();
  auto* bar = w.findChild<QToolBar*>(QStringLiteral("工具条1"));
  ASSERT_NE(bar, nullptr);
  QStringList texts;
  for (QAction* a : bar->actions())
    if (!a->isSeparator()) texts << a->text();
  // Separators are skipped; the order of the actions is part of what is checked.
  EXPECT_EQ(texts, (QStringList{"添加", "修改", "删除", "打印", "Excel", "退出"}));
  EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("Excel"))->toolTip(),
            QStringLiteral("导出到Excel"));

  // No spreadsheet program: the export says where the workbook is and
  // opens its folder when asked.
  std::vector<std::string> opened;
  // The opener fails for the workbook itself and succeeds for its folder, the second path. After
  // the Yes answer the folder is opened, and no error message appears.
  w.setWorkbookOpener([&](const std::string& path) {
    opened.push_back(path);
    return opened.size() > 1;  // the file finds no program, the folder opens
  });
  prompts.answer(FakePrompts::Button::Yes);
  uiinput::clickTool(bar, QStringLiteral("Excel"));
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_NE(prompts.last().text.find(w.lastExport()), std::string::npos);
  EXPECT_EQ(opened, (std::vector<std::string>{w.lastExport(),
                                              fs::path(w.lastExport()).parent_path().string()}));
  EXPECT_TRUE(fs::exists(w.lastExport()));
  // The export name combines the station name with 零售商品资料.
  EXPECT_NE(w.lastExport().find("测试奶站-零售商品资料"), std::string::npos);
  fs::remove(w.lastExport());

  // A role that may not edit goods is told so.
  prompts.clear();
  // The 配送员 role may not add goods, so 添加 only shows the permission message.
  app.session().role = "配送员";
  uiinput::clickTool(bar, QStringLiteral("添加"));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"权限不够！请联系管理员"});

  // Search by pinyin code (Enter in the box, or "查找"), then all again.
  auto* search = w.findChild<QLineEdit*>(QStringLiteral("编辑框1"));
  // Upper-case SNN still finds snn. Enter in the search box only searches; it neither picks nor
  // closes.
  uiinput::retype(search, QStringLiteral("SNN"));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_EQ(w.list(1).dataRowCount(), 1);
  EXPECT_EQ(w.list(1).cell(1, 1), "酸牛奶");
  EXPECT_TRUE(w.isVisible());  // Enter searched and nothing else
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("显示全部")), Qt::LeftButton);
  EXPECT_EQ(w.list(1).dataRowCount(), 3);
  uiinput::retype(search, QStringLiteral("nn"));
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("查找")), Qt::LeftButton);
  EXPECT_EQ(w.list(1).dataRowCount(), 2);

  uiinput::clickTool(bar, QStringLiteral("退出"));
  EXPECT_FALSE(w.isVisible());
}

TEST_F(BaseDataWindowTest, SuppliersViewOpensWithItsColumns) {
  setOpening(BaseDataKind::Suppliers, false);
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("测试奶站供应商资料"));
  EXPECT_EQ(w.list(1).header(1), "供应商名称");
  ASSERT_EQ(w.list(1).dataRowCount(), 2);
  EXPECT_EQ(w.list(1).row(2)[1], "光明乳业");
  // Suppliers open with the first data row selected.
  EXPECT_EQ(w.selectedRow(), 1);
}

TEST_F(BaseDataWindowTest, GoodsEditWindowRefillsTheCodeAndFocusesTheFailingBox) {
  TextGrid list(GoodsCatalog::columns());
  GoodsEditor editor(app.retail(), prompts, list);
  editor.beginAdd();
  GoodsEditWindow window(editor, app.productCache());
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("添加商品"));
  // Both suppliers are offered, none is preselected, and the unit choice has four entries.
  EXPECT_EQ(window.supplierChoice()->count(), 2);
  EXPECT_EQ(window.supplierChoice()->currentIndex(), -1);
  EXPECT_EQ(window.unitChoice()->count(), 4);

  window.nameBox()->setText(QStringLiteral("鲜羊奶250ml"));
  // Typing the name refills the pinyin code box, so 鲜羊奶250ml gives xyn250ml.
  EXPECT_EQ(window.codeBox()->text(), QStringLiteral("xyn250ml"));
  window.specBox()->setText(QStringLiteral("250ml"));
  // A price that is not a number is refused. The box is reset to 0, focus goes back to it, and the
  // window stays open.
  window.priceBox()->setText(QStringLiteral("abc"));
  window.unitChoice()->setEditText(QStringLiteral("瓶"));
  window.supplierChoice()->setCurrentIndex(1);
  QTest::mouseClick(window.submitButton(), Qt::LeftButton);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"单价不许小于等于0"});
  EXPECT_EQ(window.priceBox()->text(), QStringLiteral("0"));
  EXPECT_EQ(window.focusWidget(), window.priceBox());
  EXPECT_TRUE(window.isVisible());

  // 6.80 is accepted and stored, then shown as 6.8. The first cell is 序号, which is 1 in this
  // previously empty list.
  window.priceBox()->setText(QStringLiteral("6.80"));
  QTest::mouseClick(window.submitButton(), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Accepted);
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.row(1), (std::vector<std::string>{"1", "鲜羊奶250ml", "光明乳业", "250ml", "瓶",
                                                   "6.8", "xyn250ml", ""}));
}

TEST_F(BaseDataWindowTest, GoodsEditWindowInModifyModeHidesTheAddingParts) {
  TextGrid list(GoodsCatalog::columns());
  GoodsCatalog::fill(list, GoodsCatalog(app.retail(), prompts).all());
  GoodsEditor editor(app.retail(), prompts, list);
  // beginModify takes grid row 2, 酸牛奶, from the list filled above.
  ASSERT_TRUE(editor.beginModify(2));
  GoodsEditWindow window(editor, app.productCache());
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("修改商品"));
  EXPECT_EQ(window.submitButton()->text(), QStringLiteral("修改"));
  EXPECT_EQ(window.nameBox()->text(), QStringLiteral("酸牛奶"));
  EXPECT_EQ(window.codeBox()->text(), QStringLiteral("snn"));
  EXPECT_EQ(window.barcodeBox()->text(), QStringLiteral("6902"));
  EXPECT_EQ(window.supplierChoice()->currentText(), QStringLiteral("光明乳业"));
  // Modify mode hides the keep-adding box and the import button.
  EXPECT_FALSE(window.keepAddingBox()->isVisible());
  EXPECT_FALSE(window.importButton()->isVisible());
}

// A price goes from the view into the edit window and back to the fen:
// "修改" stores what the view shows, and the view shows what is stored.
TEST_F(BaseDataWindowTest, PricesKeepEveryFenThroughTheViewTheEditWindowAndBack) {
  // Each price has a fractional fen part, or is large, to check that nothing is lost on the way
  // between the double passed in, the text shown, the edit box and the database.
  const std::vector<std::string> prices = {"0.1", "0.2", "12345.67", "99999.99"};
  for (const std::string& p : prices) addGood("礼盒" + p, std::stod(p), "");
  setOpening(BaseDataKind::Goods, false);
  BaseDataWindow w(app);
  ASSERT_TRUE(w.prepare());
  uiinput::showActive(&w);
  auto* bar = w.findChild<QToolBar*>(QStringLiteral("工具条1"));
  for (const std::string& p : prices) {
    SCOPED_TRACE(p);
    const std::string name = "礼盒" + p;
    const int row = w.list(1).findRow(1, name);
    ASSERT_GE(row, 1);
    EXPECT_EQ(w.list(1).cell(row, 5), p);
    // clickRow takes a model row, one less than the grid row.
    uiinput::clickRow(w.listView(1), row - 1, 1);
    int edited = 0;
    // The hook changes only the spec and submits. edited shows that 修改 opened exactly one edit
    // window.
    uiinput::whenShown<GoodsEditWindow>([&](GoodsEditWindow* e) {
      ++edited;
      EXPECT_EQ(e->priceBox()->text().toStdString(), p);
      uiinput::retype(e->specBox(), QStringLiteral("500ml"));
      uiinput::click(e->submitButton());
    });
    uiinput::clickTool(bar, QStringLiteral("修改"));
    EXPECT_EQ(edited, 1);
    const int after = w.list(1).findRow(1, name);
    EXPECT_EQ(w.list(1).cell(after, 3), "500ml");
    EXPECT_EQ(w.list(1).cell(after, 5), p);
    // The stored 单价 must read back as exactly the same text as the view shows.
    RecordSet stored = app.retail().query("select * from 商品资料 where 名称=?", {name});
    EXPECT_EQ(stored.text("单价"), p);
    EXPECT_EQ(stored.text("规格"), "500ml");
  }
  // Read again from the database, the view shows the same.
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("显示全部")), Qt::LeftButton);
  for (const std::string& p : prices)
    EXPECT_EQ(w.list(1).cell(w.list(1).findRow(1, "礼盒" + p), 5), p);
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(BaseDataWindowTest, SupplierEditWindowStoresTheMainBusinessWithoutLineBreaks) {
  TextGrid list(SupplierCatalog::columns());
  SupplierEditor editor(app.retail(), prompts, list);
  editor.beginAdd();
  SupplierEditWindow window(editor);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("供货商资料【添加】"));
  EXPECT_EQ(window.focusWidget(), window.nameBox());
  // The surrounding spaces are trimmed from the name, and the line break is dropped from the main
  // business before it is stored in 备注.
  window.nameBox()->setText(QStringLiteral(" 伊利 "));
  window.businessBox()->setPlainText(QStringLiteral("液奶\n酸奶"));
  QTest::mouseClick(window.submitButton(), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  RecordSet rs = app.retail().query("select * from 供货商 where 供货商名称=?", {"伊利"});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("备注"), "液奶酸奶");
  EXPECT_EQ(list.row(1)[1], "伊利");
}

}  // namespace
