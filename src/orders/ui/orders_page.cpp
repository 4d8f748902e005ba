/*
 * Builds a filter row (staff, start and end dates), a button row, a wrapping note and a grid, then
 * fills the grid with per-product order totals from queryOrderTotals while a progress canvas shows
 * and hides around the work. A successful query stores its heading in heading_, so report() prints
 * the grid under the query that filled it. "录入订单" opens one ServiceWindow tracked by a QPointer
 * and minimises the main window; later clicks raise that window, and mayEndProgram and
 * workhoursChanged forward to it while it exists. The event filter shows hints and opens the staff
 * picker on a right click.
 */
#include "orders/ui/orders_page.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/clock.h"
#include "data/prompts.h"
#include "data/text.h"
#include "orders/order_entry.h"
#include "orders/order_reports.h"
#include "orders/order_totals.h"
#include "orders/test_orders.h"
#include "orders/ui/order_colours.h"
#include "orders/ui/service_window.h"
#include "station/app_context.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/progress_canvas.h"
#include "station/ui/qt_text.h"
#include "station/ui/report_print.h"

namespace {

using pageparts::fromQDate;
using pageparts::toQDate;

// A date box of the page, showing today.
QDateEdit* dateBox(const QString& name, QWidget* parent) {
  QDateEdit* box = pageparts::dateBox(name, parent);
  box->setDate(QDate::currentDate());
  return box;
}

}  // namespace

OrdersPage::OrdersPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kOrders, QStringLiteral("普通订单"), parent),
      app_(app),
      orders_(std::vector<std::string>{"产品编号", "产品名称", "单位", "数量"}) {
  QVBoxLayout* body =
      pageparts::pageLayout(this, QStringLiteral("普通订单"),
                            QStringLiteral("按日期和配送员合计订单，录入、续订明天的订单。"));
  auto* filters = new QGridLayout;
  filters->setHorizontalSpacing(8);
  staffCheck_ = new QCheckBox(QStringLiteral("员工编号："), this);
  staffCheck_->setObjectName(QStringLiteral("选择框2"));
  staffBox_ = new QLineEdit(this);
  staffBox_->setObjectName(QStringLiteral("编辑框1"));
  staffBox_->setPlaceholderText(QStringLiteral("右键选择配送员"));
  staffBox_->setMaximumWidth(150);
  // With no context menu, a right-button release reaches eventFilter, which opens the staff picker
  // in place of the edit menu.
  staffBox_->setContextMenuPolicy(Qt::PreventContextMenu);
  staffBox_->installEventFilter(this);
  startCheck_ = new QCheckBox(QStringLiteral("起始日期："), this);
  startCheck_->setObjectName(QStringLiteral("选择框3"));
  startCheck_->setChecked(true);
  startDate_ = dateBox(QStringLiteral("日期框起始_订单"), this);
  endCheck_ = new QCheckBox(QStringLiteral("结束日期："), this);
  endCheck_->setObjectName(QStringLiteral("选择框1"));
  endDate_ = dateBox(QStringLiteral("日期框结束_订单"), this);
  query_ = pageparts::namedButton(QStringLiteral("订单查询"), this);
  query_->setProperty("role", "primary");
  entry_ = pageparts::namedButton(QStringLiteral("录入订单"), this);
  entry_->setEnabled(false);  // enabled by role when the page is shown
  testOrders_ = pageparts::namedButton(QStringLiteral("压力测试"), this);
  // pageShown sets this again, so the button follows the current offer each time the page is
  // shown.
  testOrders_->setVisible(testOrdersOffered(app_));
  // Stop days have no other way in from the pages.
  stops_ = pageparts::namedButton(QStringLiteral("停送管理"), this);
  handout_ = pageparts::namedButton(QStringLiteral("交接单"), this);
  handout_->setToolTip(QStringLiteral("打印起始日期这一天每位配送员的配送交接单"));
  output_ = new ReportOutput(app_, this);
  filters->addWidget(staffCheck_, 0, 0);
  filters->addWidget(staffBox_, 0, 1);
  filters->addWidget(startCheck_, 0, 2);
  filters->addWidget(startDate_, 0, 3);
  filters->addWidget(endCheck_, 0, 4);
  filters->addWidget(endDate_, 0, 5);
  filters->setColumnStretch(6, 1);
  body->addLayout(filters);

  auto* tools = new QHBoxLayout;
  tools->addWidget(query_);
  tools->addWidget(entry_);
  tools->addWidget(testOrders_);
  tools->addWidget(stops_);
  tools->addWidget(handout_);
  tools->addSpacing(12);
  progress_ = new ProgressCanvas(this);
  progress_->setObjectName(QStringLiteral("画板2"));
  progress_->setFixedSize(220, 18);
  progress_->hide();
  tools->addWidget(progress_);
  tools->addStretch(1);
  body->addLayout(tools);
  // The note of the totals has a line of its own and wraps: with stopped
  // staff members it runs longer than the room beside the buttons.
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("标签_合计说明"));
  note_->setProperty("role", "note");
  note_->setWordWrap(true);
  body->addWidget(note_);

  ordersView_ =
      new GridView(orders_, QStringLiteral("高级表格_订奶"),
                   QStringLiteral("选择日期后点击“订单查询”，各产品的合计在这里列出"), this);
  // The filter only shows a hint when the grid gets focus; the grid's own events go on unchanged.
  ordersView_->installEventFilter(this);
  body->addWidget(ordersView_, 1);

  connect(query_, &QPushButton::clicked, this, &OrdersPage::queryTotals);
  connect(staffBox_, &QLineEdit::returnPressed, this, &OrdersPage::queryTotals);
  connect(entry_, &QPushButton::clicked, this, &OrdersPage::openOrderEntry);
  connect(endCheck_, &QCheckBox::clicked, this, &OrdersPage::endCheckClicked);
  connect(testOrders_, &QPushButton::clicked, this, &OrdersPage::runTestOrders);
  // The page only asks for the stops tab; the receiver of showTabRequested does the switching.
  connect(stops_, &QPushButton::clicked, this, [this] { emit showTabRequested(tab::kStops); });
  connect(handout_, &QPushButton::clicked, this, &OrdersPage::openHandoutSheets);
  installPricingMenu();
}

