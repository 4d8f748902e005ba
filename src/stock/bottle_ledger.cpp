/*
 * Keeps the ledger list in step with the station's rows of the cloud table recovery, read through
 * the relay, and with today's day file. load fills rows from readRows and fillToday; move asks the
 * user for a count and passes it to record, which reads the row, sends an update that adds to the
 * cloud's count, reads the row again and lets counts::judge pick the outcome before logging and
 * writing the day file. addStaff and removeStaff read the cloud first and put conditions on their
 * insert and delete, then read back to learn what happened. Row 0 of the list is never a person:
 * every loop and check starts at row 1.
 */
#include "stock/bottle_ledger.h"

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "stock/counts.h"
#include "stock/day_file.h"
#include "stock/movement_log.h"

namespace {

// The six columns readRows expects in each reply row; a row of any other width is dropped.
constexpr const char* kFields =
    "`recovery_id`, `staff_id`, `staff_name`, `recovery_p`, `recovery_x`, `modification time`";

struct MovementTexts {
  const char* noRow;
  const char* firstPrompt;
  const char* firstTitle;
  const char* word;  // "领瓶" ...
  const char* unit;  // "瓶" / "箱"
};

// Indexed by the Movement value, so the rows must follow the enum's order: take bottles, return
// bottles, take crates, return crates.
const MovementTexts kTexts[] = {
    {"请选择要修改领瓶的员工", "瓶子", "领取", "领瓶", "瓶"},
    {"请选择要修改回瓶的员工", "瓶子", "回收", "回瓶", "瓶"},
    {"请选择要修改领箱的员工", "箱子", "领取", "领箱", "箱"},
    {"请选择要修改回箱的员工", "箱子", "回收", "回箱", "箱"},
};

const MovementTexts& textsOf(Movement m) { return kTexts[static_cast<int>(m)]; }

bool isTaking(Movement m) { return m == Movement::TakeBottles || m == Movement::TakeCrates; }
bool isBottles(Movement m) { return m == Movement::TakeBottles || m == Movement::ReturnBottles; }

const Movement kMovements[] = {Movement::TakeBottles, Movement::ReturnBottles, Movement::TakeCrates,
                               Movement::ReturnCrates};

// A negative owed count is shown as a surplus: "-3" with unit 瓶 gives name + "剩余3瓶", "5" gives
// name + "欠5瓶"; a count readCount rejects is shown after "欠" as it stands.
std::string balanceText(const std::string& name, const std::string& owed, const char* unit) {
  const auto n = counts::readCount(owed);
  return name + (n && *n < 0 ? "剩余" + std::to_string(-*n) : "欠" + owed) + unit;
}

}  // namespace

BottleLedger::BottleLedger(AppContext& app)
    : app_(app),
      list_(std::vector<std::string>{"ID", "员工编号", "员工姓名", "领瓶（数量）", "回瓶（数量）",
                                     "领箱（数量）", "回箱（数量）", "余数（瓶）", "余数（箱）",
                                     "领瓶保存", "回瓶保存", "领箱保存", "回箱保存", "日期"}) {
  // The fourteen widths follow the Column enum's order.
  const int widths[kColumns] = {70, 80, 80, 95, 85, 85, 85, 0, 0, 0, 0, 0, 0, 150};
  for (int c = 0; c < kColumns; ++c) list_.setColumnWidth(c, widths[c]);
}

const char* BottleLedger::dayKey(Movement m) {
  // The keys of a person's section in the day file, in Movement order.
  static const char* const keys[] = {"lp", "hp", "lx", "hx"};
  return keys[static_cast<int>(m)];
}

// uid goes in unquoted; readRows, record, addStaff and removeStaff check that it is all digits
// before it reaches a query.
std::string BottleLedger::stationCondition() const { return "`shop_id`=" + app_.session().uid; }

