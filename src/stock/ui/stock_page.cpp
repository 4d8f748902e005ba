/*
 * Builds the stock page and its modal entry window on top of StockBook, which holds the product
 * list and applies entries, take-backs and saves. StockPage shows the book's list in a grid and
 * copies the selected row into the name and stock labels through showSelection. It calls
 * showSelection again after every action that may change the book: an entry, a take-back, a save
 * or the page being shown. An entry starts in enterStock, where the book picks the row and a
 * StockEntryWindow is run through the replaceable runEntry_ hook. confirm then hands the typed
 * quantity to StockBook::enter and closes the window only when the book takes it.
 */
#include "stock/ui/stock_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ui/text_grid_model.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/report_print.h"
#include "stock/ui/movement_history_window.h"

namespace {

// Turns a std::string from StockBook into a QString, reading its bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The row is read only here, for the product's id and its name. The window keeps a reference to
// the book, so the book must outlive the window.
StockEntryWindow::StockEntryWindow(StockBook& book, StockBook::Kind kind, int row, QWidget* parent)
    : QDialog(parent), book_(book), kind_(kind), id_(book.list().cell(row, StockBook::kId)) {
  // The same caption serves as both title and object name, and it is the only place the window
  // shows whether it enters a receipt or an issue.
  const QString caption = QString::fromUtf8(StockBook::caption(kind));
  setWindowTitle(caption);
  setObjectName(caption);
  setModal(true);
  setMinimumWidth(320);
  name_ = new QLineEdit(qs(book.list().cell(row, StockBook::kName)), this);
  name_->setObjectName(QStringLiteral("编辑框_产品名称"));
  name_->setReadOnly(true);
  quantity_ = new QLineEdit(this);
  quantity_->setObjectName(QStringLiteral("编辑框_数量"));
  // The placeholder only states the range. The quantity text goes to StockBook::enter as typed,
  // and the book decides whether to take it.
  quantity_->setPlaceholderText(QStringLiteral("1到999999之间的整数"));
  ok_ = pageparts::namedButton(QStringLiteral("确定"), this);
  ok_->setProperty("role", "primary");

  auto* form = new QFormLayout;
  form->setContentsMargins(20, 18, 20, 6);
  form->setVerticalSpacing(10);
  form->addRow(new QLabel(QStringLiteral("产品名称"), this), name_);
  // The quantity box is labelled "产品入库" for an issue as well: the
  // window's caption says which kind the entry is.
  form->addRow(new QLabel(QStringLiteral("产品入库"), this), quantity_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 14);
  layout->addLayout(form);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(20, 6, 20, 0);
  bottom->addStretch();
  bottom->addWidget(ok_);
  layout->addLayout(bottom);

  // Enter in the quantity box confirms, once: "确定" is no default button
  // (namedButton), so the key does not press it as well.
  connect(ok_, &QPushButton::clicked, this, &StockEntryWindow::confirm);
  connect(quantity_, &QLineEdit::returnPressed, this, &StockEntryWindow::confirm);
  // Focus starts in the quantity box, so the number can be typed and confirmed with Enter at once.
  quantity_->setFocus();
}

void StockEntryWindow::confirm() {
  // The product is named by its id: its row is found when the entry is made.
  const int row = book_.list().findRow(StockBook::kId, id_);
  // Only a true result from enter makes accept close the dialog and end exec. Otherwise the window
  // stays open with the text as typed.
  if (book_.enter(kind_, row, quantity_->text().toStdString())) accept();
}

// book_ is declared first in the class, so it exists before view_ is made from book_.list() in the
// body below.
StockPage::StockPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kStock, QStringLiteral("库存管理"), parent),
      book_(app),
      app_(app),
      output_(new ReportOutput(app, this)) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("库存管理"),
      QStringLiteral("选择产品后登记入库或出库数量，全部录完再保存到服务器。"));

  view_ = new GridView(book_.list(), QStringLiteral("超级列表框1"),
                       QStringLiteral("还没有产品：请先在“商品录入”中添加产品"), this);
  body->addWidget(view_, 1);

  nameLabel_ = new QLabel(this);
  nameLabel_->setObjectName(QStringLiteral("标签_产品名称"));
  nameLabel_->setProperty("role", "info");
  stockLabel_ = new QLabel(QStringLiteral("库存："), this);
  stockLabel_->setObjectName(QStringLiteral("标签_库存"));
  stockLabel_->setProperty("role", "info");
  auto* in = pageparts::namedButton(QStringLiteral("商品入库"), this);
  auto* out = pageparts::namedButton(QStringLiteral("商品出库"), this);
  auto* save = pageparts::namedButton(QStringLiteral("保存到服务器"), this);
  save->setProperty("role", "primary");
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(nameLabel_);
  row->addWidget(stockLabel_);
  row->addStretch();
  row->addWidget(in);
  row->addWidget(out);
  row->addWidget(save);
  body->addLayout(row);

  auto* more = new QHBoxLayout;
  more->setSpacing(12);
  auto* back = pageparts::namedButton(QStringLiteral("撤销登记"), this);
  auto* history = pageparts::namedButton(QStringLiteral("出入库流水"), this);
  more->addWidget(back);
  more->addWidget(history);
  // The report is passed as a callback, not as text, so it is built from the book when
  // ReportOutput calls it, unsaved entries included, rather than when the page is made.
  output_->addButtons(more, this, [this] { return book_.report(); });
  body->addLayout(more);
  connect(back, &QPushButton::clicked, this, &StockPage::takeBack);
  connect(history, &QPushButton::clicked, this, &StockPage::openHistory);

  connect(in, &QPushButton::clicked, this, [this] { enterStock(StockBook::Kind::Receipt); });
  connect(out, &QPushButton::clicked, this, [this] { enterStock(StockBook::Kind::Issue); });
  // showSelection runs after the save, so the labels show the book as the save left it.
  connect(save, &QPushButton::clicked, this, [this] {
    book_.save();
    showSelection();
  });
  // Each change of the grid's current cell updates the two labels.
  connect(view_->gridModel(), &TextGridModel::currentCellChanged, this, &StockPage::showSelection);
  // The default runner shows the window modally and blocks until it closes. setEntryRunner can
  // replace it, so enterStock does not rely on the window having been shown.
  runEntry_ = [](StockEntryWindow& window) { window.exec(); };
}

