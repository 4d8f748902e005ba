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
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "data/record_file.h"
#include "data/ui/text_grid_model.h"
#include "orders/order_entry.h"
#include "orders/orders_fixture.h"
#include "orders/stop_days.h"
#include "orders/ui/orders_page.h"
#include "orders/ui/service_skin.h"
#include "orders/ui/service_window.h"
#include "orders/ui/stops_page.h"
#include "station/ui/app_font.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "support/window_shots.h"

namespace {

using orderstest::day;
using Button = FakePrompts::Button;

void saveShot(QWidget& w, const QString& name) {
  if (qgetenv("MS_SCREENSHOT_DIR").isEmpty()) return;
  QApplication::processEvents();
  saveScreenshot(w.grab().toImage(), name);
}

class OrdersWindowsTest : public orderstest::OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    useChineseFont();
    serviceskin::layDownSkin(dir_.str());
  }
};

TEST_F(OrdersWindowsTest, OrdersPageQueriesTotalsAndEnablesEntryByRole) {
  OrdersPage page(*app_);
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

  // "结束日期：" puts the last day of the start date's month in the end box.
  page.setStartDate({2024, 1, 31});
  page.endCheck()->click();
  EXPECT_EQ(page.endDateBox()->date(), QDate(2024, 1, 31));
  page.setStartDate({2024, 2, 10});
  page.endCheck()->click();
  EXPECT_EQ(page.endDateBox()->date(), QDate(2024, 2, 29));

  const std::string d = day(2024, 6, 2).text();
  seed({{d, "11", "2", "酸牛奶", "瓶", 3},
        {d, "12", "2", "酸牛奶", "瓶", 4},
        {d, "12", "1", "鲜牛奶", "袋", 5}});
  page.endCheck()->setChecked(false);
  page.setStartDate({2024, 6, 2});
  page.queryButton()->click();
  const TextGrid& g = page.ordersGrid();
  ASSERT_EQ(g.dataRowCount(), 2);
  EXPECT_EQ(g.row(0), (std::vector<std::string>{"产品编号", "产品名称", "单位", "数量"}));
  EXPECT_EQ(g.row(1), (std::vector<std::string>{"2", "酸牛奶", "瓶", "7"}));
  EXPECT_EQ(g.row(2), (std::vector<std::string>{"1", "鲜牛奶", "袋", "5"}));
  EXPECT_EQ(g.columnWidth(1), 8 * 8 + 8);  // "产品名称": 8 GBK bytes
  EXPECT_EQ(page.noteLabel()->text(), QStringLiteral("2 种产品，3 行订单"));
  EXPECT_FALSE(page.progressCanvas()->isVisible());
  saveShot(page, "orders_page");

  // A failed read says so and leaves the lines shown.
  auto dead = deadContext();
  OrdersPage deadPage(*dead);
  deadPage.setStartDate({2024, 6, 2});
  deadPage.queryButton()->click();
  EXPECT_EQ(prompts_.messages().back().rfind("读取订单失败：", 0), 0u);
  EXPECT_EQ(deadPage.ordersGrid().dataRowCount(), 0);
}

