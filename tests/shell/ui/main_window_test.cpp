// The main window: its frame and pages, the side buttons, the slide of the
// tab control, the navigation of menus and page buttons, the function keys
// and the exit.
#include "shell/ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <memory>

#include "data/clock.h"
#include "data/record_file.h"
#include "data/ui/text_grid_model.h"
#include "orders/ui/mall_statistics_page.h"
#include "shell/ui/home_page.h"
#include "shell/ui/tools_page.h"
#include "station/app_context.h"
#include "station/settings.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "station/ui/theme.h"
#include "station/window_fit.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace {

using uiinput::chooseFromButtonMenu;

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A page that records what the main window hands it.
class RecordingPage : public StationPage {
 public:
  explicit RecordingPage(int index) : StationPage(index, QStringLiteral("记录页%1").arg(index)) {}
  void pageShown() override { ++shown; }
  void functionKey(int virtualKey) override { keys.push_back(virtualKey); }
  int shown = 0;
  std::vector<int> keys;
};

class MainWindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app{dir.str(), Deployment{}, clock, prompts};

  // Waits until the tab control has slid into its resting place.
  static bool settled(MainWindow& w) {
    return waitFor(
        [&] { return w.tabControl()->x() == MainWindow::kSidePanelWidth && w.isEnabled(); });
  }
};

