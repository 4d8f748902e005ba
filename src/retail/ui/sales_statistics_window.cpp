/*
 * A modal dialog that sums the goods sales of a day, month, year or ten-day span, for one supplier
 * or for all of them and optionally without unsold goods, as a list and two charts. Every control
 * ends in compute, which rebuilds query_ from the widgets through makeQuery and asks the
 * salesstats::Reader for the statistics and the takings per day. Those results are stored in
 * stats_ and revenue_, and renderCharts redraws both charts from them. Export, printing and
 * details read that stored state, so they describe the last computed query. The setters block
 * their own widget's signal while they sync it, so one change computes only once.
 */
#include "retail/ui/sales_statistics_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "data/prompts.h"
#include "data/ui/text_grid_model.h"
#include "retail/excel_export.h"
#include "retail/retail_opening.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"
#include "station/ui/report_print.h"

namespace {

// The largest number of goods the bar chart shows.
constexpr std::size_t kTopGoods = 10;

using pageparts::fromQDate;
using pageparts::toQDate;

// Yuan for the charts' axes (the figures themselves stay in fen).
double yuan(money::Cents c) { return static_cast<double>(c) / 100.0; }

}  // namespace

// The database is ensured first; if it does not end up open, no window is built. True only means
// the window ran, whatever the user did in it.
bool SalesStatisticsWindow::open(AppContext& app, PrinterFactory printers, QWidget* parent) {
  if (ensureRetailDatabase(app.retail(), app.prompts(), app.clock().now()) != RetailOpening::Open)
    return false;
  SalesStatisticsWindow window(app, std::move(printers), parent);
  window.exec();
  return true;
}

SalesStatisticsWindow::SalesStatisticsWindow(AppContext& app, PrinterFactory printers,
                                             QWidget* parent)
    : QDialog(parent),
      app_(app),
      printers_(std::move(printers)),
      reader_(app.retail()),
      list_(salesstats::listColumns()),
      details_(salesstats::detailColumns()),
      openWorkbook_([](const std::string& path) {
        // The default opener hands the local file to the desktop, and setWorkbookOpener can
        // replace it.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
      }) {
  setObjectName(QStringLiteral("商品销售统计"));
  setWindowTitle(QStringLiteral("商品销售统计"));
  setModal(true);
  resize(980, 680);
  output_ = new ReportOutput(app_, this);
  build();
  // setDate must follow build: it writes date_ and tenDays_ and runs the first Day-mode compute,
  // which uses the widgets build creates.
  setDate(app_.clock().now());
}