TEST_F(OrdersWindowsTest, OrderEntryOpensOnceAndOnlyWhileAllowed) {
  QWidget main;
  auto* page = new OrdersPage(*app_, &main);
  page->pageShown();

  app_->session().orderEntryAllowed = false;
  page->openOrderEntry();
  EXPECT_EQ(page->serviceWindow(), nullptr);
  EXPECT_EQ(prompts_.messages().back(),
            std::string(kOrderEntryRefused) + cloudDeployment().staffSiteBase);

  app_->session().orderEntryAllowed = true;
  page->openOrderEntry();
  QPointer<ServiceWindow> first = page->serviceWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  page->openOrderEntry();  // raises the open one
  EXPECT_EQ(page->serviceWindow(), first.data());

  first->close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(page->serviceWindow(), nullptr);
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
  w.staffBox()->setText(QStringLiteral("11"));
  QTest::keyClick(w.staffBox(), Qt::Key_Return);
  EXPECT_EQ(w.nameLabel()->text(), QStringLiteral("刘强"));
  TextGrid& g = w.entry().grid();
  ASSERT_EQ(g.dataRowCount(), 1);
  EXPECT_FALSE(w.gridView()->model()->flags(w.gridView()->model()->index(0, 2)) &
               Qt::ItemIsEditable);
  EXPECT_TRUE(w.gridView()->model()->flags(w.gridView()->model()->index(0, 4)) &
              Qt::ItemIsEditable);

  // Down on the last row adds a row; Up takes the blank one away again.
  QApplication::setActiveWindow(&w);
  w.gridView()->setFocus();
  QApplication::processEvents();
  g.setCurrent(1, 4);
  QTest::keyClick(w.gridView(), Qt::Key_Down);
  EXPECT_EQ(g.dataRowCount(), 2);
  QTest::keyClick(w.gridView(), Qt::Key_Up);
  EXPECT_EQ(g.dataRowCount(), 1);
  const auto balloons = prompts_.balloons();
  EXPECT_NE(std::find(balloons.begin(), balloons.end(), ServiceWindow::kGridHint), balloons.end());
  EXPECT_TRUE(w.gridMenuRequested());
  saveShot(w, "service_window_loaded");

  // Order entry ends (the time window closed): no menu, and no typing.
  app_->session().orderEntryAllowed = false;
  EXPECT_FALSE(w.gridMenuRequested());
  EXPECT_EQ(prompts_.messages().back(), OrderEntry::kNoRight);
  QTest::qWait(1200);
  EXPECT_TRUE(w.timeWindowLabel()->text().endsWith(QStringLiteral("（已锁定）")));
  EXPECT_EQ(w.gridView()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(OrdersWindowsTest, ClosingOrExitingWithUnsavedRowsAsksFirst) {
  QWidget main;
  auto* w = new ServiceWindow(*app_, &main);
  QPointer<ServiceWindow> alive(w);
  QSignalSpy ended(w, &ServiceWindow::programEndRequested);
  w->show();
  w->staffBox()->setText(QStringLiteral("11"));
  prompts_.answerCancel();  // no renewal
  QTest::keyClick(w->staffBox(), Qt::Key_Return);
  w->entry().addRow();
  w->entry().grid().setCurrent(1, 1);
  ASSERT_EQ(w->entry().pickProduct({"2", "酸牛奶", "180g", "瓶"}), OrderEntry::Picked::Set);

  prompts_.answer(Button::No);
  w->closeButton()->click();
  EXPECT_TRUE(w->isVisible());
  prompts_.answer(Button::No);
  w->exitClicked();
  EXPECT_EQ(ended.count(), 0);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(prompts_.last().text, OrderEntry::kDiscard);

  prompts_.answer(Button::Yes);
  w->exitClicked();
  EXPECT_EQ(ended.count(), 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(count(), 0);
}

TEST_F(OrdersWindowsTest, StopsPageRecordsListsAndRemovesStops) {
  StopsPage page(*app_);
  for (const char* name : {"停送编辑框", "日期框_停送起始", "日期框_停送结束", "添加", "删除",
                           "查询", "返回", "停送今天高级表格", "停送历史高级表格"})
    EXPECT_NE(page.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;

  page.addButton()->click();
  EXPECT_EQ(prompts_.messages().back(), "请先选择配送员");
  page.staffBox()->setText(QStringLiteral("99"));
  page.addButton()->click();
  EXPECT_EQ(prompts_.messages().back(), "没有这个配送员");

  page.staffBox()->setText(QStringLiteral("12"));
  page.setRange({2024, 6, 1}, {2024, 6, 3});  // the test clock's today is 1 June
  page.addButton()->click();
  EXPECT_EQ(prompts_.balloons().back(), "已添加停送 3 天");
  ASSERT_EQ(page.todayGrid().dataRowCount(), 1);
  EXPECT_EQ(page.todayGrid().row(1), (std::vector<std::string>{"2024年6月1日", "12", "陈伟"}));
  ASSERT_EQ(page.historyGrid().dataRowCount(), 3);
  saveShot(page, "stops_page");

  // Delete the selected rows of the history after a yes.
  page.historyView()->selectionModel()->select(
      page.historyView()->model()->index(1, 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  page.historyView()->selectionModel()->select(
      page.historyView()->model()->index(2, 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  prompts_.answer(Button::Yes);
  page.deleteButton()->click();
  EXPECT_EQ(prompts_.last().text, "确定删除选中的 2 条停送记录吗？");
  ASSERT_EQ(page.historyGrid().dataRowCount(), 1);
  EXPECT_EQ(page.historyGrid().cell(1, 0), "2024年6月1日");
  StopDays stops(app_->records());
  EXPECT_TRUE(stops.isStopDay("12", {2024, 6, 1}));
  EXPECT_FALSE(stops.isStopDay("12", {2024, 6, 3}));
}

}  // namespace
