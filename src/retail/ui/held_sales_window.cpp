/*
 * A dialog over a HeldSales store. entries_ mirrors the list rows one for one and is refreshed by
 * refill. open builds the window and shows it only when refill finds entries, then reports whether
 * a sale was recalled. A successful recall closes the dialog, and a removal refills the list and
 * closes it once no entry is left.
 */
#include "retail/ui/held_sales_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/page_parts.h"

bool HeldSalesWindow::open(HeldSales& held, SaleScreen& screen, Prompts& prompts, QWidget* parent) {
  HeldSalesWindow window(held, screen, prompts, parent);
  // With no held sale the window is never shown and open returns false.
  if (!window.refill()) return false;
  window.exec();
  return window.recalled();
}

HeldSalesWindow::HeldSalesWindow(HeldSales& held, SaleScreen& screen, Prompts& prompts,
                                 QWidget* parent)
    : QDialog(parent), held_(held), screen_(screen), prompts_(prompts) {
  setObjectName(QStringLiteral("选取暂挂单"));
  setWindowTitle(QStringLiteral("选取暂挂单"));
  setModal(true);
  resize(620, 360);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("选择一张暂挂单提回销售单，或删除不要的暂挂单。"), this);
  note->setProperty("role", "note");
  layout->addWidget(note);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("显示结果列表框"));
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* recall = pageparts::namedButton(QStringLiteral("提 单"), this);
  recall->setProperty("role", "primary");
  QPushButton* remove = pageparts::namedButton(QStringLiteral("删 除"), this);
  QPushButton* back = pageparts::namedButton(QStringLiteral("返 回"), this);
  for (QPushButton* b : {recall, remove, back}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(recall, &QPushButton::clicked, this, &HeldSalesWindow::recallSelected);
  connect(list_, &QListWidget::itemDoubleClicked, this, &HeldSalesWindow::recallSelected);
  connect(remove, &QPushButton::clicked, this, &HeldSalesWindow::removeSelected);
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

bool HeldSalesWindow::refill() {
  entries_ = held_.list();
  list_->clear();
  for (const HeldSales::Entry& e : entries_) {
    QString text = QString::fromStdString(e.path);
    // A damaged entry is only marked; it can still be selected, and whether it is recalled is left
    // to HeldSales::recall.
    if (e.damaged) text += QStringLiteral("  （已损坏，不能提单）");
    list_->addItem(text);
  }
  if (!entries_.empty()) list_->setCurrentRow(0);
  return !entries_.empty();
}

std::string HeldSalesWindow::selectedPath() const {
  const int row = list_->currentRow();
  // An empty path means no valid selection; both actions return on it.
  if (row < 0 || row >= static_cast<int>(entries_.size())) return {};
  return entries_[row].path;
}

void HeldSalesWindow::recallSelected() {
  const std::string path = selectedPath();
  if (path.empty()) return;
  // recalled_ is set only when the recall succeeds; on failure the dialog stays open.
  if (held_.recall(path, screen_, prompts_)) {
    recalled_ = true;
    accept();
  }
}

void HeldSalesWindow::removeSelected() {
  const std::string path = selectedPath();
  if (path.empty()) return;
  // After a confirmed removal the list is read again; when it comes back empty the dialog accepts
  // with recalled_ false, so open returns false.
  if (held_.removeAsked(path, prompts_) && !refill()) accept();
}
