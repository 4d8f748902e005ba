/*
 * Runs the mall order statistics of MallStatistics from three buttons and acts on the resulting
 * grid through a pop-up menu. Each run copies the boxes into stats_ (readControls), takes the
 * heading with the same boxes, runs the statistic and then passes the result to filled, which
 * decides which heading later prints. The menu's price commands can invalidate a shown settlement,
 * so each is followed by settlementMayBeGone, which clears the label and emits settled with an
 * empty line. The delivery list window is opened once and reused through a QPointer until it is
 * closed.
 */
#include "orders/ui/mall_statistics_page.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "orders/order_reports.h"
#include "orders/ui/delivery_list_window.h"
#include "station/app_context.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"
#include "station/ui/report_print.h"

namespace {

QDateEdit* dateBox(const QString& name, QWidget* parent) {
  return pageparts::dateBox(name, parent, 140);
}

using pageparts::dayOf;

}  // namespace

// stats_ is created in the initialiser list, before the body builds the grid view on
// stats_->grid().
MallStatisticsPage::MallStatisticsPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kMallStatistics, QStringLiteral("商城订单统计"), parent),
      app_(app),
      stats_(std::make_unique<MallStatistics>(app)),
      output_(new ReportOutput(app, this)) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("商城订单统计"),
      QStringLiteral("商城售出的商品按日期和配送员汇总；右键单击表格可显示单价、扣除停送和结算。"));
  staff_ = new QLineEdit(this);
  staff_->setObjectName(QStringLiteral("B2C订单统计员工编辑框"));
  staff_->setPlaceholderText(QStringLiteral("配送员商城ID"));
  staff_->setContextMenuPolicy(Qt::PreventContextMenu);
  staff_->setMinimumWidth(130);
  // The filter serves both the right-click staff picker and the focus balloon.
  staff_->installEventFilter(this);
  const QDate today = QDate::currentDate();
  start_ = dateBox(QStringLiteral("起始日期框"), this);
  start_->setDate(today);
  endTicked_ = new QCheckBox(QStringLiteral("结束日期"), this);
  endTicked_->setObjectName(QStringLiteral("结束日期选择框"));
  end_ = dateBox(QStringLiteral("结束日期框"), this);
  end_->setDate(today);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  controls->addWidget(staff_);
  auto* startLabel = new QLabel(QStringLiteral("起始日期"), this);
  startLabel->setProperty("role", "field");
  controls->addWidget(startLabel);
  controls->addWidget(start_);
  controls->addWidget(endTicked_);
  controls->addWidget(end_);
  controls->addStretch();
  body->addLayout(controls);
  // The three statistics on a line of their own, so the boxes keep their room.
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch();
  // The three buttons are made in one loop and wired by their text; only 本地统计 gets the primary
  // role.
  for (const QString& text :
       {QStringLiteral("本地统计"), QStringLiteral("快速统计"), QStringLiteral("在线统计")}) {
    QPushButton* b = pageparts::namedButton(text, this);
    buttons->addWidget(b);
    if (text == QStringLiteral("本地统计")) {
      b->setProperty("role", "primary");
      connect(b, &QPushButton::clicked, this, &MallStatisticsPage::runLocal);
    } else if (text == QStringLiteral("快速统计")) {
      connect(b, &QPushButton::clicked, this, &MallStatisticsPage::runQuick);
    } else {
      connect(b, &QPushButton::clicked, this, &MallStatisticsPage::runOnline);
    }
  }
  // The day's delivery list per staff member, apart from the totals.
  QPushButton* delivery = pageparts::namedButton(QStringLiteral("配送单"), this);
  connect(delivery, &QPushButton::clicked, this, &MallStatisticsPage::openDeliveryList);
  buttons->addSpacing(16);
  buttons->addWidget(delivery);
  body->addLayout(buttons);
  statisticsView_ = new GridView(stats_->grid(), QStringLiteral("统计高级表格"),
                                 QStringLiteral("统计结果将在这里列出"), this);
  // With CustomContextMenu, a right click emits customContextMenuRequested, which pops up the menu
  // below.
  statisticsView_->setContextMenuPolicy(Qt::CustomContextMenu);
  statisticsView_->installEventFilter(this);
  body->addWidget(statisticsView_, 1);
  settlement_ = new QLabel(this);
  settlement_->setObjectName(QStringLiteral("统计结算标签"));
  settlement_->setProperty("role", "statusLine");
  settlement_->setProperty("tone", QStringLiteral("alert"));
  body->addWidget(settlement_);

  menu_ = new QMenu(QStringLiteral("统计"), this);
  // Each action gets its text as its object name; the runner is moved into the connected lambda.
  auto add = [this](const QString& text, std::function<void()> run) {
    QAction* a = menu_->addAction(text);
    a->setObjectName(text);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return a;
  };
  add(QStringLiteral("关闭价格"), [this] {
    stats_->closePrices();
    settlementMayBeGone();
  });
  add(QStringLiteral("显示单价"), [this] {
    // The boxes are copied first, so showUnitPrices sees their current values rather than those of
    // the last statistic.
    readControls();
    stats_->showUnitPrices();
    settlementMayBeGone();
  });
  add(QStringLiteral("扣除停送"), [this] {
    stats_->deductStops();
    settlementMayBeGone();
  });
  menu_->addSeparator();
  add(QStringLiteral("打印预览"), [this] { output_->preview({report()}); });
  add(QStringLiteral("打印"), [this] { output_->print({report()}); });
  add(QStringLiteral("输出EXCEL"), [this] { output_->exportWorkbook(report()); });
  // Only a successful settlement changes the label, and the signal carries the same text.
  add(QStringLiteral("费用结算"), [this] {
    if (stats_->settleCosts()) {
      settlement_->setText(qs(stats_->settlementLine()));
      emit settled(settlement_->text());
    }
  });
  // The position is relative to the viewport, so it is mapped from there to screen coordinates.
  connect(statisticsView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    menu_->popup(statisticsView_->viewport()->mapToGlobal(pos));
  });
}

