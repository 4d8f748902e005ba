/*
 * Builds the modal return dialog for one posted receipt. The constructor has the SaleRefund load
 * the receipt's lines into lines_, shows them in an editable GridView under a heading about the
 * original receipt, and wires up three buttons. "全部退货" lets SaleRefund fill lines_. "确定退货" runs
 * confirm, which stores the return and, only once one is stored, prints its receipt and accepts.
 * "取消" rejects. The dialog is laid out even when loading fails; loaded() reports that case.
 */
#include "retail/ui/refund_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ui/text_grid_model.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"

RefundWindow::RefundWindow(AppContext& app, PrinterFactory printers, const std::string& number,
                           QWidget* parent)
    : QDialog(parent),
      app_(app),
      printers_(std::move(printers)),
      refund_(app.retail(), app.prompts(), app.clock()),
      lines_(SaleRefund::columns()) {
  setObjectName(QStringLiteral("退货"));
  setWindowTitle(QStringLiteral("退货"));
  setModal(true);
  resize(720, 400);
  // load runs before the heading is built because original() is read straight after it. The rest
  // of the window is built even when it returns false.
  loaded_ = refund_.load(number, app_.session().role, lines_);

  auto* layout = new QVBoxLayout(this);
  const StoredReceipt& r = refund_.original();
  // The discount part is appended only for a nonzero discount. payable() gives the amount due
  // shown before it.
  auto* heading =
      new QLabel(qs("原单据：" + r.number + "　销售时间：" + r.time + "　应收：" +
                    money::centsText(r.payable()) + " 元" +
                    (r.discount != 0 ? "（优惠 " + money::centsText(r.discount) + " 元）" : "")),
                 this);
  heading->setObjectName(QStringLiteral("原单据"));
  heading->setWordWrap(true);
  layout->addWidget(heading);
  auto* note = new QLabel(
      QStringLiteral("在“退货数量”一栏填写要退的数量（回车确认），有优惠的单据按比例扣回优惠。"),
      this);
  note->setProperty("role", "note");
  note->setWordWrap(true);
  layout->addWidget(note);

  view_ =
      new GridView(lines_, QStringLiteral("退货明细"), QStringLiteral("这张单据没有商品"), this);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  view_->verticalHeader()->hide();
  view_->resizeColumnsToContents();
  layout->addWidget(view_, 1);

  auto* buttons = new QHBoxLayout;
  QPushButton* all = pageparts::namedButton(QStringLiteral("全部退货"), this);
  QPushButton* ok = pageparts::namedButton(QStringLiteral("确定退货"), this);
  ok->setProperty("role", "primary");
  QPushButton* cancel = pageparts::namedButton(QStringLiteral("取消"), this);
  // No button is auto-default, so Enter pressed while editing a quantity cell finishes the edit
  // instead of pressing a button.
  for (QPushButton* b : {all, ok, cancel}) b->setAutoDefault(false);
  buttons->addWidget(all);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(all, &QPushButton::clicked, this, [this] { refund_.returnAll(lines_); });
  connect(ok, &QPushButton::clicked, this, &RefundWindow::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  view_->setFocus();
}

void RefundWindow::confirm() {
  const PrintSettings settings = readPrintSettings(app_.settings());
  // Print settings are read at confirm time, so changes saved since the dialog opened apply. The
  // four title lines and the width make the receipt layout. An empty result means nothing was
  // stored, and the dialog then stays open for another try.
  done_ = refund_.refund(
      lines_, app_.session().role,
      {settings.title1, settings.title2, settings.title3, settings.title4, settings.width});
  if (!done_) return;
  // The money goes out of the drawer: printed as a sale is, drawer and all.
  std::unique_ptr<ReceiptPrinter> printer = printers_(settings);
  printWithRetry(*printer, done_->receiptText, app_.prompts(), true);
  accept();
}