std::optional<std::vector<BottleLedger::CloudRow>> BottleLedger::readRows(
    const std::string& condition) {
  // A station id that isn't all digits counts as a failed read, not as an empty ledger.
  if (!isDigits(app_.session().uid)) return std::nullopt;
  const RelayRead read = app_.relay().query("hrdb", "recovery", kFields, condition);
  if (!read.ok) return std::nullopt;
  std::vector<CloudRow> rows;
  // Every "*&*" of a reply is a separator (the relay escapes values), so
  // an empty value keeps its place instead of moving the later ones.
  for (const auto& f : RelayClient::splitReply(read.text)) {
    // Rows of the wrong width or with a staff id that isn't digits are skipped without a word.
    if (f.size() != 6 || !isDigits(f[1])) continue;
    rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
  }
  return rows;
}

void BottleLedger::fillRow(int row, const CloudRow& cloud) {
  list_.setCell(row, kRecoveryId, cloud.recoveryId);
  list_.setCell(row, kStaffId, cloud.staffId);
  list_.setCell(row, kName, cloud.name);
  list_.setCell(row, kOwedBottles, cloud.bottles);
  list_.setCell(row, kOwedCrates, cloud.crates);
  list_.setCell(row, kChanged, cloud.changed);
}

bool BottleLedger::fillToday(int row) {
  // The file is chosen by the clock's date at each call, so a list loaded on an earlier day still
  // reads today's counts.
  DayFile today(DayFile::pathFor(app_.stationFolder(), app_.clock().now()));
  const auto all = today.readAll();
  if (!all) return false;
  // A person with no section in the file gets empty day cells and no flag, the same as having no
  // entry yet today.
  const auto section = all->find(list_.cell(row, kStaffId));
  for (Movement m : kMovements) {
    std::string value;
    if (section != all->end()) {
      auto v = section->second.find(dayKey(m));
      if (v != section->second.end()) value = v->second;
    }
    list_.setCell(row, dayColumn(m), value);
    // The flag is "真" exactly when the file holds a non-empty value for that movement.
    list_.setCell(row, savedColumn(m), value.empty() ? "" : "真");
  }
  return true;
}

bool BottleLedger::load() {
  const auto rows = readRows(stationCondition());
  if (!rows) {
    app_.prompts().message("瓶箱台账读取失败，请检查网络后重试");
    return false;
  }
  // No row is selected after loading: the labels say no one's balance.
  list_.setRowCount(1);
  bottleLabel_ = "总瓶：";
  crateLabel_ = "总箱：";
  bool todayRead = true;
  for (const CloudRow& cloud : *rows) {
    const int row = list_.addRow();
    fillRow(row, cloud);
    // fillToday comes first in the && so every row is filled even after a failure; the failure is
    // said once, after the loop.
    todayRead = fillToday(row) && todayRead;
  }
  if (!todayRead) {
    app_.prompts().message("今天的瓶箱记录文件无法读取：" +
                           DayFile::pathFor(app_.stationFolder(), app_.clock().now()));
  }
  return true;
}

