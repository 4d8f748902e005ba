// The order windows over the real relay: the ordinary-orders page (its
// controls, the totals in the grid, order entry opened once), the service
// window (skin, labels, menu permission, keys, closing with unsaved rows) and
// the stops page. With MS_SCREENSHOT_DIR set, each is saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "data/record_file.h"
#include "data/ui/text_grid_model.h"
#include "orders/order_entry.h"
#include "orders/orders_fixture.h"
#include "orders/stop_days.h"
#include "orders/ui/delivery_list_window.h"
#include "orders/ui/mall_statistics_page.h"
#include "orders/ui/orders_page.h"
#include "orders/ui/service_skin.h"
#include "orders/ui/service_window.h"
#include "orders/ui/stops_page.h"
#include "people/ui/people_views.h"
#include "products/ui/product_views.h"
#include "shell/ui/main_window.h"
#include "station/ui/app_font.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "station/ui/qt_prompts.h"
#include "support/modal_answers.h"
#include "support/ui_input.h"
#include "support/window_shots.h"

namespace {

using orderstest::day;
using Button = FakePrompts::Button;
using namespace uiinput;

void saveShot(QWidget& w, const QString& name) {
  if (qgetenv("MS_SCREENSHOT_DIR").isEmpty()) return;
  QApplication::processEvents();
  saveScreenshot(w.grab().toImage(), name);
}

// A staff member's id typed into the service window's staff box, and Enter.
void enterStaff(ServiceWindow& w, const char* id) {
  QTest::mouseClick(w.staffBox(), Qt::LeftButton);
  QTest::keyClick(w.staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w.staffBox(), QString::fromUtf8(id));
  QTest::keyClick(w.staffBox(), Qt::Key_Return);
  settle();
}

// Typed into the grid as a person does: the first key opens the cell's
// editor, the others go where the focus then is, Enter ends the edit.
void typeInGrid(QTableView* view, const char* text) {
  for (const char* c = text; *c; ++c)
    QTest::keyClick(c == text ? static_cast<QWidget*>(view) : QApplication::focusWidget(), *c);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
}

class OrdersWindowsTest : public orderstest::OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    useChineseFont();
    serviceskin::layDownSkin(dir_.str());
    views_.push_back(registerStaffView());
    for (ScopedRegistration& r : registerProductViews()) views_.push_back(std::move(r));
  }

  // The test's station with the program's own message boxes, answered by
  // keys (ModalAnswers).
  std::unique_ptr<AppContext> qtContext(QtPrompts& prompts) {
    auto app = context("超级管理员", nullptr, &prompts);
    app->session().orderEntryAllowed = true;
    app->staffCache().replace(*app_->staffCache().snapshot());
    app->productCache().replace(*app_->productCache().snapshot());
    return app;
  }

  // The staff and product views of the pickers, as the program has them.
  std::vector<ScopedRegistration> views_;
};

