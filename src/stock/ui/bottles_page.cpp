/*
 * Builds the bottle-and-crate page around a BottleLedger and hands every user action to it: the
 * four movement buttons and their keys, the staff picker, the totals, taking a person off, and the
 * history window. The grid view shows the ledger's own list, and each action ends by rewriting the
 * two balance labels from the ledger, so they always follow its latest state. The staff picker is
 * a replaceable function that defaults to the base-data window. The history window is made on
 * first use and then reused.
 */
#include "stock/ui/bottles_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/ui/text_grid_model.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/report_print.h"
#include "stock/ui/movement_history_window.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The staff view of the base-data window, as a picker whose choice goes to
// the ledger's list.
BottlesPage::StaffChoice pickFromBaseData(AppContext& app, QWidget* parent) {
  const BaseDataPick pick =
      BaseDataWindow::pick(app, parent, BaseDataKind::Staff, "主窗口.超级列表框2");
  // A cancelled pick, or a row with fewer than two cells, adds no one; otherwise cell 0 is taken
  // as the id and cell 1 as the name.
  if (!pick.picked || pick.row.size() < 2) return std::nullopt;
  return std::make_pair(pick.row[0], pick.row[1]);
}

}  // namespace

BottlesPage::BottlesPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kBottles, QStringLiteral("瓶箱管理"), parent), app_(app), ledger_(app) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("瓶箱管理"),
      QStringLiteral("配送员领取和交回的奶瓶、奶箱台账，常用操作也可以用功能键完成。"));

  view_ = new GridView(ledger_.list(), QStringLiteral("超级列表框2"),
                       QStringLiteral("还没有员工：点击“员工（F8）”添加配送员"), this);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  body->addWidget(view_, 1);

  bottleLabel_ = new QLabel(this);
  bottleLabel_->setObjectName(QStringLiteral("标签_瓶"));
  bottleLabel_->setProperty("role", "info");
  crateLabel_ = new QLabel(this);
  crateLabel_->setObjectName(QStringLiteral("标签_箱"));
  crateLabel_->setProperty("role", "info");
  auto* labels = new QHBoxLayout;
  labels->setSpacing(24);
  labels->addWidget(bottleLabel_);
  labels->addWidget(crateLabel_);
  labels->addStretch();
  body->addLayout(labels);

  const std::pair<Movement, const char*> movements[] = {
      {Movement::TakeBottles, "领瓶(F3）"},
      {Movement::ReturnBottles, "回瓶(F4）"},
      {Movement::TakeCrates, "领箱(F5）"},
      {Movement::ReturnCrates, "回箱(F6）"},
  };
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Each button is stored at its movement's integer value, so movementButton(m) returns the same
  // button; the four movements must fit the four slots of moves_.
  for (const auto& [m, text] : movements) {
    QPushButton* b = pageparts::namedButton(QString::fromUtf8(text), this);
    moves_[static_cast<int>(m)] = b;
    buttons->addWidget(b);
    // C++17 lambdas cannot capture a structured binding, so the movement is first copied into a
    // plain variable.
    const Movement movement = m;
    connect(b, &QPushButton::clicked, this, [this, movement] { move(movement); });
  }
  buttons->addStretch();
  staff_ = pageparts::namedButton(QStringLiteral("员工（F8）"), this);
  totals_ = pageparts::namedButton(QStringLiteral("统计（F9）"), this);
  totals_->setProperty("role", "primary");
  buttons->addWidget(staff_);
  buttons->addWidget(totals_);
  body->addLayout(buttons);

  // Taking a person off, the history, and the list on paper or in a workbook.
  output_ = new ReportOutput(app_, this);
  auto* more = new QHBoxLayout;
  more->setSpacing(10);
  QPushButton* remove = pageparts::namedButton(QStringLiteral("移出台账"), this);
  QPushButton* history = pageparts::namedButton(QStringLiteral("领还流水"), this);
  more->addWidget(remove);
  more->addWidget(history);
  // The report is built only when an output button is pressed, so printing and export show the
  // ledger's list as it is at that moment.
  output_->addButtons(more, this, [this] { return ledger_.report(); });
  body->addLayout(more);
  connect(remove, &QPushButton::clicked, this, &BottlesPage::removeStaff);
  connect(history, &QPushButton::clicked, this, &BottlesPage::openHistory);

  connect(staff_, &QPushButton::clicked, this, &BottlesPage::addStaff);
  connect(totals_, &QPushButton::clicked, this, &BottlesPage::showTotals);
  connect(view_->gridModel(), &TextGridModel::currentCellChanged, this,
          &BottlesPage::showSelection);
  // The list's own way to the staff picker: its context menu.
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* add = menu.addAction(QStringLiteral("添加员工（F8）"));
    QAction* remove = menu.addAction(QStringLiteral("移出台账"));
    // exec blocks until the menu closes and returns null when it is dismissed, so in that case
    // neither action runs.
    QAction* chosen = menu.exec(view_->viewport()->mapToGlobal(at));
    if (chosen == add) addStaff();
    if (chosen == remove) removeStaff();
  });
  // The default picker; setStaffPicker replaces it, and addStaff calls whichever is set.
  pickStaff_ = [this] { return pickFromBaseData(app_, this); };
  // The labels are first shown before any load; pageShown loads the ledger and rewrites them.
  showLabels();
}