bool BottleLedger::move(Movement m) {
  // The duty is checked before any question is asked; record checks it again for callers that skip
  // move.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::MoveBottles)) return false;
  const MovementTexts& t = textsOf(m);
  const int row = list_.currentRow();
  // Covers both no selection and row 0.
  if (row < 1) {
    app_.prompts().message(t.noRow);
    return false;
  }
  if (!isDigits(list_.cell(row, kStaffId))) {
    app_.prompts().message("这一行没有员工编号，请重新加载瓶箱台账");
    return false;
  }
  // The person is named by the staff id from here on: the questions below
  // wait, and the row is found again afterwards.
  const std::string staffId = list_.cell(row, kStaffId);
  // What today's file holds for this person decides between a first entry
  // and an addition, whatever the list showed.
  if (!fillToday(row)) {
    app_.prompts().message("今天的瓶箱记录文件无法读取：" +
                           DayFile::pathFor(app_.stationFolder(), app_.clock().now()));
    return false;
  }
  // Both values come from the refresh just done: saved chooses between a first entry and an
  // addition, and today is the count already stored for this movement.
  const bool saved = list_.cell(row, savedColumn(m)) == "真";
  const long long today = num::readWhole(list_.cell(row, dayColumn(m)));

  std::optional<std::string> typed;
  if (!saved) {
    typed = app_.prompts().input(t.firstPrompt, t.firstTitle, "0");
  } else {
    if (!app_.prompts().okCancel(std::string("今天") + t.word + list_.cell(row, dayColumn(m)) +
                                 t.unit + "，已经保存，需要增加请按确定")) {
      return false;
    }
    typed = app_.prompts().input(std::string("请输入增加多少") + t.unit,
                                 std::string("增加") + t.word, "0");
  }
  if (!typed) return false;
  // A first entry is a count of today; an addition may take back a slip,
  // but never below what today's count holds.
  const auto n = counts::readTyped(*typed, saved ? -kMostAtOnce : 0, kMostAtOnce);
  // A first entry must lie in 0..9999, an addition in -9999..9999; the message says the range that
  // was in force.
  if (!n) {
    app_.prompts().message(saved ? "请输入-9999到9999之间的整数（负数用来减少今天的数量）"
                                 : kBadNumber);
    return false;
  }
  // Zero stores nothing and says nothing.
  if (*n == 0) return false;
  // A negative addition may not take today's count below zero: with 5 stored, typing -7 is refused
  // here because 5 - 7 < 0.
  if (today + *n < 0) {
    app_.prompts().message(std::string("今天") + t.word + "只有" + std::to_string(today) + t.unit +
                           "，不能减少" + std::to_string(-*n) + t.unit);
    return false;
  }
  // The prompts waited on the user, so the list may have been reloaded meanwhile; the row is found
  // again by staff id, and below 1 means the person is gone.
  const int now = list_.findRow(kStaffId, staffId);
  if (now < 1) {
    app_.prompts().message("这位员工已不在列表中，请重新加载瓶箱台账");
    return false;
  }
  const bool stored = record(m, now, *n);
  // showBalance ignores a row that is no longer there, so the labels then keep what they held.
  showBalance(list_.findRow(kStaffId, staffId));
  return stored;
}