// The window deletes itself on close, and the QPointer then reads null, so this delete does
// nothing in that case.
OrdersPage::~OrdersPage() { delete service_.data(); }

ServiceWindow* OrdersPage::serviceWindow() const { return service_; }

void OrdersPage::setStartDate(const LocalDateTime& date) {
  startDate_->setDate(toQDate(date));
  // A range starts out as that one day.
  if (!endCheck_->isChecked()) endDate_->setDate(toQDate(date));
}

LocalDateTime OrdersPage::startDate() const { return fromQDate(startDate_->date()); }

void OrdersPage::pageShown() {
  orders_.setHeaders({"产品编号", "产品名称", "单位", "数量"});
  // This only enables the button: a role that fails the check leaves it as it was, never disabling
  // it.
  if (entryButtonEnabledFor(app_.session().role)) entry_->setEnabled(true);
  testOrders_->setVisible(testOrdersOffered(app_));
}

// With no window open the program may end; otherwise the window decides and may ask about its
// unsaved rows.
bool OrdersPage::mayEndProgram() { return !service_ || service_->mayEnd(); }

void OrdersPage::progress(int percent, const QString& caption, unsigned long colour) {
  progress_->show();
  // Values over 100 are clamped, so 105 draws a full bar rather than running past the canvas.
  drawProgress(*progress_, 100, std::min(percent, 100), colour, caption, true);
}

void OrdersPage::queryTotals() {
  TotalsFilter filter;
  filter.staffTicked = staffCheck_->isChecked();
  filter.staff = staffBox_->text().toStdString();
  filter.endTicked = endCheck_->isChecked();
  filter.start = fromQDate(startDate_->date());
  filter.end = fromQDate(endDate_->date());
  // The heading names the query as it was asked, before the wait.
  const ReportHeading heading = headingNow();
  const TotalsResult result = queryOrderTotals(app_, filter, [this](int p, const std::string& c) {
    progress(p, qs(c), ordercolours::kLoadingBar);
  });
  // Cleared before the outcome is known, so a refused or failed query leaves no stale note beside
  // the grid it kept.
  note_->clear();
  switch (result.kind) {
    case TotalsResult::Refused:
    case TotalsResult::Failed:
      // The grid keeps what it showed: a failure is never "no orders".
      progress_->hide();
      app_.prompts().message(result.message);
      return;
    // NoQuery takes the same path as Done: the grid is reset and filled from whatever lines the
    // result carries.
    case TotalsResult::NoQuery:
    case TotalsResult::Done:
      break;
  }
  // Cuts the grid back to a single row before the new lines are appended.
  orders_.setRowCount(1);
  // The heading is stored only on these paths, so after a failure report() still uses the last
  // successful query.
  heading_ = heading;
  const auto& lines = result.totals.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The loop covers the last tenth of the bar: with 4 lines, integer division gives 92, 95, 97
    // and 100.
    progress(90 + static_cast<int>((i + 1) * 10 / lines.size()),
             QStringLiteral("正在加载员工订单信息"), ordercolours::kLoadingBar);
    orders_.addRow(
        {lines[i].product, lines[i].milkname, lines[i].company, std::to_string(lines[i].total)});
  }
  orders_.fitColumnsToTexts();
  progress_->hide();
  // For example, 3 products over 12 rows reads "3 种产品，12 行订单"; an empty result reads "没有订单".
  QString note =
      lines.empty()
          ? QStringLiteral("没有订单")
          : QStringLiteral("%1 种产品，%2 行订单").arg(lines.size()).arg(result.totals.rows);
  if (result.totals.stoppedStaffDays > 0)
    note += QStringLiteral("；已跳过停送的配送员 %1 人次").arg(result.totals.stoppedStaffDays);
  note_->setText(note);
}