TEST_F(OrdersWindowsTest, OrdersPageQueriesTotalsAndEnablesEntryByRole) {
  OrdersPage page(*app_);
  page.resize(900, 500);
  page.show();
  for (const char* name : {"选择框2", "编辑框1", "选择框3", "日期框起始_订单", "选择框1",
                           "日期框结束_订单", "订单查询", "录入订单", "画板2", "高级表格_订奶"})
    EXPECT_NE(page.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
  EXPECT_FALSE(page.testOrdersButton()->isVisibleTo(&page));  // off in this deployment

  // "录入订单" by role, enabled when the page is shown.
  for (const auto& [role, enabled] : std::vector<std::pair<std::string, bool>>{{"超级管理员", true},
                                                                               {"站长", true},
                                                                               {"管理员", true},
                                                                               {"订单录入员", true},
                                                                               {"会计", false},
                                                                               {"配送员", false},
                                                                               {"", false}}) {
    auto ctx = context(role);
    OrdersPage p(*ctx);
    EXPECT_FALSE(p.entryButton()->isEnabled());
    p.pageShown();
    EXPECT_EQ(p.entryButton()->isEnabled(), enabled) << role;
  }

  // "结束日期：" puts the last day of the start date's month in the end box,
  // whether the click ticks it or not.
  auto clickEndBox = [&] {
    QTest::mouseClick(page.endCheck(), Qt::LeftButton, {},
                      QPoint(8, page.endCheck()->height() / 2));
  };
  page.setStartDate({2024, 1, 31});
  clickEndBox();
  EXPECT_TRUE(page.endCheck()->isChecked());
  EXPECT_EQ(page.endDateBox()->date(), QDate(2024, 1, 31));
  page.setStartDate({2024, 2, 10});
  clickEndBox();
  EXPECT_FALSE(page.endCheck()->isChecked());
  EXPECT_EQ(page.endDateBox()->date(), QDate(2024, 2, 29));

  const std::string d = day(2024, 6, 2).text();
  seed({{d, "11", "2", "酸牛奶", "瓶", 3},
        {d, "12", "2", "酸牛奶", "瓶", 4},
        {d, "12", "1", "鲜牛奶", "袋", 5}});
  page.setStartDate({2024, 6, 2});
  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  const TextGrid& g = page.ordersGrid();
  ASSERT_EQ(g.dataRowCount(), 2);
  EXPECT_EQ(g.row(0), (std::vector<std::string>{"产品编号", "产品名称", "单位", "数量"}));
  EXPECT_EQ(g.row(1), (std::vector<std::string>{"2", "酸牛奶", "瓶", "7"}));
  EXPECT_EQ(g.row(2), (std::vector<std::string>{"1", "鲜牛奶", "袋", "5"}));
  EXPECT_EQ(g.columnWidth(1), 8 * 8 + 8);  // "产品名称": 8 GBK bytes
  EXPECT_EQ(page.noteLabel()->text(), QStringLiteral("2 种产品，3 行订单"));
  EXPECT_FALSE(page.progressCanvas()->isVisible());
  saveShot(page, "orders_page");

  // One staff member, by the ticked box and Enter in the staff box.
  QTest::mouseClick(page.staffCheck(), Qt::LeftButton, {},
                    QPoint(8, page.staffCheck()->height() / 2));
  QTest::mouseClick(page.staffBox(), Qt::LeftButton);
  QTest::keyClicks(page.staffBox(), QStringLiteral("11"));
  QTest::keyClick(page.staffBox(), Qt::Key_Return);
  ASSERT_EQ(g.dataRowCount(), 1);
  EXPECT_EQ(g.row(1), (std::vector<std::string>{"2", "酸牛奶", "瓶", "3"}));

  // A failed read says so and leaves the lines shown. (A second context of
  // the same station folder: a record file is open in one context at a time.)
  app_->records().closeTable(StopDays::kTable);
  auto dead = deadContext();
  OrdersPage deadPage(*dead);
  deadPage.resize(900, 500);
  deadPage.show();
  deadPage.setStartDate({2024, 6, 2});
  QTest::mouseClick(deadPage.queryButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages().back().rfind("读取订单失败：", 0), 0u);
  EXPECT_EQ(deadPage.ordersGrid().dataRowCount(), 0);
}

TEST_F(OrdersWindowsTest, OrderEntryOpensOnceAndOnlyWhileAllowed) {
  QWidget main;
  auto* page = new OrdersPage(*app_, &main);
  page->resize(900, 500);
  main.show();
  page->pageShown();

  app_->session().orderEntryAllowed = false;
  QTest::mouseClick(page->entryButton(), Qt::LeftButton);
  EXPECT_EQ(page->serviceWindow(), nullptr);
  EXPECT_EQ(prompts_.messages().back(),
            std::string(kOrderEntryRefused) + cloudDeployment().staffSiteBase);

  app_->session().orderEntryAllowed = true;
  QTest::mouseClick(page->entryButton(), Qt::LeftButton);
  QPointer<ServiceWindow> first = page->serviceWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(main.isMinimized());
  QTest::mouseClick(page->entryButton(), Qt::LeftButton);  // raises the open one
  EXPECT_EQ(page->serviceWindow(), first.data());

  // Its close button closes it and brings the main window back.
  QTest::mouseClick(first->closeButton(), Qt::LeftButton);
  settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(page->serviceWindow(), nullptr);
  EXPECT_FALSE(main.isMinimized());
}

TEST_F(OrdersWindowsTest, ServiceWindowSkinLabelsAndLayout) {
  ServiceWindow w(*app_, nullptr);
  w.show();
  for (const char* name : {"左上", "上", "右上", "左", "中间", "右", "左下", "下", "右下"})
    ASSERT_NE(w.skinArea(QString::fromUtf8(name)), nullptr) << name;
  // The pictures the first start laid down are in their areas.
  for (int n = 1; n <= 8; ++n)
    EXPECT_TRUE(
        QFile::exists(serviceskin::skinFolder(dir_.str()) + QStringLiteral("/Skin-%1.bmp").arg(n)));
  EXPECT_FALSE(w.skinArea(QStringLiteral("上"))->pixmap().isNull());
  EXPECT_EQ(w.skinArea(QStringLiteral("上"))->height(), 30);

  EXPECT_EQ(w.roleLabel()->text(), QStringLiteral("澜汐禾岚：超级管理员"));
  EXPECT_EQ(w.timeWindowLabel()->text(), QStringLiteral("允许修改数据时间段：8:00至17:00"));
  EXPECT_EQ(w.dateBox()->date(), QDate(2024, 6, 2));  // tomorrow of the test clock
  EXPECT_EQ(w.entry().grid().row(0),
            (std::vector<std::string>{"ID", "乳品编号", "乳品名称", "单位", "数量"}));
  EXPECT_EQ(w.entry().grid().columnWidth(2), 600);

  // Resizing keeps the buttons at their distances from the right edge and
  // the B2B label 25 above the bottom.
  w.resize(1000, 560);
  QApplication::processEvents();
  EXPECT_EQ(w.minimiseButton()->geometry(), QRect(1000 - 101, 1, 27, 18));
  EXPECT_EQ(w.skinButton()->geometry(), QRect(1000 - 74, 1, 24, 18));
  EXPECT_EQ(w.closeButton()->geometry(), QRect(1000 - 50, 1, 44, 18));
  EXPECT_EQ(w.closeButton()->toolTip(), QStringLiteral("关闭"));
  EXPECT_EQ(w.b2bLabel()->x(), 15);
  EXPECT_GE(w.b2bLabel()->y(), 560 - 25);
  EXPECT_EQ(w.skinArea(QStringLiteral("右下"))->geometry().bottomRight(), QPoint(999, 559));
  // The red of the corner pictures is not part of the window.
  EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(w.mask().contains(QPoint(500, 300)));

  // The company page changed the hours: the label follows.
  app_->session().workhours = "'|835|1630|城南奶站|0510-1|a@b.c|城南||||";
  app_->session().splitWorkhours();
  w.workhoursChanged();
  EXPECT_EQ(w.timeWindowLabel()->text(), QStringLiteral("允许修改数据时间段：8:35至16:30"));
  saveShot(w, "service_window");
}

TEST_F(OrdersWindowsTest, ServiceWindowGridMenuKeysAndTimeLock) {
  seed({{day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "袋", 5}});
  ServiceWindow w(*app_, nullptr);
  w.show();
  QApplication::setActiveWindow(&w);
  enterStaff(w, "11");
  EXPECT_EQ(w.nameLabel()->text(), QStringLiteral("刘强"));
  TextGrid& g = w.entry().grid();
  ASSERT_EQ(g.dataRowCount(), 1);
  EXPECT_FALSE(w.gridView()->model()->flags(w.gridView()->model()->index(0, 2)) &
               Qt::ItemIsEditable);
  EXPECT_TRUE(w.gridView()->model()->flags(w.gridView()->model()->index(0, 4)) &
              Qt::ItemIsEditable);
  const auto hints = prompts_.balloons();
  EXPECT_NE(std::find(hints.begin(), hints.end(), ServiceWindow::kStaffHint), hints.end());

  // Down on the last row adds a row; Up takes the blank one away again.
  clickCell(w.gridView(), 0, OrderEntry::kNumber);
  QTest::keyClick(w.gridView(), Qt::Key_Down);
  EXPECT_EQ(g.dataRowCount(), 2);
  QTest::keyClick(w.gridView(), Qt::Key_Up);
  EXPECT_EQ(g.dataRowCount(), 1);
  const auto balloons = prompts_.balloons();
  EXPECT_NE(std::find(balloons.begin(), balloons.end(), ServiceWindow::kGridHint), balloons.end());

  // "增加" from the grid's menu, then a product picked into the new row by a
  // click in its "乳品编号" and a double click in the picker.
  ASSERT_TRUE(chooseFromViewMenu(w.gridView(), w.fileMenu(), QStringLiteral("增加")));
  ASSERT_EQ(g.dataRowCount(), 2);
  QTimer::singleShot(50, [] {
    auto* picker = qobject_cast<BaseDataWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    // The products are the second list of the base-data window.
    QTableView* list = picker->listView(2);
    const int row = picker->list(2).findRow(1, "酸牛奶");
    if (row < 1) {
      QTest::keyClick(picker, Qt::Key_Escape);
      FAIL() << "酸牛奶 is not in the picker";
    }
    const QPoint at = list->visualRect(list->model()->index(row - 1, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  });
  clickCell(w.gridView(), 1, OrderEntry::kProduct);
  EXPECT_EQ(g.row(2), (std::vector<std::string>{"", "2", "酸牛奶", "瓶", ""}));
  // "删除（&D）" takes the unsaved row away again, without asking.
  clickCell(w.gridView(), 1, OrderEntry::kNumber);
  ASSERT_TRUE(chooseFromViewMenu(w.gridView(), w.fileMenu(), QStringLiteral("删除（&D）")));
  EXPECT_EQ(g.dataRowCount(), 1);
  saveShot(w, "service_window_loaded");

  // Order entry ends (the time window closed): no menu, and no typing.
  app_->session().orderEntryAllowed = false;
  rightClick(w.gridView()->viewport(), cellCentre(w.gridView(), 0, 0));
  EXPECT_FALSE(w.fileMenu()->isVisible());
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kNoRight);
  QTest::qWait(1200);
  EXPECT_TRUE(w.timeWindowLabel()->text().endsWith(QStringLiteral("（已锁定）")));
  EXPECT_EQ(w.gridView()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(OrdersWindowsTest, OrdersAreEnteredWithTheKeysAlone) {
  seed({{day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "袋", 5}});
  ServiceWindow w(*app_, nullptr);
  w.show();
  QApplication::setActiveWindow(&w);
  enterStaff(w, "11");
  TextGrid& g = w.entry().grid();
  ASSERT_EQ(g.dataRowCount(), 1);
  QTableView* view = w.gridView();

  // Down from the last row makes a new one; Left to "乳品编号", the pinyin
  // initials and Enter pick 酸牛奶 and move on to "数量".
  clickCell(view, 0, OrderEntry::kNumber);
  QTest::keyClick(view, Qt::Key_Down);
  ASSERT_EQ(g.dataRowCount(), 2);
  for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Left);
  EXPECT_EQ(g.currentColumn(), OrderEntry::kProduct);
  typeInGrid(view, "snn");
  EXPECT_EQ(g.row(2), (std::vector<std::string>{"", "2", "酸牛奶", "瓶", ""}));
  EXPECT_EQ(g.currentColumn(), OrderEntry::kNumber);
  EXPECT_EQ(prompts_.balloons().back(), ServiceWindow::kSaveHint);
  typeInGrid(view, "4");
  EXPECT_EQ(g.cell(2, OrderEntry::kNumber), "4");

  // Ctrl+S saves and says how many rows the day now holds of the save.
  prompts_.clear();
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(count("`staff`='11' and `product`='2' and `number`='4'"), 1);
  EXPECT_EQ(prompts_.balloons().back(), "已保存 1 行");
  EXPECT_TRUE(prompts_.messages().empty());
  EXPECT_FALSE(g.cell(2, OrderEntry::kId).empty());  // reloaded with its id

  // Delete asks before the stored row goes; 否 keeps it, 是 deletes it.
  clickCell(view, 1, OrderEntry::kNumber);
  prompts_.answer(Button::No);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(prompts_.last().text, "确定删除这一行订单吗？（酸牛奶）");
  EXPECT_EQ(count(), 2);
  prompts_.answer(Button::Yes);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(g.dataRowCount(), 1);

  // A product typed where the grid already has it is refused, and nothing
  // is saved by Ctrl+S once order entry has ended.
  QTest::keyClick(view, Qt::Key_Down);
  for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Left);
  typeInGrid(view, "1");
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kDuplicate);
  app_->session().orderEntryAllowed = false;
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kNoRight);
}