bool BottleLedger::record(Movement m, int row, long long n) {
  // record is public, so the duty is checked here as well as in move.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::MoveBottles)) return false;
  const std::string staffId = list_.cell(row, kStaffId);
  const std::string name = list_.cell(row, kName);
  const std::string& uid = app_.session().uid;
  if (!isDigits(staffId) || !isDigits(uid)) {
    app_.prompts().message("保存失败：员工编号或站点编号不对");
    return false;
  }
  // sqlQuote on the staff id plus the station condition limits every read and write below to this
  // person's row at this station.
  const std::string condition = "`staff_id`=" + sqlQuote(staffId) + " and " + stationCondition();
  const char* field = isBottles(m) ? "recovery_p" : "recovery_x";
  const std::string word = textsOf(m).word;
  // Taking raises what is owed and returning lowers it: returning 3 bottles gives delta -3, and a
  // negative n from a correction turns the sign around.
  const long long delta = isTaking(m) ? n : -n;
  auto owedIn = [&](const CloudRow& r) {
    return counts::readCount(isBottles(m) ? r.bottles : r.crates);
  };

  // The owed count right before the write: a write whose reply never comes
  // is judged against it.
  const auto before = readRows(condition);
  if (!before) {
    app_.prompts().message(kNotChanged);
    return false;
  }
  // No row for the person at this station: nothing is written.
  if (before->empty()) {
    app_.prompts().message(kNoCloudRow);
    return false;
  }
  // was may be unreadable; then wanted is empty too and the message speaks of the cloud's value
  // instead of this movement.
  const auto was = owedIn(before->front());
  const auto wanted = was ? counts::add(*was, delta) : std::nullopt;
  if (!wanted) {
    app_.prompts().message(
        "保存失败：这位员工的欠数" + (was ? "加上这次" + word + "后" : std::string("在云端")) +
        "超出了范围（最多" + std::to_string(counts::kMostTotal) + "），欠数没有改变");
    return false;
  }
  // The update adds delta in SQL instead of writing a whole value, so counts other workstations
  // stored since the read are kept; when replied is false the outcome rests on the read that
  // follows.
  const bool replied = app_.relay().update(
      "hrdb", "recovery", counts::addTo(field, delta) + ", `modification time`=CURRENT_TIMESTAMP",
      condition);
  // The owed counts as the cloud holds them now, with what other
  // workstations stored since the list was loaded.
  const auto back = readRows(condition);
  if (back && back->empty()) {
    // The update reached no row (the relay says "1" all the same): the row
    // was removed meanwhile, and nothing was stored.
    app_.prompts().message(kNoCloudRow);
    return false;
  }
  // now stays empty when the read back failed or its count can't be read, and judge then has
  // nothing to compare with.
  std::optional<std::vector<long long>> now;
  if (back) {
    if (const auto owed = owedIn(back->front())) now = std::vector<long long>{*owed};
  }
  // Only Applied goes on to the log and the day file; every other outcome returns after saying
  // what happened.
  const counts::WriteOutcome outcome = counts::judge(replied, {*was}, now, {delta});

  // The waits are over: the person's row is found again by the staff id.
  row = list_.findRow(kStaffId, staffId);
  // The row shows the cloud's values whatever the outcome, whenever they could be read.
  if (row >= 1 && back) fillRow(row, back->front());
  switch (outcome) {
    case counts::WriteOutcome::Applied:
      break;
    case counts::WriteOutcome::NotApplied:
      app_.prompts().message(kNotChanged);
      return false;
    case counts::WriteOutcome::ChangedMeanwhile:
      app_.prompts().message(
          "保存结果不明：服务器没有回复，期间这位员工的欠数又被其他电脑改过（保存前" +
          std::to_string(*was) + "，现在" + std::to_string(now->front()) + "），无法确定这次" +
          word + std::to_string(n) + textsOf(m).unit + "是否已经保存。请核对后再决定是否重新录入");
      return false;
    case counts::WriteOutcome::Unknown:
      app_.prompts().message("保存结果不明：服务器没有回复，也无法读回欠数，这次" + word +
                             std::to_string(n) + textsOf(m).unit +
                             "可能已经保存。请稍后重新加载瓶箱台账核对欠数，不要直接重新录入");
      return false;
  }
  // Applied without a read back: the list shows was + delta as worked out before the write.
  if (row >= 1 && !back) list_.setCell(row, owedColumn(m), std::to_string(*wanted));
  // Stored: only now is the movement logged.
  const bool logged = movement_log::logLedgerMove(app_, staffId, name, m, n);

  // Today's count goes into the list only once the day file holds it.
  DayFile today(DayFile::pathFor(app_.stationFolder(), app_.clock().now()));
  // Without a value from the file nothing is written, and the user hears that the owed count is
  // stored but today's count is not.
  const auto dayBefore = today.value(staffId, dayKey(m));
  // The addition goes onto what the file holds now, not onto the list: 5 in the file and n = 3
  // writes 8.
  const long long count = (dayBefore ? num::readWhole(*dayBefore) : 0) + n;
  if (!dayBefore || !today.write(staffId, dayKey(m), std::to_string(count))) {
    app_.prompts().message("欠数已经保存，但今天的" + word + "数量没有写进记录文件：" +
                           today.path());
    return false;
  }
  // The day cell and its flag follow the file only after the write succeeded.
  if (row >= 1) {
    list_.setCell(row, dayColumn(m), std::to_string(count));
    list_.setCell(row, savedColumn(m), "真");
  }
  // Both notes can apply; they are joined with "；" into one message.
  std::string note;
  if (!replied) note = "服务器没有回复，但读回的欠数表明这次" + word + "已经保存";
  if (!logged) {
    note += std::string(note.empty() ? "" : "；") + "欠数已经保存，但这次" + word +
            "没有记进云端的领还流水";
  }
  if (!note.empty()) app_.prompts().message(note);
  return true;
}