void SalesStatisticsWindow::build() {
  auto* layout = new QVBoxLayout(this);

  auto* bar = new QHBoxLayout;
  date_ = new QDateEdit(this);
  date_->setObjectName(QStringLiteral("日期框1"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(QStringLiteral("yyyy-M-d"));
  pageparts::typeableDates(date_);
  bar->addWidget(date_);
  bar->addWidget(new QLabel(QStringLiteral("供货商："), this));
  supplier_ = new QComboBox(this);
  supplier_->setObjectName(QStringLiteral("组合框1"));
  supplier_->setMinimumContentsLength(8);
  // On success the combo lists exactly the names returned. If they cannot be read, the
  // all-suppliers entry alone keeps the window usable.
  if (const auto names = reader_.suppliers()) {
    for (const std::string& n : *names) supplier_->addItem(qs(n));
  } else {
    supplier_->addItem(qs(salesstats::kAllSuppliers));
  }
  bar->addWidget(supplier_);
  QPushButton* month = pageparts::namedButton(QStringLiteral("查询月份"), this);
  QPushButton* year = pageparts::namedButton(QStringLiteral("查询年份"), this);
  tenDays_ = new QPushButton(this);
  tenDays_->setObjectName(QStringLiteral("十天按钮"));
  // Enter in the date box is for the date: no button answers it.
  tenDays_->setAutoDefault(false);
  bar->addWidget(month);
  bar->addWidget(year);
  bar->addWidget(tenDays_);
  hide_ = new QCheckBox(QStringLiteral("不显示销售数量为0的商品"), this);
  hide_->setObjectName(QStringLiteral("不显示销售数量为0的商品"));
  bar->addWidget(hide_);
  bar->addStretch();
  menu_ = new QMenu(QStringLiteral("导出功能"), this);
  menu_->setObjectName(QStringLiteral("导出功能"));
  // Each menu action is named by its own text and calls the given lambda when triggered.
  auto item = [this](const QString& text, auto slot) {
    QAction* a = menu_->addAction(text);
    a->setObjectName(text);
    connect(a, &QAction::triggered, this, slot);
  };
  item(QStringLiteral("导出到Excel"), [this] { exportToExcel(); });
  item(QStringLiteral("打印"), [this] { printList(); });
  item(QStringLiteral("打印到POS小票机"), [this] { printToReceiptPrinter(); });
  // list_.currentRow already counts data rows from 1, as showDetails expects.
  item(QStringLiteral("查看详情"), [this] { showDetails(list_.currentRow()); });
  auto* menuButton = new QToolButton(this);
  menuButton->setObjectName(QStringLiteral("导出功能按钮"));
  menuButton->setText(QStringLiteral("导出功能"));
  menuButton->setMenu(menu_);
  menuButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(menuButton);
  layout->addLayout(bar);

  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("标签2"));
  caption_->setProperty("role", "heading");
  layout->addWidget(caption_);

  // The charts above the list; the splitter lets the list take the room.
  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("统计分隔"));
  auto* charts = new QWidget(split);
  auto* chartRow = new QHBoxLayout(charts);
  chartRow->setContentsMargins(0, 0, 0, 0);
  revenueChart_ = new QChart;
  revenueChart_->setObjectName(QStringLiteral("每日营业额"));
  revenueChart_->legend()->hide();
  revenueView_ = new QChartView(revenueChart_, charts);
  revenueView_->setObjectName(QStringLiteral("每日营业额图"));
  revenueView_->setRenderHint(QPainter::Antialiasing);
  topChart_ = new QChart;
  topChart_->setObjectName(QStringLiteral("畅销商品"));
  topChart_->legend()->hide();
  topView_ = new QChartView(topChart_, charts);
  topView_->setObjectName(QStringLiteral("畅销商品图"));
  topView_->setRenderHint(QPainter::Antialiasing);
  chartRow->addWidget(revenueView_, 3);
  chartRow->addWidget(topView_, 2);
  charts->setMinimumHeight(280);
  split->addWidget(charts);

  auto* listPart = new QWidget(split);
  auto* listLayout = new QVBoxLayout(listPart);
  listLayout->setContentsMargins(0, 0, 0, 0);
  view_ = new GridView(list_, QStringLiteral("超级列表框2"), QStringLiteral("这段时间没有商品销售"),
                       listPart);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  listLayout->addWidget(view_, 1);
  footer_ = new QLabel(listPart);
  footer_->setObjectName(QStringLiteral("单据汇总"));
  footer_->setProperty("role", "note");
  listLayout->addWidget(footer_);
  split->addWidget(listPart);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);

  // No loop arises, because setDate blocks this signal when it changes the box itself.
  connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) { setDate(fromQDate(d)); });
  connect(supplier_, &QComboBox::currentTextChanged, this,
          [this](const QString& s) { setSupplier(s); });
  connect(hide_, &QCheckBox::toggled, this, [this](bool on) { setHideUnsold(on); });
  connect(month, &QPushButton::clicked, this, &SalesStatisticsWindow::queryMonth);
  connect(year, &QPushButton::clicked, this, &SalesStatisticsWindow::queryYear);
  connect(tenDays_, &QPushButton::clicked, this, &SalesStatisticsWindow::queryTenDays);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(view_->viewport()->mapToGlobal(at)); });
  connect(view_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { showDetails(index.row() + 1); });
}

salesstats::Query SalesStatisticsWindow::makeQuery(salesstats::Mode mode) const {
  salesstats::Query q;
  q.mode = mode;
  q.date = fromQDate(date_->date());
  q.supplier = ss(supplier_->currentText());
  // An empty combo text falls back to all suppliers, so a query always names one.
  if (q.supplier.empty()) q.supplier = salesstats::kAllSuppliers;
  q.hideUnsold = hide_->isChecked();
  return q;
}

// A date change always returns to Day mode, and the ten-day button's caption is recomputed for the
// new date.
void SalesStatisticsWindow::setDate(const LocalDateTime& d) {
  const QDate wanted = toQDate(d);
  if (date_->date() != wanted) {
    // The blocker stops dateChanged from calling setDate again, which would compute twice.
    const QSignalBlocker quiet(date_);
    date_->setDate(wanted);
  }
  tenDays_->setText(qs(salesstats::tenDayCaption(d)));
  compute(salesstats::Mode::Day);
}

void SalesStatisticsWindow::queryMonth() { compute(salesstats::Mode::Month); }
void SalesStatisticsWindow::queryYear() { compute(salesstats::Mode::Year); }
void SalesStatisticsWindow::queryTenDays() { compute(salesstats::Mode::TenDays); }

void SalesStatisticsWindow::setSupplier(const QString& supplier) {
  if (supplier_->currentText() != supplier) {
    const QSignalBlocker quiet(supplier_);
    supplier_->setCurrentText(supplier);
  }
  // The last mode is kept, so changing the supplier while a month is shown computes that month
  // again.
  compute(query_.mode);
}