TEST_F(OrdersWindowsTest, TheGridMenuTakesARenewalBack) {
  const std::string d = day(2024, 6, 2).text();
  seed({{d, "11", "1", "鲜牛奶", "袋", 5},
        {d, "11", "2", "酸牛奶", "瓶", 3},
        {d, "12", "1", "鲜牛奶", "袋", 9}});
  ServiceWindow w(*app_, nullptr);
  w.show();
  QApplication::setActiveWindow(&w);
  enterStaff(w, "11");
  ASSERT_EQ(w.entry().grid().dataRowCount(), 2);

  prompts_.answer(Button::Yes);
  ASSERT_TRUE(
      chooseFromViewMenu(w.gridView(), w.fileMenu(), QStringLiteral("撤销续单（本配送员）")));
  EXPECT_EQ(prompts_.messages().back(), "已删除2024年6月2日配送员刘强（11）的订单 2 行");
  EXPECT_EQ(w.entry().grid().dataRowCount(), 0);
  EXPECT_EQ(count(), 1);

  prompts_.answer(Button::Yes);
  ASSERT_TRUE(
      chooseFromViewMenu(w.gridView(), w.fileMenu(), QStringLiteral("撤销续单（全部配送员）")));
  EXPECT_EQ(prompts_.messages().back(), "已删除2024年6月2日全部配送员的订单 1 行");
  EXPECT_EQ(count(), 0);
}