void BottleLedger::totals() {
  // Each count is bounded, so the sums stay exact; a cell beyond the bound
  // is left out and said.
  auto sum = [&](int column, const char* head, const char* unit) {
    long long total = 0;
    int left = 0;
    // Row 0 is skipped, as everywhere.
    for (int row = 1; row < list_.rowCount(); ++row) {
      const auto v = counts::readCount(list_.cell(row, column));
      const auto s = v ? counts::add(total, *v) : std::nullopt;
      if (s)
        total = *s;
      else
        ++left;
    }
    // With owed counts 4, -1 and one cell that readCount or add rejects, the label reads
    // "总欠瓶数：3瓶（1行超出范围，没有计入）".
    return head + std::to_string(total) + unit +
           (left ? "（" + std::to_string(left) + "行超出范围，没有计入）" : "");
  };
  bottleLabel_ = sum(kOwedBottles, "总欠瓶数：", "瓶");
  crateLabel_ = sum(kOwedCrates, "总欠箱数：", "箱");
}

void BottleLedger::showBalance(int row) {
  // Out-of-range rows, row 0 among them, leave the labels as they are.
  if (row < 1 || row >= list_.rowCount()) return;
  const std::string name = list_.cell(row, kName);
  bottleLabel_ = balanceText(name, list_.cell(row, kOwedBottles), "瓶");
  crateLabel_ = balanceText(name, list_.cell(row, kOwedCrates), "箱");
}

bool BottleLedger::addStaff(const std::string& staffId, const std::string& name) {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::MoveBottles)) return false;
  if (!isDigits(staffId) || !isDigits(app_.session().uid)) {
    app_.prompts().message("员工编号不对");
    return false;
  }
  // Already in the list: the row is selected and its balance shown, and nothing is asked of the
  // cloud.
  if (const int row = list_.findRow(kStaffId, staffId); row >= 1) {
    list_.setCurrent(row, 0);
    showBalance(row);
    app_.prompts().message(kExists);
    return false;
  }
  const std::string condition = "`staff_id`=" + sqlQuote(staffId) + " and " + stationCondition();
  // A failed read of today's file is not said here; the day cells are left as fillToday left them.
  auto addFromCloud = [&](const CloudRow& cloud) {
    const int row = list_.addRow();
    fillRow(row, cloud);
    fillToday(row);
    list_.setCurrent(row, 0);
    showBalance(row);
  };
  // Another workstation may have added this person since the list was
  // loaded: the cloud is asked, not only the list.
  const auto existing = readRows(condition);
  if (!existing) {
    app_.prompts().message("网络或服务器错误，没有添加");
    return false;
  }
  // The cloud already had the person: the row is added to the list from the cloud, but the call
  // still reports no addition.
  if (!existing->empty()) {
    addFromCloud(existing->front());
    app_.prompts().message(kExists);
    return false;
  }
  // Only when the station has no row for the person yet, so two
  // workstations adding at once don't make two rows.
  const std::string& uid = app_.session().uid;
  // WHERE NOT EXISTS makes the insert do nothing when a row for this person and station already
  // exists; both counts start at '0'. A successful execute alone doesn't show that a row was made,
  // so the row is read back below.
  const std::string statement =
      "INSERT INTO `recovery` (`recovery_id`, `staff_id`, `staff_name`, `recovery_p`, "
      "`recovery_x`, `modification time`, `shop_id`) SELECT NULL, " +
      sqlQuote(staffId) + ", " + sqlQuote(name) + ", '0', '0', CURRENT_TIMESTAMP, " + uid +
      " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `recovery` WHERE " + condition + "); ";
  if (!app_.relay().execute("hrdb", statement)) {
    app_.prompts().message(kAddFailed);
    return false;
  }
  // An empty read after a successful execute is treated as a failed add.
  const auto added = readRows(condition);
  if (!added || added->empty()) {
    app_.prompts().message(kAddFailed);
    return false;
  }
  addFromCloud(added->front());
  return true;
}