TEST_F(MainWindowTest, OpensWithItsCaptionSizeAndFifteenPagesByIndex) {
  MainWindow window(app);
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("澜汐电子"));
  // Nothing remembered: most of the screen, at least the 900 × 540 the
  // pages are laid out for.
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  EXPECT_EQ(window.size(), windowfit::openingSize(QSize(900, 540), screen, std::nullopt));
  EXPECT_EQ(window.minimumSize(), QSize(900, 540));
  QStackedWidget* tabs = window.findChild<QStackedWidget*>(QStringLiteral("选择夹1"));
  ASSERT_EQ(tabs, window.tabControl());
  ASSERT_EQ(tabs->count(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(window.page(i)->index(), i);
  EXPECT_EQ(window.currentTab(), 0);
  EXPECT_EQ(tabs->geometry().left(), 160);
  EXPECT_EQ(tabs->width(), window.width() - 160);

  for (const char* name : {"透明标签3", "透明标签12"})
    EXPECT_NE(window.findChild<QLabel*>(QString::fromUtf8(name)), nullptr) << name;
  EXPECT_EQ(window.statusBar()->findChild<ProgressCanvas*>(QStringLiteral("画板2")),
            window.staffCanvas());
  EXPECT_EQ(window.statusBar()->findChild<ProgressCanvas*>(QStringLiteral("画板1")),
            window.productCanvas());

  window.showVersion(QStringLiteral("2.1.1"));
  EXPECT_EQ(window.versionLabel()->text(), QStringLiteral("Ver：2.1.1"));
  EXPECT_EQ(window.homePage()->findChild<QLabel*>(QStringLiteral("透明标签9"))->text(),
            QStringLiteral("软件版本：V2.1.1"));
  window.setOrderWindowText(QStringLiteral("允许修改订单时间段：8点00分 至 17点00分"));
  EXPECT_EQ(window.orderWindowLabel()->text(),
            QStringLiteral("允许修改订单时间段：8点00分 至 17点00分"));
}

TEST_F(MainWindowTest, TheSettlementOfTheStatisticsShowsInTheStatusLineInRed) {
  ProductRow milk;
  milk.id = "11";
  milk.name = "鲜牛奶";
  milk.com = "袋";
  milk.sales = "2.5";
  milk.mallGoodsId = "901";
  app.productCache().replace({milk});
  RecordFile& records = app.records();
  ASSERT_TRUE(records.openTable("订单"));
  // An order running on every day the date box offers.
  ASSERT_TRUE(records.append({"1", "n1", "901", "鲜牛奶", "3", "0", "1000051200", "9999993600", "1",
                              "4", "", "", "", "", "", "2.5"}));
  MainWindow window(app);
  window.show();
  window.setOrderWindowText(QStringLiteral("允许修改订单时间段：8点00分 至 17点00分"));
  QLabel* line = window.orderWindowLabel();
  const QColor red = theme::colour(theme::Colour::Danger);
  EXPECT_NE(line->palette().color(line->foregroundRole()), red);

  window.showTab(tab::kMallStatistics);
  ASSERT_TRUE(settled(window));
  auto* stats = window.pageAs<MallStatisticsPage>(tab::kMallStatistics);
  ASSERT_NE(stats, nullptr);
  QTest::mouseClick(stats->findChild<QPushButton*>(QStringLiteral("快速统计")), Qt::LeftButton);
  ASSERT_EQ(stats->statisticsGrid().dataRowCount(), 1);
  uiinput::MenuPick picked(QStringLiteral("费用结算"));
  uiinput::rightClickCell(stats->statisticsView(),
                          stats->statisticsView()->gridModel()->indexOfCell(1, 1));
  ASSERT_TRUE(picked.wait());
  uiinput::settle();
  EXPECT_TRUE(line->text().endsWith(QStringLiteral("合计：7.5元"))) << line->text().toStdString();
  EXPECT_EQ(line->palette().color(line->foregroundRole()), red);
  EXPECT_EQ(stats->settlementLabel()->text(), line->text());
  // "关闭价格": the prices the sum was made from are gone, and so is the sum,
  // on the page and in the status line, which shows the time window again.
  uiinput::MenuPick closed(QStringLiteral("关闭价格"));
  uiinput::rightClickCell(stats->statisticsView(),
                          stats->statisticsView()->gridModel()->indexOfCell(1, 1));
  ASSERT_TRUE(closed.wait());
  uiinput::settle();
  EXPECT_EQ(stats->settlementLabel()->text(), QString());
  EXPECT_EQ(line->text(), QStringLiteral("允许修改订单时间段：8点00分 至 17点00分"));
  EXPECT_NE(line->palette().color(line->foregroundRole()), red);
  // Settled again, then the statistic is run anew: the old sum goes too.
  QTest::mouseClick(stats->findChild<QPushButton*>(QStringLiteral("快速统计")), Qt::LeftButton);
  uiinput::MenuPick settledAgain(QStringLiteral("费用结算"));
  uiinput::rightClickCell(stats->statisticsView(),
                          stats->statisticsView()->gridModel()->indexOfCell(1, 1));
  ASSERT_TRUE(settledAgain.wait());
  uiinput::settle();
  EXPECT_TRUE(line->text().endsWith(QStringLiteral("合计：7.5元"))) << line->text().toStdString();
  QTest::mouseClick(stats->findChild<QPushButton*>(QStringLiteral("快速统计")), Qt::LeftButton);
  EXPECT_EQ(stats->settlementLabel()->text(), QString());
  EXPECT_EQ(line->text(), QStringLiteral("允许修改订单时间段：8点00分 至 17点00分"));
  // The time window's text that follows is not red.
  window.setOrderWindowText(QStringLiteral("允许修改订单时间段：7点00分 至 20点00分"));
  EXPECT_NE(line->palette().color(line->foregroundRole()), red);
}

// The widest grid of a page.
QAbstractItemView* widestGrid(QWidget* page) {
  QAbstractItemView* widest = nullptr;
  for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>()) {
    if (v->isVisibleTo(page) && (!widest || v->width() > widest->width())) widest = v;
  }
  return widest;
}