// A text shows whole in its label: on its one line, or wrapped onto as many
// lines as it needs, inside the window.
void expectShownWhole(QLabel* label) {
  const QRect in(label->mapTo(label->window(), QPoint(0, 0)), label->size());
  EXPECT_LE(in.right(), label->window()->width() - 1);
  const bool oneLine = label->width() >= label->fontMetrics().horizontalAdvance(label->text());
  EXPECT_TRUE(oneLine ||
              (label->wordWrap() && label->height() >= label->heightForWidth(label->width())))
      << label->text().toStdString() << " in " << label->width() << "x" << label->height();
}

TEST_F(OrdersWindowsTest, TheTotalsNoteShowsWholeOnThePageAtItsLeastWidth) {
  const std::string d = day(2024, 6, 2).text();
  seed({{d, "11", "2", "酸牛奶", "瓶", 3}, {d, "12", "1", "鲜牛奶", "袋", 5}});
  ASSERT_TRUE(StopDays(app_->records()).add("12", {2024, 6, 2}, {2024, 6, 2}).ok);
  MainWindow window(*app_);
  window.show();
  window.showTab(tab::kOrders);
  auto* page = window.pageAs<OrdersPage>(tab::kOrders);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    return window.tabControl()->x() == MainWindow::kSidePanelWidth && window.isEnabled();
  }));
  page->setStartDate({2024, 6, 2});
  QTest::mouseClick(page->queryButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(page->noteLabel()->text().endsWith(QStringLiteral("已跳过停送的配送员 1 人次")))
      << page->noteLabel()->text().toStdString();
  expectShownWhole(page->noteLabel());
  saveShot(window, "orders_page_note");
}