bool BottleLedger::removeStaff(int row) {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::MoveBottles)) return false;
  // Row 0 and rows past the end are refused the same way as no selection.
  if (row < 1 || row >= list_.rowCount()) {
    prompts.message("请选择要移出台账的员工");
    return false;
  }
  const std::string staffId = list_.cell(row, kStaffId);
  if (!isDigits(staffId) || !isDigits(app_.session().uid)) {
    prompts.message("这一行没有员工编号，请重新加载瓶箱台账");
    return false;
  }
  const std::string condition = "`staff_id`=" + sqlQuote(staffId) + " and " + stationCondition();
  // The row is found again by staff id because prompts may have waited, and the labels go back to
  // their plain texts.
  auto dropRow = [&] {
    if (const int at = list_.findRow(kStaffId, staffId); at >= 1) list_.removeRow(at);
    bottleLabel_ = "总瓶：";
    crateLabel_ = "总箱：";
  };
  const auto cloud = readRows(condition);
  if (!cloud) {
    prompts.message("网络或服务器错误，没有移出");
    return false;
  }
  // Nothing left in the cloud: only the list row goes, and this counts as removed.
  if (cloud->empty()) {
    dropRow();
    prompts.message("云端已没有这位员工的瓶箱记录，已从列表中去掉");
    return true;
  }
  const CloudRow now = cloud->front();
  // The list shows the fresh counts before the user is asked anything.
  if (const int at = list_.findRow(kStaffId, staffId); at >= 1) fillRow(at, now);
  const auto bottles = counts::readCount(now.bottles), crates = counts::readCount(now.crates);
  // Counts readCount rejects block removal just as non-zero ones do.
  if (!bottles || !crates || *bottles != 0 || *crates != 0) {
    prompts.message(now.name + "的余数不为零（瓶：" + now.bottles + "，箱：" + now.crates +
                    "），瓶箱都还清后才能移出台账");
    return false;
  }
  if (!prompts.yesNo("将" + now.name + "移出瓶箱台账（余数为零）。确定吗？", "移出台账",
                     Prompts::Icon::Question))
    return false;
  // Only the row as it was read: a movement stored since keeps it.
  app_.relay().remove("hrdb", "recovery",
                      condition + " and `recovery_id`=" + sqlQuote(now.recoveryId) +
                          " and `recovery_p`=" + sqlQuote(now.bottles) +
                          " and `recovery_x`=" + sqlQuote(now.crates));
  // The delete's own result isn't used; the read back decides: no row means it is gone, a row
  // means the delete matched nothing.
  const auto after = readRows(condition);
  if (!after) {
    prompts.message("移出结果不明：无法重新读取，请重新加载瓶箱台账核对");
    return false;
  }
  if (!after->empty()) {
    if (const int at = list_.findRow(kStaffId, staffId); at >= 1) fillRow(at, after->front());
    prompts.message("没有移出" + now.name + "：期间余数有变动，或网络或服务器错误");
    return false;
  }
  dropRow();
  prompts.message("已将" + now.name + "移出瓶箱台账");
  return true;
}

Report BottleLedger::report() const {
  Report r;
  r.title = report::companyName(app_.session()) + "瓶箱台账";
  // The date line is today, because the day columns hold today's counts.
  r.dateLine = DateTimeText(app_.clock().now().date());
  ReportSection s;
  s.header = {"员工编号", "员工姓名", "领瓶", "回瓶", "领箱", "回箱", "欠瓶数", "欠箱数"};
  // One report row per person, from row 1, with today's four counts before the two owed counts.
  for (int row = 1; row < list_.rowCount(); ++row) {
    s.rows.push_back({list_.cell(row, kStaffId), list_.cell(row, kName),
                      list_.cell(row, dayColumn(Movement::TakeBottles)),
                      list_.cell(row, dayColumn(Movement::ReturnBottles)),
                      list_.cell(row, dayColumn(Movement::TakeCrates)),
                      list_.cell(row, dayColumn(Movement::ReturnCrates)),
                      list_.cell(row, kOwedBottles), list_.cell(row, kOwedCrates)});
  }
  // The totals row is worked out by report::totalsRow from the header and the rows.
  s.totals = report::totalsRow(s.header, s.rows);
  r.sections.push_back(std::move(s));
  r.notes.push_back("领瓶、回瓶、领箱、回箱是今天的数量；欠瓶数、欠箱数为负数表示多还");
  return r;
}