MallStatisticsPage::~MallStatisticsPage() = default;

// The first action whose text matches, or null when none does.
QAction* MallStatisticsPage::action(const QString& text) const {
  for (QAction* a : menu_->actions())
    if (a->text() == text) return a;
  return nullptr;
}

void MallStatisticsPage::readControls() {
  stats_->staffFilter = staff_->text().toStdString();
  stats_->startDate = dayOf(start_);
  stats_->endTicked = endTicked_->isChecked();
  stats_->endDate = dayOf(end_);
}

void MallStatisticsPage::settlementMayBeGone() {
  // Nothing to do when no settlement is shown, or when stats_ still holds a settlement line; only
  // a shown line that stats_ no longer has is cleared and reported empty.
  if (settlement_->text().isEmpty() || !stats_->settlementLine().empty()) return;
  settlement_->clear();
  emit settled(QString());
}

void MallStatisticsPage::runLocal() {
  readControls();
  // Taken after readControls but before the run, with the same boxes the statistic uses.
  const ReportHeading heading = headingNow();
  filled(stats_->localStatistics(), heading);
}

void MallStatisticsPage::runQuick() {
  readControls();
  const ReportHeading heading = headingNow();
  filled(stats_->quickStatistics(), heading);
}

void MallStatisticsPage::runOnline() {
  readControls();
  const ReportHeading heading = headingNow();
  filled(stats_->onlineStatistics(), heading);
}

ReportHeading MallStatisticsPage::headingNow() const {
  return orderreports::mallHeading(app_, ss(staff_->text()), dayOf(start_), endTicked_->isChecked(),
                                   dayOf(end_));
}

// Success keeps the new heading; a failure that emptied the grid drops the heading so report()
// falls back to the boxes; a failure that left rows keeps the old heading that still matches them.
void MallStatisticsPage::filled(bool ok, const ReportHeading& heading) {
  settlementMayBeGone();
  if (ok) {
    heading_ = heading;
  } else if (stats_->grid().dataRowCount() == 0) {
    heading_ = {};  // a failed online read emptied the grid: no figures to head
  }
}

Report MallStatisticsPage::report() const {
  return report::ofGrid(heading_.title.empty() ? headingNow() : heading_, stats_->grid());
}

DeliveryListWindow* MallStatisticsPage::deliveryListWindow() const { return deliveryList_; }

void MallStatisticsPage::openDeliveryList() {
  // The list is for the start day only; the end box plays no part.
  const LocalDateTime day = dayOf(start_);
  // WA_DeleteOnClose deletes the window on close and the QPointer then reads null, so the next
  // click builds a new one parented to the page's top-level window.
  if (!deliveryList_) {
    deliveryList_ = new DeliveryListWindow(app_, day, staff_->text(), window());
    deliveryList_->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    // An open window takes the page's current day and staff before the refresh below.
    deliveryList_->dayBox()->setDate(start_->date());
    deliveryList_->staffBox()->setText(staff_->text());
  }
  // The result is not checked: refresh has already told the user why it failed, and the window is
  // shown either way.
  deliveryList_->refresh();
  deliveryList_->show();
  deliveryList_->raise();
  deliveryList_->activateWindow();
}

bool MallStatisticsPage::eventFilter(QObject* watched, QEvent* event) {
  // Picking answers the press and returns true, so the event goes no further.
  if (watched == staff_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    BaseDataPick p =
        BaseDataWindow::pick(app_, window(), BaseDataKind::Staff, "B2C订单统计员工编辑框");
    if (p.picked && p.row.size() >= 10) staff_->setText(qs(p.row[9]));
    return true;
  }
  if (event->type() == QEvent::FocusIn) {
    // A focus-in only shows a hint and is then passed on to StationPage.
    if (watched == staff_) app_.prompts().balloon("<font>鼠标右键单击此处选择配送员</font>");
    if (watched == statisticsView_) app_.prompts().balloon("<font>鼠标右键单击此处弹出菜单</font>");
  }
  return StationPage::eventFilter(watched, event);
}