TEST_F(MainWindowTest, PagesAndTheirGridsGrowWithTheWindowAndItsSizeIsRemembered) {
  auto* window = new MainWindow(app);
  window->resize(900, 540);  // the least size, whatever the screen
  window->show();
  const int pagesWithGrids[] = {tab::kMallOrders,     tab::kOrders, tab::kStops,  tab::kMallGoods,
                                tab::kMallStatistics, tab::kStock,  tab::kBottles};
  std::map<int, int> narrow;
  for (int index : pagesWithGrids) {
    window->showTab(index);
    ASSERT_TRUE(settled(*window));
    QAbstractItemView* grid = widestGrid(window->page(index));
    ASSERT_NE(grid, nullptr) << index;
    narrow[index] = grid->width();
  }

  // A larger screen: the side panel keeps its width, every page takes the
  // rest (none pinned to the right with a band beside it) and the grids
  // grow with it.
  window->resize(1366, 768);
  uiinput::settle();
  for (int index = 0; index < tab::kPageCount; ++index) {
    SCOPED_TRACE(index);
    window->showTab(index);
    ASSERT_TRUE(settled(*window));
    const QRect page(window->page(index)->mapTo(window, QPoint(0, 0)), window->page(index)->size());
    EXPECT_EQ(page.left(), MainWindow::kSidePanelWidth);
    EXPECT_EQ(page.right(), window->width() - 1);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("sidePanel"))->width(),
              MainWindow::kSidePanelWidth);
    if (narrow.count(index)) {
      EXPECT_GE(widestGrid(window->page(index))->width(), narrow[index] + 400);
    }
  }

  // The size is kept when the program ends, and the next window opens at it
  // as far as the screen holds it.
  QTest::mouseClick(window->exitButton(), Qt::LeftButton);
  delete window;
  EXPECT_EQ(app.settings().get(setting::kMainWindowSize), "1366x768");
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  MainWindow again(app);
  EXPECT_EQ(again.size(), QSize(1366, 768).boundedTo(screen).expandedTo(QSize(900, 540)));
}

TEST_F(MainWindowTest, SideButtonsBringTheirPagesAndActLikeRadioButtons) {
  MainWindow window(app);
  window.show();
  QSignalSpy clicked(&window, &MainWindow::sideButtonClicked);
  const std::pair<const char*, int> table[] = {
      {"商城订单", 1}, {"普通订单", 2}, {"设       置", 14}, {"关       于", 9}, {"首       页", 0},
  };
  for (const auto& [text, index] : table) {
    SCOPED_TRACE(text);
    auto* button = window.findChild<QPushButton*>(QString::fromUtf8(text));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(text));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.currentTab(), index);
    EXPECT_TRUE(settled(window));
    for (const auto& [other, otherIndex] : table)
      EXPECT_EQ(window.sideButton(otherIndex)->isChecked(), otherIndex == index) << other;
    ASSERT_FALSE(clicked.isEmpty());
    EXPECT_EQ(clicked.takeLast().at(0).toInt(), index);
  }
}

TEST_F(MainWindowTest, ShowTabSlidesInFromTheRightEdgeOnlyWhenThePageChanges) {
  StationPages pages = createDefaultPages(app);
  auto* recorder = new RecordingPage(5);
  delete pages[5];
  pages[5] = recorder;
  MainWindow window(app, pages);
  window.show();

  window.showTab(5);
  EXPECT_TRUE(window.isEnabled());
  EXPECT_EQ(window.currentTab(), 5);
  EXPECT_EQ(recorder->shown, 1);
  EXPECT_GT(window.tabControl()->x(), 160);  // starts outside, at the right edge
  EXPECT_TRUE(settled(window));

  // The same page again: nothing moves, the page is not told again.
  window.showTab(5);
  EXPECT_EQ(window.tabControl()->x(), 160);
  EXPECT_EQ(recorder->shown, 1);

  // An index outside the tab control changes nothing.
  window.showTab(15);
  window.showTab(-1);
  EXPECT_EQ(window.currentTab(), 5);
}

