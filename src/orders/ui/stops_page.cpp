/*
 * Builds the stop-days page: a staff box with a name label, a from/to date range, four buttons and
 * two grids whose TextGrids share the headers date, staff id and name. Both lists are filled
 * through StopDays over the app's records, with names looked up in the staff cache snapshot.
 * refresh fills today's list with an empty staff id and the history list for the range and the
 * trimmed box text, then shows that member's name. Adding and deleting check the EditStopDays
 * duty, call StopDays, report the outcome and refresh again. A right click in the staff box opens
 * the staff picker through the event filter.
 */
#include "orders/ui/stops_page.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

#include "data/day_time.h"
#include "data/prompts.h"
#include "orders/stop_days.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"

namespace {

using pageparts::dateBox;
using pageparts::fromQDate;

// The column order is relied on: deleteClicked reads column 0 as the day and column 1 as the staff
// id.
const std::vector<std::string> kHeaders = {"日期", "配送员编号", "姓名"};

}  // namespace

StopsPage::StopsPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kStops, QStringLiteral("停送"), parent),
      app_(app),
      today_(kHeaders),
      history_(kHeaders) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("停送"),
      QStringLiteral("配送员停送的日子：停送当天不能录入该配送员的订单，合计和续单也不计入。"));
  staffBox_ = new QLineEdit(this);
  staffBox_->setObjectName(QStringLiteral("停送编辑框"));
  staffBox_->setPlaceholderText(QStringLiteral("右键选择配送员"));
  staffBox_->setMinimumWidth(110);
  staffBox_->setMaximumWidth(150);
  // With the default context menu suppressed, the right-button release reaches eventFilter, which
  // opens the staff picker instead.
  staffBox_->setContextMenuPolicy(Qt::PreventContextMenu);
  staffBox_->installEventFilter(this);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("标签_停送姓名"));
  name_->setMinimumWidth(60);
  from_ = dateBox(QStringLiteral("日期框_停送起始"), this);
  to_ = dateBox(QStringLiteral("日期框_停送结束"), this);
  add_ = pageparts::namedButton(QStringLiteral("添加"), this);
  add_->setProperty("role", "primary");
  delete_ = pageparts::namedButton(QStringLiteral("删除"), this);
  list_ = pageparts::namedButton(QStringLiteral("查询"), this);
  back_ = pageparts::namedButton(QStringLiteral("返回"), this);
  auto* choice = new QHBoxLayout;
  choice->addWidget(new QLabel(QStringLiteral("配送员："), this));
  choice->addWidget(staffBox_);
  choice->addWidget(name_);
  choice->addSpacing(12);
  choice->addWidget(new QLabel(QStringLiteral("从"), this));
  choice->addWidget(from_);
  choice->addWidget(new QLabel(QStringLiteral("到"), this));
  choice->addWidget(to_);
  choice->addStretch();
  body->addLayout(choice);
  auto* tools = new QHBoxLayout;
  tools->addWidget(add_);
  tools->addWidget(delete_);
  tools->addWidget(list_);
  tools->addStretch();
  tools->addWidget(back_);
  body->addLayout(tools);

  todayView_ = new GridView(today_, QStringLiteral("停送今天高级表格"),
                            QStringLiteral("今天没有停送的配送员"), this);
  historyView_ = new GridView(history_, QStringLiteral("停送历史高级表格"),
                              QStringLiteral("这段日期没有停送记录"), this);
  for (GridView* v : {todayView_, historyView_}) {
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  auto* todayCaption = new QLabel(QStringLiteral("今日停送"), this);
  todayCaption->setProperty("role", "panelTitle");
  auto* historyCaption = new QLabel(QStringLiteral("停送记录"), this);
  historyCaption->setProperty("role", "panelTitle");
  body->addWidget(todayCaption);
  body->addWidget(todayView_, 1);
  body->addWidget(historyCaption);
  body->addWidget(historyView_, 2);

  // The page starts on today and the six days after it, so a page opened on the 3rd shows the 3rd
  // to the 9th.
  const LocalDateTime today = app_.clock().now().date();
  setRange(today, today.addDays(6));
  connect(add_, &QPushButton::clicked, this, &StopsPage::addClicked);
  connect(delete_, &QPushButton::clicked, this, &StopsPage::deleteClicked);
  // The list button and Enter in the staff box both just refresh both lists.
  connect(list_, &QPushButton::clicked, this, &StopsPage::refresh);
  connect(staffBox_, &QLineEdit::returnPressed, this, &StopsPage::refresh);
  connect(back_, &QPushButton::clicked, this, [this] { emit showTabRequested(tab::kCompany); });
}

