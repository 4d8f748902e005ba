/*
 * A modal dialog that lists the receipts dated between two date boxes, shows the lines of the
 * selected receipt, and lets the user reprint, refund or void that receipt. query passes the two
 * dates to SalesRecord::fill, which fills the receipts grid and returns the summary text. A move
 * of that grid's current cell drives showLines, which refills the lines grid through fillLines.
 * Data rows are counted from 1 and the receipt number is read from column 1. Every action gets its
 * receipt through selectedNumber, and after a change it reruns query so the list matches the
 * stored receipts.
 */
#include "retail/ui/sales_record_window.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ui/text_grid_model.h"
#include "retail/ui/refund_window.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/page_parts.h"

namespace {

using pageparts::fromQDate;
using pageparts::toQDate;

}  // namespace

// Both date boxes start on the app clock's current day, so the query at the end of the constructor
// shows a single day's receipts.
SalesRecordWindow::SalesRecordWindow(AppContext& app, PrinterFactory printers, QWidget* parent)
    : QDialog(parent),
      app_(app),
      printers_(std::move(printers)),
      record_(app.retail(), app.prompts()),
      receipts_(SalesRecord::receiptColumns()),
      lines_(SalesRecord::lineColumns()) {
  setObjectName(QStringLiteral("销售记录"));
  setWindowTitle(QStringLiteral("销售记录"));
  setModal(true);
  resize(860, 560);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  const QDate today = toQDate(app_.clock().now());
  from_ = new QDateEdit(today, this);
  from_->setObjectName(QStringLiteral("起始日期"));
  to_ = new QDateEdit(today, this);
  to_->setObjectName(QStringLiteral("结束日期"));
  for (QDateEdit* d : {from_, to_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    pageparts::typeableDates(d);
  }
  bar->addWidget(new QLabel(QStringLiteral("从"), this));
  bar->addWidget(from_);
  bar->addWidget(new QLabel(QStringLiteral("到"), this));
  bar->addWidget(to_);
  QPushButton* find = pageparts::namedButton(QStringLiteral("查询"), this);
  find->setProperty("role", "primary");
  bar->addWidget(find);
  bar->addStretch();
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("汇总"));
  summary_->setProperty("role", "note");
  bar->addWidget(summary_);
  layout->addLayout(bar);

  receiptView_ = new GridView(receipts_, QStringLiteral("单据列表"),
                              QStringLiteral("这段时间没有销售单据"), this);
  receiptView_->setSelectionMode(QAbstractItemView::SingleSelection);
  receiptView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  receiptView_->verticalHeader()->hide();
  layout->addWidget(receiptView_, 3);
  auto* lineView = new GridView(lines_, QStringLiteral("单据明细"),
                                QStringLiteral("选择一张单据查看明细"), this);
  lineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lineView->verticalHeader()->hide();
  layout->addWidget(lineView, 2);

  auto* buttons = new QHBoxLayout;
  QPushButton* reprintButton = pageparts::namedButton(QStringLiteral("补打小票"), this);
  QPushButton* refundButton = pageparts::namedButton(QStringLiteral("退货"), this);
  // The refund and void buttons are enabled only here, from the session role at construction;
  // voidReceipt is also passed the role when the button is clicked.
  refundButton->setEnabled(mayDo(app_.session().role, Duty::RefundSale));
  refundButton->setToolTip(QStringLiteral("选中的单据退货退款（管理员以上）"));
  QPushButton* voidButton = pageparts::namedButton(QStringLiteral("作废"), this);
  voidButton->setEnabled(mayDo(app_.session().role, Duty::VoidReceipt));
  voidButton->setToolTip(QStringLiteral("只有超级管理员和站长可以作废单据"));
  QPushButton* close = pageparts::namedButton(QStringLiteral("关闭"), this);
  buttons->addWidget(reprintButton);
  buttons->addWidget(refundButton);
  buttons->addWidget(voidButton);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);

  connect(find, &QPushButton::clicked, this, &SalesRecordWindow::query);
  connect(reprintButton, &QPushButton::clicked, this, &SalesRecordWindow::reprint);
  connect(refundButton, &QPushButton::clicked, this, &SalesRecordWindow::refundSelected);
  connect(voidButton, &QPushButton::clicked, this, &SalesRecordWindow::voidSelected);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Every change of the receipt grid's current cell refills the lines, whether it comes from the
  // user or from query selecting a row.
  connect(receiptView_->gridModel(), &TextGridModel::currentCellChanged, this,
          [this] { showLines(); });
  // This call comes last because query writes to summary_ and receiptView_ and relies on the
  // connection above to refill the lines.
  query();
}

// Only the boxes move; nothing is looked up until query runs.
void SalesRecordWindow::setRange(const LocalDateTime& from, const LocalDateTime& to) {
  from_->setDate(toQDate(from));
  to_->setDate(toQDate(to));
}

// fill both fills receipts_ and returns the summary text.
void SalesRecordWindow::query() {
  summary_->setText(QString::fromStdString(
      record_.fill(receipts_, fromQDate(from_->date()), fromQDate(to_->date()))));
  receiptView_->resizeColumnsToContents();
  // The last data row becomes current, so with 5 receipts the cell (5, 1) is selected and its
  // lines are shown. With no receipts nothing is selected here.
  if (receipts_.dataRowCount() > 0) receipts_.setCurrent(receipts_.dataRowCount(), 1);
  showLines();
}

std::string SalesRecordWindow::selectedNumber() const {
  const int row = receipts_.currentRow();
  // An empty string means no receipt is selected, and every caller stops on it.
  return row >= 1 ? receipts_.cell(row, 1) : std::string();
}

void SalesRecordWindow::showLines() {
  const std::string number = selectedNumber();
  if (number.empty()) {
    // Without a selection the lines grid keeps only its first row, which clears every line.
    lines_.setRowCount(1);
    return;
  }
  record_.fillLines(lines_, number);
}

void SalesRecordWindow::reprint() {
  const std::string number = selectedNumber();
  if (number.empty()) return;
  // Reprinting is checked against the role at click time, unlike the buttons enabled in the
  // constructor.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::ReprintReceipt)) return;
  const PrintSettings settings = readPrintSettings(app_.settings());
  const auto text = record_.reprintText(
      number, {settings.title1, settings.title2, settings.title3, settings.title4, settings.width},
      app_.clock().now());
  // reprintText gives no value when the receipt cannot be printed, and then no printer is made.
  if (!text) return;
  // A printer is built for each print from the settings just read, so changed print settings take
  // effect on the next click.
  std::unique_ptr<ReceiptPrinter> printer = printers_(settings);
  printWithRetry(*printer, *text, app_.prompts());
}

void SalesRecordWindow::voidSelected() {
  const std::string number = selectedNumber();
  if (number.empty()) return;
  // The row is saved before query, because query moves the selection to the last row. After a
  // void, row 3 of 5 is selected again if the list still has at least 3 rows.
  const int row = receipts_.currentRow();
  if (record_.voidReceipt(number, app_.session().role)) {
    query();
    if (row <= receipts_.dataRowCount()) receipts_.setCurrent(row, 1);
  }
}

void SalesRecordWindow::refundSelected() {
  const std::string number = selectedNumber();
  if (number.empty()) return;
  RefundWindow window(app_, printers_, number, this);
  // A refund window that could not load the receipt is never shown.
  if (!window.loaded()) return;
  if (window.exec() != QDialog::Accepted) return;
  query();
  // The return is the last receipt of the list: it is shown selected.
}