TEST_F(MainWindowTest, MenuItemsHaveTheirTextsAndBringTheirPages) {
  MainWindow window(app);
  window.show();
  ToolsPage* tools = window.toolsPage();
  ASSERT_NE(tools, nullptr);

  auto texts = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) out << a->text();
    return out;
  };
  EXPECT_EQ(tools->menuOne()->objectName(), QStringLiteral("菜单一"));
  EXPECT_EQ(texts(tools->menuOne()),
            QStringList({"企业信息", "商品录入", "员工录入", "订单录入", "初始化设置"}));
  EXPECT_EQ(tools->menuTwo()->objectName(), QStringLiteral("菜单二"));
  EXPECT_EQ(texts(tools->menuTwo()),
            QStringList({"开通商城", "产品录入", "员工注册", "商铺员工ID"}));
  EXPECT_EQ(tools->warehouseMenu()->objectName(), QStringLiteral("仓库管理"));
  EXPECT_EQ(texts(tools->warehouseMenu()), QStringList({"库存管理", "瓶箱管理"}));
  EXPECT_EQ(tools->toolButton(1)->menu(), tools->menuOne());
  EXPECT_EQ(tools->toolButton(2)->menu(), tools->menuTwo());
  EXPECT_EQ(tools->toolButton(3)->menu(), nullptr);
  EXPECT_EQ(tools->toolButton(4)->menu(), tools->warehouseMenu());
  // "开通商城" waits for the start-up to show it.
  EXPECT_FALSE(tools->openMallAction()->isVisible());

  // Each item by a click on its toolbar button and the keys in the menu.
  tools->openMallAction()->setVisible(true);  // as the start-up shows it
  const struct {
    int button;
    const char* text;
    int page;
  } items[] = {
      {1, "企业信息", 3},  {2, "开通商城", 12}, {2, "产品录入", 6},
      {4, "库存管理", 10}, {4, "瓶箱管理", 11},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.text);
    QTest::mouseClick(window.sideButton(14), Qt::LeftButton);
    ASSERT_EQ(window.currentTab(), 14);
    QToolButton* button = tools->toolButton(item.button);
    ASSERT_TRUE(chooseFromButtonMenu(button, button->menu(), QString::fromUtf8(item.text)));
    EXPECT_EQ(window.currentTab(), item.page);
  }
  QTest::mouseClick(window.sideButton(14), Qt::LeftButton);
  QTest::mouseClick(tools->toolButton(3), Qt::LeftButton);
  EXPECT_EQ(window.currentTab(), 7);

  // A menu that closes away from its button leaves the button unlit.
  QTest::mouseClick(window.sideButton(14), Qt::LeftButton);
  QCursor::setPos(window.mapToGlobal(QPoint(5, window.height() - 5)));
  QToolButton* first = tools->toolButton(1);
  first->setAttribute(Qt::WA_UnderMouse, true);
  EXPECT_FALSE(chooseFromButtonMenu(first, tools->menuOne(), QStringLiteral("没有这一项")));
  QApplication::processEvents();
  EXPECT_FALSE(first->testAttribute(Qt::WA_UnderMouse));
}

TEST_F(MainWindowTest, PageButtonsBringTheirPages) {
  MainWindow window(app);
  window.show();
  const struct {
    int from;
    const char* button;
    int to;
  } table[] = {{1, "商城跳转统计按钮", 8}, {4, "返回", 3}, {5, "返回", 3}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.button);
    window.showTab(row.from);
    auto* button = window.page(row.from)->findChild<QPushButton*>(QString::fromUtf8(row.button));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.currentTab(), row.to);
  }
}