void BottlesPage::pageShown() {
  ledger_.load();
  showLabels();
}

void BottlesPage::functionKey(int virtualKey) {
  // Codes 114 to 117 run the four movements in the order of their buttons, 119 opens the staff
  // picker and 120 shows the totals; any other code, 118 included, does nothing.
  switch (virtualKey) {
    case 114:
      move(Movement::TakeBottles);
      break;
    case 115:
      move(Movement::ReturnBottles);
      break;
    case 116:
      move(Movement::TakeCrates);
      break;
    case 117:
      move(Movement::ReturnCrates);
      break;
    case 119:
      addStaff();
      break;
    // The button says F9, so the key does what the button does.
    case 120:
      showTotals();
      break;
    default:
      break;
  }
}

void BottlesPage::move(Movement m) {
  ledger_.move(m);
  showLabels();
}

void BottlesPage::addStaff() {
  // Refused before the staff picker opens.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::MoveBottles)) return;
  // When the picker returns nothing, no one is added, but the labels are still refreshed.
  if (const StaffChoice choice = pickStaff_()) ledger_.addStaff(choice->first, choice->second);
  showLabels();
}

void BottlesPage::showTotals() {
  ledger_.totals();
  showLabels();
}

void BottlesPage::removeStaff() {
  // The grid's current row goes to the ledger as it is; the ledger decides what happens with it.
  ledger_.removeStaff(ledger_.list().currentRow());
  showLabels();
}

void BottlesPage::openHistory() {
  // The first press creates the window and queries it once. Later presses show the same window
  // with the dates and results it last had.
  if (!history_) {
    history_ = new MovementHistoryWindow(app_, MovementHistoryWindow::kLedgerTab, this);
    history_->query();
  }
  // Switches back to the ledger tab in case the user left the window on the stock tab.
  history_->tabs()->setCurrentIndex(MovementHistoryWindow::kLedgerTab);
  history_->show();
  // Raise and activate bring back a window that is already open but hidden behind others.
  history_->raise();
  history_->activateWindow();
}

void BottlesPage::showSelection() {
  // Runs on every change of the current cell, so the balance shown follows the selected row.
  ledger_.showBalance(ledger_.list().currentRow());
  showLabels();
}

void BottlesPage::showLabels() {
  bottleLabel_->setText(qs(ledger_.bottleLabel()));
  crateLabel_->setText(qs(ledger_.crateLabel()));
}
