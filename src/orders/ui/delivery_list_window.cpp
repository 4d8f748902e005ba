/*
 * Shows the delivery list of one day for one staff member or the whole station in a dialog.
 * refresh reads the date and staff boxes, builds the list with buildDeliveryList, fills the grid
 * and writes a count line under it. The heading for printing is captured before each build and
 * kept only when the build succeeds, so report() prints the grid under the heading of the query
 * that filled it. A right click on the staff box opens the staff picker and copies the chosen id
 * into the box.
 */
#include "orders/ui/delivery_list_window.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "data/prompts.h"
#include "data/text.h"
#include "orders/delivery_list.h"
#include "orders/order_reports.h"
#include "station/app_context.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"
#include "station/ui/report_print.h"

using pageparts::dayOf;

// output_ is parented to the dialog, so it lives and dies with it.
DeliveryListWindow::DeliveryListWindow(AppContext& app, const LocalDateTime& day,
                                       const QString& staffId, QWidget* parent)
    : QDialog(parent), app_(app), output_(new ReportOutput(app, this)) {
  setObjectName(QStringLiteral("配送单窗口"));
  setWindowTitle(QStringLiteral("配送单"));
  resize(760, 520);
  auto* body = new QVBoxLayout(this);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  auto* dayLabel = new QLabel(QStringLiteral("配送日期"), this);
  dayLabel->setProperty("role", "field");
  day_ = pageparts::dateBox(QStringLiteral("配送单日期框"), this, 0);
  day_->setDate(QDate(day.year, day.month, day.day));
  staff_ = new QLineEdit(staffId, this);
  staff_->setObjectName(QStringLiteral("配送单员工编辑框"));
  staff_->setPlaceholderText(QStringLiteral("配送员商城ID，空为全站"));
  staff_->setContextMenuPolicy(Qt::PreventContextMenu);
  // The default context menu is suppressed and the filter installed so that a right click reaches
  // eventFilter and opens the staff picker.
  staff_->installEventFilter(this);
  QPushButton* query = pageparts::namedButton(QStringLiteral("查询"), this);
  query->setProperty("role", "primary");
  QPushButton* preview = pageparts::namedButton(QStringLiteral("打印预览"), this);
  QPushButton* print = pageparts::namedButton(QStringLiteral("打印"), this);
  controls->addWidget(dayLabel);
  controls->addWidget(day_);
  controls->addWidget(staff_);
  controls->addWidget(query);
  controls->addStretch();
  controls->addWidget(preview);
  controls->addWidget(print);
  body->addLayout(controls);
  view_ = new GridView(grid_, QStringLiteral("配送单表格"),
                       QStringLiteral("选择日期和配送员后点击“查询”"), this);
  body->addWidget(view_, 1);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("配送单说明"));
  note_->setProperty("role", "note");
  body->addWidget(note_);

  connect(query, &QPushButton::clicked, this, &DeliveryListWindow::refresh);
  connect(staff_, &QLineEdit::returnPressed, this, &DeliveryListWindow::refresh);
  connect(preview, &QPushButton::clicked, this, [this] { output_->preview({report()}); });
  connect(print, &QPushButton::clicked, this, [this] { output_->print({report()}); });
}

bool DeliveryListWindow::refresh() {
  // Taken before the build, so the heading describes the inputs the list was built from.
  const ReportHeading heading = headingNow();
  const DeliveryList list = buildDeliveryList(app_, DayStamp::of(dayOf(day_)), ss(staff_->text()));
  if (!list.ok) {
    // The grid keeps what it showed: a failed read is never "nothing to deliver".
    app_.prompts().message(list.message);
    return false;
  }
  fillDeliveryGrid(app_, list, grid_);
  // Stored only on success, so after a failed query the old heading still matches the old grid.
  heading_ = heading;
  grid_.fitColumnsToTexts();  // addresses show whole
  long long units = 0;
  // Lines with quantities 2 and 3 give "共 2 户次，5 件".
  for (const DeliveryLine& line : list.lines) units += line.quantity;
  QString note = list.lines.empty()
                     ? QStringLiteral("这一天没有要配送的订单")
                     : QStringLiteral("共 %1 户次，%2 件").arg(list.lines.size()).arg(units);
  if (list.pausedOrders > 0) note += QStringLiteral("；暂停配送 %1 单").arg(list.pausedOrders);
  note_->setText(note);
  return true;
}

ReportHeading DeliveryListWindow::headingNow() const {
  const std::string staff = ss(staff_->text().trimmed());
  // An empty box heads the report as 全站; otherwise the staff name is looked up by the mall id.
  const std::string who =
      staff.empty() ? std::string("全站") : orderreports::staffNameByMallId(app_, staff);
  return {report::companyName(app_.session()) + "配送单(" + who + ")", DateTimeText(dayOf(day_))};
}

Report DeliveryListWindow::report() const {
  // Before the first "查询": the boxes as they stand, over the empty list.
  return report::ofGrid(heading_.title.empty() ? headingNow() : heading_, grid_);
}

bool DeliveryListWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == staff_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    const BaseDataPick p =
        BaseDataWindow::pick(app_, this, BaseDataKind::Staff, "配送单员工编辑框");
    // Field 9 of the picked row goes into the box; a row shorter than 10 fields is ignored.
    if (p.picked && p.row.size() >= 10) staff_->setText(qs(p.row[9]));
    // The release is consumed even when nothing was picked.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