TEST_F(MainWindowTest, FunctionKeysReachTheSaleAndBottlePagesOnlyWhenCurrent) {
  StationPages pages = createDefaultPages(app);
  auto* sale = new RecordingPage(7);
  auto* bottles = new RecordingPage(11);
  delete pages[7];
  delete pages[11];
  pages[7] = sale;
  pages[11] = bottles;
  MainWindow window(app, pages);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  const std::vector<Qt::Key> keys = {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
                                     Qt::Key_F8, Qt::Key_F9, Qt::Key_F11};
  const std::vector<int> codes = {114, 115, 116, 117, 119, 120, 122};
  auto pressAll = [&](QWidget* target) {
    for (Qt::Key k : keys) QTest::keyClick(target, k);
    // Keys without a function of their own are not passed on.
    QTest::keyClick(target, Qt::Key_F7);
    QTest::keyClick(target, Qt::Key_F10);
  };

  pressAll(&window);  // home page current: nobody hears them
  EXPECT_TRUE(sale->keys.empty());
  EXPECT_TRUE(bottles->keys.empty());

  window.showTab(7);
  pressAll(&window);
  EXPECT_EQ(sale->keys, codes);
  EXPECT_TRUE(bottles->keys.empty());

  // Wherever the focus is inside the program.
  sale->keys.clear();
  window.showTab(11);
  pressAll(window.sideButton(0));
  EXPECT_EQ(bottles->keys, codes);
  EXPECT_TRUE(sale->keys.empty());

  // Also while another window of the program is the active one.
  bottles->keys.clear();
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  pressAll(&other);
  EXPECT_EQ(bottles->keys, codes);
}

TEST_F(MainWindowTest, QrCheckBoxWritesItsStateToTheSettings) {
  MainWindow window(app);
  window.show();
  window.showTab(14);
  ToolsPage* tools = window.toolsPage();
  auto* box = tools->findChild<QCheckBox*>(QStringLiteral("选择框5"));
  ASSERT_EQ(box, tools->qrInBrowserBox());
  auto* hint = tools->findChild<QLabel*>("qrHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("如果您看不到二维码→\n请请勾选这里\n←"));

  // Set from the program (the start-up reads the setting back): nothing is written.
  tools->setQrInBrowser(true);
  EXPECT_EQ(app.settings().readSetting("jmpz", "ewm"), "");
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(tools->qrInBrowser());
  EXPECT_EQ(app.settings().readSetting("jmpz", "ewm"), "假");
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(app.settings().readSetting("jmpz", "ewm"), "真");

  auto* relay = tools->findChild<QCheckBox*>(QStringLiteral("选择框4"));
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->text(), QStringLiteral("读取数据网页中转"));
  QTest::mouseClick(relay, Qt::LeftButton, {}, QPoint(8, relay->height() / 2));
  EXPECT_TRUE(tools->readThroughWebRelay());
}