void SalesStatisticsWindow::setHideUnsold(bool hide) {
  if (hide_->isChecked() != hide) {
    const QSignalBlocker quiet(hide_);
    hide_->setChecked(hide);
  }
  // As with the supplier, the last mode is kept.
  compute(query_.mode);
}

void SalesStatisticsWindow::compute(salesstats::Mode mode) {
  query_ = makeQuery(mode);
  // The caption is set before reading, so it names the period even when the read fails.
  caption_->setText(qs(salesstats::caption(mode, query_.date, query_.supplier)));
  const std::optional<salesstats::Statistics> s = reader_.compute(query_);
  // The takings per day are read only if the statistics were read.
  const auto days = s ? reader_.revenuePerDay(query_) : std::nullopt;
  // On failure everything stored is emptied, the list shrinks to its first row, the footer and a
  // message both show kUnreadable, and the charts are redrawn empty.
  if (!s || !days) {
    stats_ = {};
    revenue_.clear();
    list_.setRowCount(1);
    footer_->setText(qs(salesstats::kUnreadable));
    renderCharts();
    app_.prompts().message(salesstats::kUnreadable);
    return;
  }
  stats_ = *s;
  revenue_ = *days;
  salesstats::fillList(list_, stats_);
  view_->resizeColumnsToContents();
  // Scrolling to the bottom shows the last row, which showDetails treats as the total.
  view_->scrollToBottom();
  footer_->setText(qs(salesstats::footerText(stats_)));
  renderCharts();
}

// Each call adds new series and axes, so the old ones are removed first; without this they would
// pile up.
void SalesStatisticsWindow::renderCharts() {
  revenueChart_->removeAllSeries();
  for (QAbstractAxis* a : revenueChart_->axes()) revenueChart_->removeAxis(a);
  topChart_->removeAllSeries();
  for (QAbstractAxis* a : topChart_->axes()) topChart_->removeAxis(a);

  revenueChart_->setTitle(QStringLiteral("每日营业额（元）"));
  auto* line = new QLineSeries;
  line->setName(QStringLiteral("营业额"));
  double top = 0;
  for (std::size_t i = 0; i < revenue_.size(); ++i) {
    // Day i is placed at x = i + 1, so the first day is at 1.
    line->append(static_cast<double>(i + 1), yuan(revenue_[i].takings));
    top = std::max(top, yuan(revenue_[i].takings));
  }
  revenueChart_->addSeries(line);
  // The days: their numbers over a month, the months over a year, the dates
  // over ten days (which may span two months).
  QAbstractAxis* days = nullptr;
  // The axis spans at least 1..2, so a single day or an empty period still gets a range that is
  // not empty.
  const double count = std::max<double>(static_cast<double>(revenue_.size()), 2);
  // Day and Month use a numeric axis of day numbers. Year and TenDays use a category axis.
  if (query_.mode == salesstats::Mode::Day || query_.mode == salesstats::Mode::Month) {
    auto* numbers = new QValueAxis;
    numbers->setLabelFormat(QStringLiteral("%d"));
    numbers->setRange(1, count);
    numbers->setTitleText(QStringLiteral("日"));
    days = numbers;
  } else {
    auto* dates = new QCategoryAxis;
    dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    dates->setRange(1, count);
    for (std::size_t i = 0; i < revenue_.size(); ++i) {
      const LocalDateTime& d = revenue_[i].day;
      if (query_.mode == salesstats::Mode::TenDays)
        dates->append(QStringLiteral("%1-%2").arg(d.month).arg(d.day), static_cast<double>(i + 1));
      else if (d.day == 1)
        dates->append(QStringLiteral("%1月").arg(d.month), static_cast<double>(i + 1));
    }
    days = dates;
  }
  auto* amounts = new QValueAxis;
  // The amount axis gets 10% of headroom, so a top of 250 gives 0..275. A top of 0 gives 0..1
  // instead of an empty range.
  amounts->setRange(0, top > 0 ? top * 1.1 : 1);
  amounts->setLabelFormat(QStringLiteral("%.0f"));
  revenueChart_->addAxis(days, Qt::AlignBottom);
  revenueChart_->addAxis(amounts, Qt::AlignLeft);
  line->attachAxis(days);
  line->attachAxis(amounts);

  topChart_->setTitle(QStringLiteral("销售额前%1的商品（元）").arg(kTopGoods));
  // topGoods may return fewer than kTopGoods rows, and then fewer bars are drawn.
  const std::vector<salesstats::GoodsRow> best = salesstats::topGoods(stats_, kTopGoods);
  auto* set = new QBarSet(QStringLiteral("实收金额"));
  QStringList names;
  double most = 0;
  // The largest at the top: horizontal bars are drawn from the bottom up.
  for (auto it = best.rbegin(); it != best.rend(); ++it) {
    *set << yuan(it->takings);
    names << qs(it->name);
    most = std::max(most, yuan(it->takings));
  }
  auto* bars = new QHorizontalBarSeries;
  bars->append(set);
  topChart_->addSeries(bars);
  auto* goods = new QBarCategoryAxis;
  goods->append(names);
  QFont small = goods->labelsFont();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  goods->setLabelsFont(small);
  goods->setTruncateLabels(false);  // a goods name shown whole, never as "..."
  auto* value = new QValueAxis;
  // The same headroom rule as the revenue axis: 10% above the largest bar, or 0..1 when every bar
  // is 0.
  value->setRange(0, most > 0 ? most * 1.1 : 1);
  value->setLabelFormat(QStringLiteral("%.0f"));
  topChart_->addAxis(goods, Qt::AlignLeft);
  topChart_->addAxis(value, Qt::AlignBottom);
  bars->attachAxis(goods);
  bars->attachAxis(value);
}