void StopsPage::setRange(const LocalDateTime& from, const LocalDateTime& to) {
  from_->setDate(QDate(from.year, from.month, from.day));
  to_->setDate(QDate(to.year, to.month, to.day));
}

void StopsPage::pageShown() { refresh(); }

void StopsPage::fill(TextGrid& grid, const std::string& staff, const LocalDateTime& from,
                     const LocalDateTime& to) {
  const auto names = app_.staffCache().snapshot();
  // Row 0 holds the headers, so keeping one row empties the list without losing them; data rows
  // start at 1.
  grid.setRowCount(1);
  for (const StopRecord& r : StopDays(app_.records()).list(staff, from, to)) {
    std::string name;
    // The snapshot is scanned for each record; an id missing from the cache leaves the name blank,
    // and with duplicate ids the last match wins.
    for (const StaffRow& s : *names)
      if (s.id == r.staff) name = s.name;
    grid.addRow({DateTimeText(r.day), r.staff, name});
  }
}

void StopsPage::refresh() {
  const LocalDateTime today = app_.clock().now().date();
  // Today's list always passes an empty staff id, so it does not follow the staff box.
  fill(today_, "", today, today);
  const std::string staff = staffBox_->text().trimmed().toStdString();
  fill(history_, staff, fromQDate(from_->date()), fromQDate(to_->date()));
  // The label is cleared first and set only when the trimmed box text equals a cached id exactly,
  // so an empty or unknown id leaves it blank.
  name_->clear();
  for (const StaffRow& s : *app_.staffCache().snapshot())
    if (!staff.empty() && s.id == staff) name_->setText(qs(s.name));
}

void StopsPage::addClicked() {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::EditStopDays)) return;
  const std::string staff = staffBox_->text().trimmed().toStdString();
  if (staff.empty()) {
    app_.prompts().message("请先选择配送员");
    return;
  }
  // The id must be in the staff cache; an id missing from the cache is refused even if it exists
  // in the cloud.
  bool known = false;
  for (const StaffRow& s : *app_.staffCache().snapshot()) known = known || s.id == staff;
  if (!known) {
    app_.prompts().message("没有这个配送员");
    return;
  }
  const StopDays::Added added =
      StopDays(app_.records()).add(staff, fromQDate(from_->date()), fromQDate(to_->date()));
  if (!added.ok) {
    app_.prompts().message(added.error);
  } else {
    // With added 5 and already 2 the balloon reads "已添加停送 5 天，2 天已有停送记录"; with already 0 the
    // second part is left out.
    std::string said = "已添加停送 " + std::to_string(added.added) + " 天";
    if (added.already) said += "，" + std::to_string(added.already) + " 天已有停送记录";
    app_.prompts().balloon(said);
  }
  // Runs after a failure too, so the lists always show the stored state.
  refresh();
}

void StopsPage::deleteClicked() {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::EditStopDays)) return;
  // The rows selected in the list that has a selection, the history first.
  std::vector<StopRecord> chosen;
  // The history view is tried first and the loop stops once it yields a record, so with selections
  // in both lists only the history rows are deleted.
  for (auto [view, grid] : {std::pair{historyView_, &history_}, std::pair{todayView_, &today_}}) {
    std::set<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
      rows.insert(index.row() + 1);
    for (int r : rows) {
      // A row whose date cell does not parse is skipped without a message.
      const std::optional<LocalDateTime> day = readDateTime(grid->cell(r, 0));
      if (day) chosen.push_back({day->date(), grid->cell(r, 1)});
    }
    if (!chosen.empty()) break;
  }
  if (chosen.empty()) {
    app_.prompts().message("请在列表中选择要删除的停送记录");
    return;
  }
  if (!app_.prompts().yesNo("确定删除选中的 " + std::to_string(chosen.size()) + " 条停送记录吗？",
                            "删除"))
    return;
  const int removed = StopDays(app_.records()).remove(chosen);
  // remove reports how many records it really removed; a shortfall is shown, and the lists are
  // refreshed either way.
  if (removed != static_cast<int>(chosen.size()))
    app_.prompts().message("只删除了 " + std::to_string(removed) + " 条停送记录");
  refresh();
}

bool StopsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == staffBox_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    // The first column of the picked row is taken as the staff id.
    const BaseDataPick pick = BaseDataWindow::pick(app_, this, BaseDataKind::Staff, "停送编辑框");
    if (pick.picked && !pick.row.empty()) {
      staffBox_->setText(qs(pick.row[0]));
      refresh();
    }
    // The release is consumed even when the pick is cancelled, so the box never sees right clicks.
    return true;
  }
  return StationPage::eventFilter(watched, event);
}
