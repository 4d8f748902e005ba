/*
 * A dialog over MovementHistory. A date range, set by default from the first day of the current
 * month to today, is loaded into four grids: a totals grid and a movements grid for the bottle
 * ledger and again for the stock, one tab each. query checks the range, loads, fits the columns
 * and counts the rows in a note. The print and export buttons call report, which follows the tab
 * shown when they are pressed.
 */
#include "stock/ui/movement_history_window.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "data/ui/text_grid_model.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"
#include "station/ui/report_print.h"

using pageparts::dayOf;

MovementHistoryWindow::MovementHistoryWindow(AppContext& app, Tab tab, QWidget* parent)
    : QDialog(parent), app_(app), history_(app), output_(new ReportOutput(app, this)) {
  setObjectName(QStringLiteral("领还流水窗口"));
  setWindowTitle(QStringLiteral("领还流水"));
  resize(860, 600);
  auto* body = new QVBoxLayout(this);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  const LocalDateTime today = app_.clock().now().date();
  from_ = pageparts::dateBox(QStringLiteral("流水起始日期框"), this);
  // Day 1 of today's year and month.
  from_->setDate(pageparts::toQDate(LocalDateTime{today.year, today.month, 1}));
  to_ = pageparts::dateBox(QStringLiteral("流水结束日期框"), this);
  to_->setDate(pageparts::toQDate(today));
  QPushButton* query = pageparts::namedButton(QStringLiteral("查询"), this);
  query->setProperty("role", "primary");
  controls->addWidget(new QLabel(QStringLiteral("从"), this));
  controls->addWidget(from_);
  controls->addWidget(new QLabel(QStringLiteral("至"), this));
  controls->addWidget(to_);
  controls->addWidget(query);
  output_->addButtons(controls, this, [this] { return report(); });
  body->addLayout(controls);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("流水选择夹"));
  struct Page {
    const char* caption;
    TextGrid* totals;
    const char* totalsName;
    TextGrid* moves;
    const char* movesName;
  } pages[] = {
      {"瓶箱领还", &history_.staffTotals(), "按员工合计表格", &history_.ledgerMoves(),
       "领还明细表格"},
      {"出入库", &history_.productTotals(), "按商品合计表格", &history_.stockMoves(),
       "出入库明细表格"},
  };
  // v advances by two, so views_ 0 and 1 are the ledger totals and moves and 2 and 3 the product
  // totals and moves, as view(index) expects.
  int v = 0;
  for (const Page& p : pages) {
    auto* page = new QWidget(tabs_);
    auto* layout = new QVBoxLayout(page);
    views_[v] = new GridView(*p.totals, QString::fromUtf8(p.totalsName),
                             QStringLiteral("选择日期后点击“查询”"), page);
    views_[v + 1] = new GridView(*p.moves, QString::fromUtf8(p.movesName),
                                 QStringLiteral("这段时间没有记录"), page);
    // Stretch 1 against 2 gives the movements twice the height of the totals.
    layout->addWidget(views_[v], 1);
    layout->addWidget(views_[v + 1], 2);
    tabs_->addTab(page, QString::fromUtf8(p.caption));
    v += 2;
  }
  // The Tab values match the order of pages: kLedgerTab 0 is "瓶箱领还" and kStockTab 1 is "出入库".
  tabs_->setCurrentIndex(tab);
  body->addWidget(tabs_, 1);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("流水说明"));
  note_->setProperty("role", "note");
  note_->setWordWrap(true);
  body->addWidget(note_);

  connect(query, &QPushButton::clicked, this, &MovementHistoryWindow::query);
  query->setFocus();
}

bool MovementHistoryWindow::query() {
  const LocalDateTime from = dayOf(from_), to = dayOf(to_);
  // Equal dates are allowed and cover one day; an end before the start is refused, and the grids
  // and the note stay as they were.
  if (to < from) {
    app_.prompts().message("结束日期不能早于起始日期");
    return false;
  }
  // A failed load returns at once, leaving the column widths and the note from the last good
  // query.
  if (!history_.load(from, to)) return false;
  // All four grids are fitted, the hidden tab's grids included, so switching tabs needs no new
  // fit.
  for (GridView* view : views_) view->gridModel()->grid()->fitColumnsToTexts();
  note_->setText(QStringLiteral("瓶箱领还 %1 条，出入库 %2 条")
                     .arg(history_.ledgerMoves().dataRowCount())
                     .arg(history_.stockMoves().dataRowCount()));
  return true;
}

Report MovementHistoryWindow::report() const {
  // Any tab other than kStockTab gives the ledger report.
  return tabs_->currentIndex() == kStockTab ? history_.stockReport() : history_.ledgerReport();
}