TEST_F(OrdersWindowsTest, DateBoxesOfferOnlyTheDaysOfTenDigitStamps) {
  // Every box whose day becomes a day stamp of the order table or the
  // record files.
  OrdersPage orders(*app_);
  StopsPage stops(*app_);
  MallStatisticsPage stats(*app_);
  ServiceWindow service(*app_, nullptr);
  DeliveryListWindow list(*app_, {2024, 6, 1}, QString());
  for (QWidget* w : std::initializer_list<QWidget*>{&orders, &stops, &stats, &service, &list})
    w->show();
  for (QDateEdit* box : {orders.startDateBox(), orders.endDateBox(), stops.fromBox(), stops.toBox(),
                         stats.startBox(), stats.endBox(), service.dateBox(), list.dayBox()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    QApplication::setActiveWindow(box->window());
    QTest::mouseClick(box, Qt::LeftButton);
    // Thirty years back from today's year, then three hundred on: the box
    // stays on days whose stamps have ten digits.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_PageDown);
    settle();
    EXPECT_EQ(DayStamp::of(pageparts::dayOf(box)).text().size(), 10u) << pageparts::dayOf(box).year;
    for (int i = 0; i < 30; ++i) QTest::keyClick(box, Qt::Key_PageUp);
    settle();
    EXPECT_EQ(DayStamp::of(pageparts::dayOf(box)).text().size(), 10u) << pageparts::dayOf(box).year;
  }
}

// A click on a part of a date box (day, month, year) and digits replace
// that part; the box takes the date once it is whole (Enter or Tab), not at
// the first digit.
TEST_F(OrdersWindowsTest, DatesAreTypedIntoThePartClicked) {
  OrdersPage orders(*app_);
  MallStatisticsPage stats(*app_);
  StopsPage stops(*app_);
  for (QWidget* w : std::initializer_list<QWidget*>{&orders, &stats, &stops}) w->show();
  for (QDateEdit* box : {orders.startDateBox(), stats.startBox(), stops.fromBox()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    QApplication::setActiveWindow(box->window());
    box->setDate(QDate(2024, 6, 2));
    std::vector<QDate> changes;
    QObject::connect(box, &QDateEdit::dateChanged, box, [&](QDate d) { changes.push_back(d); });
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    auto clickOn = [&](const QString& part) {
      ASSERT_TRUE(uiinput::clickOnText(edit, part)) << part.toStdString();
    };
    clickOn(QStringLiteral("02日"));
    QTest::keyClicks(box, QStringLiteral("20"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->date(), QDate(2024, 6, 20));
    clickOn(QStringLiteral("06月"));
    QTest::keyClicks(box, QStringLiteral("11"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(2024, 11, 20));
    clickOn(QStringLiteral("2024"));
    QTest::keyClicks(box, QStringLiteral("2025"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->date(), QDate(2025, 11, 20));
    // One change per date typed, never the day of the first digit.
    EXPECT_EQ(changes,
              (std::vector<QDate>{QDate(2024, 6, 20), QDate(2024, 11, 20), QDate(2025, 11, 20)}));
  }
}

TEST_F(OrdersWindowsTest, ClosingTheWindowWithUnsavedRowsAsksToSaveGiveUpOrStay) {
  seed({{day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "袋", 5}});
  QWidget main;
  main.show();
  auto* w = new ServiceWindow(*app_, &main);
  QPointer<ServiceWindow> alive(w);
  w->show();
  QApplication::setActiveWindow(w);
  enterStaff(*w, "11");
  typeIntoCell(w->gridView(), 0, OrderEntry::kNumber, QStringLiteral("7"));
  ASSERT_TRUE(w->entry().hasUnsavedChanges());

  // 取消: the window stays, nothing is written.
  prompts_.answer(Button::Cancel);
  QTest::mouseClick(w->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(prompts_.last().kind, FakePrompts::Kind::YesNoCancel);
  EXPECT_EQ(prompts_.last().text, OrderEntry::kSaveBeforeLeaving);
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(count("`number`='5'"), 1);

  // 是, but the staff box names someone else now: the save is refused, and a
  // save that did not go through keeps the window open.
  QTest::mouseClick(w->staffBox(), Qt::LeftButton);
  QTest::keyClick(w->staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w->staffBox(), QStringLiteral("12"));
  prompts_.answer(Button::Yes);
  QTest::mouseClick(w->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(prompts_.messages().back().rfind("配送员编号已改动", 0), 0u);
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(w->isVisible());

  // 是 with the box back on the loaded member: saved, and the window closes.
  QTest::keyClick(w->staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w->staffBox(), QStringLiteral("11"));
  prompts_.answer(Button::Yes);
  QTest::mouseClick(w->closeButton(), Qt::LeftButton);
  settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(count("`number`='7'"), 1);
  EXPECT_EQ(count(), 1);
}

TEST_F(OrdersWindowsTest, EndingTheProgramWithUnsavedRowsAsksOnceToSaveGiveUpOrStay) {
  enum class How { CloseMain, ExitButton, TrayExit };
  const struct {
    How how;
    Button answer;
    bool saved;
    bool ended;
  } cases[] = {
      {How::CloseMain, Button::Cancel, false, false}, {How::CloseMain, Button::Yes, true, true},
      {How::ExitButton, Button::No, false, true},     {How::TrayExit, Button::Cancel, false, false},
      {How::TrayExit, Button::No, false, true},       {How::TrayExit, Button::Yes, true, true},
  };
  seed({{day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "袋", 5}});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "how " << static_cast<int>(c.how) << ", answer " << static_cast<int>(c.answer));
    MainWindow window(*app_);
    window.show();
    QTest::mouseClick(window.sideButton(tab::kOrders), Qt::LeftButton);
    auto* orders = window.pageAs<OrdersPage>(tab::kOrders);
    ASSERT_NE(orders, nullptr);
    QTest::mouseClick(orders->entryButton(), Qt::LeftButton);
    ServiceWindow* w = orders->serviceWindow();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    enterStaff(*w, "11");
    typeIntoCell(w->gridView(), 0, OrderEntry::kNumber, QStringLiteral("7"));
    ASSERT_TRUE(w->entry().hasUnsavedChanges());

    prompts_.clear();
    prompts_.answer(c.answer);
    switch (c.how) {
      case How::CloseMain:
        window.close();
        break;
      case How::ExitButton:
        QTest::mouseClick(window.exitButton(), Qt::LeftButton);
        break;
      case How::TrayExit:
        // The tray icon's right click opens "系统"; its "退出（&Q）" by its key.
        w->trayMenu()->popup(QPoint(10, 10));
        QTest::keyClick(w->trayMenu(), Qt::Key_Q);
        break;
    }
    settle();
    // Asked once, whichever way the program was ended.
    EXPECT_EQ(prompts_.texts(FakePrompts::Kind::YesNoCancel),
              std::vector<std::string>{OrderEntry::kSaveBeforeLeaving});
    EXPECT_TRUE(prompts_.texts(FakePrompts::Kind::YesNo).empty());
    EXPECT_TRUE(prompts_.messages().empty());
    EXPECT_EQ(count("`number`='7'"), c.saved ? 1 : 0);
    EXPECT_EQ(window.isVisible(), !c.ended);
    ASSERT_TRUE(db()->run("UPDATE " + table() + " SET `number`='5'"));  // for the next case
  }
}

TEST_F(OrdersWindowsTest, ANewDateIsAskedAboutOnceAndTheGridStaysOnTheDayShown) {
  seed({{day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "袋", 5},
        {day(2024, 6, 3).text(), "11", "2", "酸牛奶", "瓶", 4}});
  QtPrompts qtPrompts;
  auto app = qtContext(qtPrompts);
  ModalAnswers answers;
  ServiceWindow w(*app, nullptr);
  w.show();
  QApplication::setActiveWindow(&w);
  settle();

  // Staff member 11 typed and Enter: tomorrow's rows.
  enterStaff(w, "11");
  ASSERT_EQ(w.entry().grid().dataRowCount(), 1);
  typeIntoCell(w.gridView(), 0, OrderEntry::kNumber, QStringLiteral("9"));
  ASSERT_TRUE(w.entry().hasUnsavedChanges());

  // Another day typed into the date box: the question whether to give up
  // the change is answered 否 (a second one, which must not come, 是).
  answers.add(Qt::Key_N);
  answers.add(Qt::Key_Y);
  QTest::mouseClick(w.staffBox(), Qt::LeftButton);
  QTest::keyClick(w.staffBox(), Qt::Key_Tab);
  ASSERT_TRUE(w.dateBox()->hasFocus());
  QTest::keyClicks(w.dateBox(), QStringLiteral("20240603"));
  QTest::keyClick(w.dateBox(), Qt::Key_Return);
  settle();
  EXPECT_EQ(answers.asked(), std::vector<std::string>{OrderEntry::kDiscard});
  // The grid and the box show the same day: the one the change was made on.
  ASSERT_TRUE(w.entry().day());
  EXPECT_EQ(w.dateBox()->date(), QDate(2024, 6, 2));
  EXPECT_EQ(*w.entry().day(), (LocalDateTime{2024, 6, 2}));
  EXPECT_EQ(w.entry().grid().cell(1, OrderEntry::kNumber), "9");

  // "保存（&S）" from the grid's menu writes into that day.
  rightClick(w.gridView()->viewport(), cellCentre(w.gridView(), 0, 0));
  ASSERT_TRUE(w.fileMenu()->isVisible());
  QTest::keyClick(w.fileMenu(), Qt::Key_S);
  settle();
  EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{
                          {day(2024, 6, 2).text(), "11", "1", "鲜牛奶", "袋", "9"},
                          {day(2024, 6, 3).text(), "11", "2", "酸牛奶", "瓶", "4"}}));
  EXPECT_EQ(answers.asked().size(), 1u);
}

TEST_F(OrdersWindowsTest, StopsPageRecordsListsAndRemovesStops) {
  StopsPage page(*app_);
  page.resize(740, 500);
  page.show();
  for (const char* name : {"停送编辑框", "日期框_停送起始", "日期框_停送结束", "添加", "删除",
                           "查询", "返回", "停送今天高级表格", "停送历史高级表格"})
    EXPECT_NE(page.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;

  QTest::mouseClick(page.addButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages().back(), "请先选择配送员");
  QTest::mouseClick(page.staffBox(), Qt::LeftButton);
  QTest::keyClicks(page.staffBox(), QStringLiteral("99"));
  QTest::mouseClick(page.addButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages().back(), "没有这个配送员");

  QTest::keyClick(page.staffBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(page.staffBox(), QStringLiteral("12"));
  page.setRange({2024, 6, 1}, {2024, 6, 3});  // the test clock's today is 1 June
  QTest::mouseClick(page.addButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.balloons().back(), "已添加停送 3 天");
  ASSERT_EQ(page.todayGrid().dataRowCount(), 1);
  EXPECT_EQ(page.todayGrid().row(1), (std::vector<std::string>{"2024年6月1日", "12", "陈伟"}));
  ASSERT_EQ(page.historyGrid().dataRowCount(), 3);
  saveShot(page, "stops_page");

  // The history's second and third rows, chosen with the mouse and Ctrl, are
  // deleted after a yes.
  QTableView* history = page.historyView();
  QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, cellCentre(history, 1, 0));
  QTest::mouseClick(history->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    cellCentre(history, 2, 0));
  prompts_.answer(Button::Yes);
  QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.last().text, "确定删除选中的 2 条停送记录吗？");
  ASSERT_EQ(page.historyGrid().dataRowCount(), 1);
  EXPECT_EQ(page.historyGrid().cell(1, 0), "2024年6月1日");
  StopDays stops(app_->records());
  EXPECT_EQ(stops.isStopDay("12", {2024, 6, 1}), StopDays::Stop::Stopped);
  EXPECT_EQ(stops.isStopDay("12", {2024, 6, 3}), StopDays::Stop::Delivers);
}

}  // namespace