std::string SalesStatisticsWindow::exportToExcel() {
  const std::string title = ss(caption_->text());
  const std::string path = exportWorkbookPath(title, app_.clock().now());
  // An empty path means no workbook place was found. In that case, or if writing fails, the user
  // is told and an empty string returned.
  if (path.empty() || !writeListWorkbook(path, title, list_)) {
    app_.prompts().message(exportFailedText(path));
    return {};
  }
  // Written: opened with the spreadsheet program, or its place is said and
  // its folder offered.
  reportprint::openWorkbook(app_.prompts(), openWorkbook_, path);
  return path;
}

Report SalesStatisticsWindow::report() const {
  // The report takes its title from the caption and its rows from the list as shown.
  Report r = report::ofGrid({ss(caption_->text()), ""}, list_);
  // The footer becomes a note only when it has text.
  if (!footer_->text().isEmpty()) r.notes.push_back(ss(footer_->text()));
  return r;
}

void SalesStatisticsWindow::printList() { output_->preview({report()}); }

void SalesStatisticsWindow::printToReceiptPrinter() {
  const PrintSettings settings = readPrintSettings(app_.settings());
  // The summary is built from stats_ and query_ of the last compute, so after a failed read it
  // prints the emptied statistics.
  const std::string text =
      salesstats::posText(stats_, query_, settings.title1, settings.width, app_.clock().now());
  std::unique_ptr<ReceiptPrinter> printer = printers_(settings);
  printWithRetry(*printer, text, app_.prompts());
}

bool SalesStatisticsWindow::showDetails(int row) {
  // A row outside 1..dataRowCount returns false without a message.
  if (row < 1 || row > list_.dataRowCount()) return false;
  salesstats::DetailTarget target;
  std::string title;
  // The last data row is the total, so it asks for all sales. Any other row n reads stats_.rows[n
  // - 1]; row 3 maps to rows[2]. This relies on fillList writing the rows in stats_ order.
  if (row == list_.dataRowCount()) {
    target.kind = salesstats::DetailTarget::Kind::All;
    title = "合计";
  } else {
    const salesstats::GoodsRow& r = stats_.rows[static_cast<std::size_t>(row - 1)];
    // A row flagged other asks for the sales grouped under it rather than for one goods name.
    target.kind =
        r.other ? salesstats::DetailTarget::Kind::Other : salesstats::DetailTarget::Kind::Good;
    target.name = r.name;
    title = r.name;
  }
  const auto found = reader_.details(query_, target);
  if (!found) {
    app_.prompts().message(salesstats::kUnreadable);
    return false;
  }
  salesstats::fillDetails(details_, *found);
  // With the window turned off, details_ is filled and the call still reports success.
  if (!showDetailsWindow_) return true;
  // The window lives on the stack and exec blocks; its widgets go with it, while details_ stays
  // filled as a member.
  QDialog window(this);
  window.setObjectName(QStringLiteral("销售明细"));
  window.setWindowTitle(qs(title + " 的销售明细"));
  window.resize(820, 420);
  auto* layout = new QVBoxLayout(&window);
  auto* caption =
      new QLabel(qs(salesstats::caption(query_.mode, query_.date, query_.supplier) + "，" + title +
                    "：共 " + std::to_string(found->size()) + " 条销售记录"),
                 &window);
  caption->setProperty("role", "note");
  layout->addWidget(caption);
  auto* grid = new GridView(details_, QStringLiteral("销售明细列表"),
                            QStringLiteral("这段时间没有这种商品的销售"), &window);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->resizeColumnsToContents();
  layout->addWidget(grid, 1);
  QPushButton* close = pageparts::namedButton(QStringLiteral("关闭"), &window);
  connect(close, &QPushButton::clicked, &window, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  window.exec();
  return true;
}