TEST_F(MainWindowTest, ResetSettingsAsksFirstAndDeletesOnlyOnOk) {
  MainWindow window(app);
  window.show();
  QTest::mouseClick(window.sideButton(14), Qt::LeftButton);
  ToolsPage* tools = window.toolsPage();
  auto reset = [&] {
    return chooseFromButtonMenu(tools->toolButton(1), tools->menuOne(),
                                QStringLiteral("初始化设置"));
  };
  namespace fs = std::filesystem;
  app.settings().writeSetting("b2b", "cookie", "sid=1");
  fs::create_directories(dir / "lxdz");
  writeFileBytes(dir / "lxdz" / "dingdan.key", "records");
  writeFileBytes(dir / "lxdz" / "tingsong.key", "kept");

  // Delivery staff may not reset the station: told so, and asked nothing.
  app.session().role = "配送员";
  ASSERT_TRUE(reset());
  EXPECT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.last().text, "权限不够！请联系管理员");
  EXPECT_TRUE(fs::exists(dir / "lxdz" / "dingdan.key"));
  app.session().role = "站长";

  prompts.answer(FakePrompts::Button::Cancel);
  ASSERT_TRUE(reset());
  EXPECT_EQ(prompts.last().kind, FakePrompts::Kind::OkCancel);
  EXPECT_EQ(app.settings().readSetting("b2b", "cookie"), "sid=1");
  EXPECT_TRUE(fs::exists(dir / "lxdz" / "dingdan.key"));

  prompts.answer(FakePrompts::Button::Ok);
  ASSERT_TRUE(reset());
  EXPECT_FALSE(fs::exists(app.settings().settingsPath()));
  EXPECT_FALSE(fs::exists(dir / "lxdz" / "dingdan.key"));
  EXPECT_TRUE(fs::exists(dir / "lxdz" / "tingsong.key"));
  // The program ends once the menu's action is over.
  EXPECT_EQ(prompts.last().text, "初始化设置已完成，请重新运行本系统。");
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, TheMascotFollowsTheWindowAndTheExitClosesEverything) {
  auto* window = new MainWindow(app);
  window->show();
  window->move(120, 90);
  MascotWindow* mascot = window->openMascot();
  ASSERT_NE(mascot, nullptr);
  EXPECT_EQ(window->openMascot(), mascot);
  EXPECT_TRUE(mascot->isVisible());
  EXPECT_TRUE(mascot->running());
  mascot->stop();  // no jitter while positions are compared
  EXPECT_EQ(mascot->size(), QSize(47, 48));
  EXPECT_TRUE(mascot->windowFlags() & Qt::FramelessWindowHint);
  // It sits on the side panel's logo, clear of the panel's texts.
  auto* spot = window->findChild<QLabel*>(QStringLiteral("mascotSpot"));
  ASSERT_NE(spot, nullptr);
  mascot->placeBesideOwner();
  const QRect onScreen(mascot->pos(), mascot->size());
  const QRect spotOnScreen(spot->mapToGlobal(QPoint(0, 0)), spot->size());
  EXPECT_TRUE(spotOnScreen.adjusted(-2, -2, 2, 2).contains(onScreen));
  auto* note = window->findChild<QLabel*>(QStringLiteral("brandNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(onScreen.intersects(QRect(note->mapToGlobal(QPoint(0, 0)), note->size())));
  // ... and the subtitle shows whole.
  EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text()));
  // Hours of trembling keep it within its reach.
  for (int i = 0; i < 20000; ++i) mascot->jitter(i % 3 == 0 ? 3 : (i * 7) % 8);
  EXPECT_LE((mascot->pos() - mascot->home()).manhattanLength(), 2 * MascotWindow::kJitterReach);

  const QPoint before = mascot->home();
  window->move(300, 260);
  EXPECT_TRUE(waitFor([&] { return mascot->pos() == mascot->home(); }))
      << mascot->x() << "," << mascot->y();
  EXPECT_EQ(mascot->home() - before, QPoint(180, 170));

  QWidget signIn;
  signIn.show();
  window->setSignInWindow(&signIn);
  bool stopped = false;
  window->setBeforeExit([&] { stopped = true; });
  QTest::mouseClick(window->exitButton(), Qt::LeftButton);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(mascot->isVisible());
  EXPECT_FALSE(signIn.isVisible());
  EXPECT_FALSE(window->isVisible());
  delete window;
}

TEST_F(MainWindowTest, GivenPagesArePluggedInAndMissingOnesArePlaceholders) {
  RecordingPage* shop = nullptr;
  StationPages pages = createDefaultPages(
      app, [&] { return shop = new RecordingPage(12); }, [] { return nullptr; });
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(pages[12], shop);
  MainWindow window(app, pages);
  EXPECT_EQ(window.page(12), shop);
  // The mall page's factory gave nothing: a page that says what it is for.
  ASSERT_NE(window.pageAs<PlaceholderPage>(13), nullptr);
  EXPECT_EQ(window.page(13)->index(), 13);
  window.show();
  QTest::mouseClick(window.sideButton(14), Qt::LeftButton);
  ToolsPage* tools = window.toolsPage();
  tools->openMallAction()->setVisible(true);  // as the start-up shows it
  ASSERT_TRUE(
      chooseFromButtonMenu(tools->toolButton(2), tools->menuTwo(), QStringLiteral("开通商城")));
  EXPECT_EQ(window.currentTab(), 12);
  EXPECT_EQ(shop->shown, 1);
}

}  // namespace