void StockPage::pageShown() {
  // refresh rereads the book before showSelection, so the labels describe the reread rows and not
  // those from the last visit.
  book_.refresh();
  showSelection();
}

void StockPage::takeBack() {
  // Whatever row is current goes to the book, even one below 1 when nothing is selected.
  // StockBook::takeBack decides what that means.
  book_.takeBack(book_.list().currentRow());
  showSelection();
}

void StockPage::openHistory() {
  // The history window is created and queried only on first use and is kept as a child of the
  // page. Later clicks reuse it without a new query; they only switch it back to the stock tab and
  // bring it to the front.
  if (!history_) {
    history_ = new MovementHistoryWindow(app_, MovementHistoryWindow::kStockTab, this);
    history_->query();
  }
  history_->tabs()->setCurrentIndex(MovementHistoryWindow::kStockTab);
  history_->show();
  history_->raise();
  history_->activateWindow();
}

void StockPage::enterStock(StockBook::Kind kind) {
  // rowForEntry chooses the row an entry applies to. Any result below 1 means no entry is
  // possible, so no window is shown; showSelection uses the same row >= 1 test.
  const int row = book_.rowForEntry(kind);
  if (row < 1) return;
  // The window lives on the stack for this call only, so the runner must finish with it before
  // returning. The default modal exec does.
  StockEntryWindow window(book_, kind, row, this);
  runEntry_(window);
  // The labels are refreshed whatever the window's outcome, since a confirmed entry may have
  // changed the selected product's stock.
  showSelection();
}

void StockPage::showSelection() {
  const int row = book_.list().currentRow();
  // Below row 1 the name label is cleared. stockLabel is asked for the text of any row, including
  // one below 1, and supplies its own text for that case.
  nameLabel_->setText(row >= 1 ? qs(book_.nameLabel(row)) : QString());
  stockLabel_->setText(qs(book_.stockLabel(row)));
}