ReportHeading OrdersPage::headingNow() const {
  return orderreports::ordinaryHeading(app_, staffCheck_->isChecked(), ss(staffBox_->text()),
                                       fromQDate(startDate_->date()), endCheck_->isChecked(),
                                       fromQDate(endDate_->date()));
}

Report OrdersPage::report() const {
  // An empty title means no query has filled the grid yet, so the heading comes from the boxes as
  // they stand.
  return report::ofGrid(heading_.title.empty() ? headingNow() : heading_, orders_);
}

bool OrdersPage::openHandoutSheets() {
  // An unticked check box passes an empty staff id even when the box holds text.
  const std::string staff = staffCheck_->isChecked() ? ss(staffBox_->text()) : std::string();
  const orderreports::HandoutSheets sheets =
      orderreports::buildHandoutSheets(app_, fromQDate(startDate_->date()), staff);
  // A failure is reported before the empty case is looked at, so the two messages never both
  // appear.
  if (!sheets.ok) {
    app_.prompts().message(sheets.message);
    return false;
  }
  if (sheets.sheets.empty()) {
    app_.prompts().message("这一天没有要配送的订单");
    return false;
  }
  // With sheets made, a message still shows, ahead of the preview.
  if (!sheets.message.empty()) app_.prompts().message(sheets.message);
  output_->preview(sheets.sheets);
  return true;
}

void OrdersPage::openOrderEntry() {
  // showNormal brings the window back also when it was minimised, which can leave it hidden behind
  // its tray icon.
  if (service_) {
    service_->showNormal();
    service_->raise();
    service_->activateWindow();
    return;
  }
  if (!mayOpenOrderEntry(app_)) return;
  QWidget* main = window();
  service_ = new ServiceWindow(app_, main);
  // The relay function is read each time the window asks, so a later setViaRelay still takes
  // effect; with none set the answer is false.
  service_->setViaRelay([this] { return viaRelay_ && viaRelay_(); });
  connect(service_, &ServiceWindow::programEndRequested, this, &OrdersPage::programEndRequested);
  // The main window is minimised here; the service window restores it when it closes.
  main->showMinimized();
  service_->show();
  service_->raise();
  service_->activateWindow();
}

void OrdersPage::endCheckClicked() {
  // Runs on every click, ticking or unticking: a start on the 10th of a 30-day month sets the end
  // to the 30th.
  endDate_->setDate(toQDate(endOfMonth(fromQDate(startDate_->date()))));
}

void OrdersPage::runTestOrders() {
  // Checked again because the slot can be reached while the button is hidden.
  if (!testOrdersOffered(app_)) return;
  if (!app_.prompts().okCancel("压力测试会把2019年9月起半年的测试订单写入本站的订单表，"
                               "每天每名员工每种产品一行。确定要写入吗？",
                               "压力测试"))
    return;
  const TestOrders result = generateTestOrders(app_, [this](int d, int days) {
    // The bar follows the days written: day 45 of 180 draws 25%.
    progress(d * 100 / days, QStringLiteral("正在加载员工信息"), ordercolours::kTestOrdersBar);
  });
  progress_->hide();
  app_.prompts().message(result.message);
}

void OrdersPage::workhoursChanged() {
  if (service_) service_->workhoursChanged();
}

bool OrdersPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == staffBox_) {
    if (event->type() == QEvent::FocusIn)
      app_.prompts().balloon("<font>鼠标右键单击此处选择配送员</font>");
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      const BaseDataPick pick =
          BaseDataWindow::pick(app_, this, BaseDataKind::Staff, "主窗口.编辑框1");
      // A cancelled pick or an empty row leaves the box untouched; the first column of the picked
      // row becomes the staff id, and no query runs.
      if (pick.picked && !pick.row.empty()) staffBox_->setText(qs(pick.row[0]));
      // Consuming the release keeps the base filter from also handling the right click.
      return true;
    }
  } else if (watched == ordersView_ && event->type() == QEvent::FocusIn) {
    app_.prompts().balloon("<font>鼠标右键单击此处弹出菜单</font>");
  }
  return StationPage::eventFilter(watched, event);
}
