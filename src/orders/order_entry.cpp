#include "orders/order_entry.h"

#include <algorithm>
#include <set>

#include "data/day_time.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "orders/order_renewal.h"
#include "orders/order_row.h"
#include "orders/order_table.h"
#include "orders/stop_days.h"
#include "retail/retail_text.h"
#include "station/app_context.h"

namespace {

std::string rowLabel(int row) { return "第" + std::to_string(row) + "行"; }

}  // namespace

OrderEntry::OrderEntry(AppContext& app)
    : app_(app), grid_(std::vector<std::string>{"ID", "乳品编号", "乳品名称", "单位", "数量"}) {
  grid_.setColumnWidth(kName, 600);
  for (int c = 0; c < grid_.columnCount(); ++c) grid_.setColumnEditable(c, columnEditable(c));
}

void OrderEntry::progress(int percent) const {
  if (progress_) progress_(percent < 0 ? -1 : std::min(percent, 100), kProgressCaption);
}

bool entryButtonEnabledFor(const std::string& role) {
  return !role.empty() &&
         std::string_view("超级管理员站长订单录入员").find(role) != std::string_view::npos;
}

bool mayOpenOrderEntry(AppContext& app) {
  if (app.session().orderEntryAllowed) return true;
  app.prompts().message(std::string(kOrderEntryRefused) + app.deployment().staffSiteBase);
  return false;
}

// ---- the grid -----------------------------------------------------------------

bool OrderEntry::menuAllowed() {
  if (app_.session().orderEntryAllowed) return true;
  app_.prompts().message(kNoRight);
  return false;
}

void OrderEntry::addRow() { grid_.addRow(); }

bool OrderEntry::keyDown() {
  const int last = grid_.rowCount() - 1;
  if (grid_.dataRowCount() > 0 && grid_.currentRow() != last) return false;
  const int column = std::max(grid_.currentColumn(), 0);
  const int row = grid_.addRow();
  grid_.setCurrent(row, column);
  return true;
}

bool OrderEntry::keyUp() {
  const int last = grid_.rowCount() - 1;
  if (last < 1 || !grid_.cell(last, kName).empty()) return false;
  // A stored row (one with an id, a name left empty elsewhere) stays: out
  // of the grid it would look deleted while the server keeps it. It goes
  // only with "删除", which deletes it on the server and says so.
  if (!grid_.cell(last, kId).empty()) return false;
  return grid_.removeRow(last);
}

OrderEntry::Picked OrderEntry::pickProduct(const std::vector<std::string>& productRow) {
  const std::string id = productRow.empty() ? std::string() : productRow[0];
  if (!isDigits(id)) {
    app_.prompts().message("乳品编号只能是数字");
    return Picked::Refused;
  }
  if (!grid_.hasCurrentDataRow()) grid_.setCurrent(grid_.addRow(), kProduct);
  const int current = grid_.currentRow();
  const int same = grid_.findRow(kProduct, id);
  if (same >= 1 && same != current) {
    app_.prompts().message(kDuplicate);
    grid_.setCurrent(same, 0);
    return Picked::Duplicate;
  }
  // Only the quantity of a loaded row is ever saved: another product in it
  // would show a change that never reaches the order table.
  if (!grid_.cell(current, kId).empty()) {
    app_.prompts().message(kLoadedRowProduct);
    return Picked::Refused;
  }
  grid_.setCell(current, kProduct, id);
  grid_.setCell(current, kName, productRow.size() > 1 ? productRow[1] : std::string());
  grid_.setCell(current, kUnit, productRow.size() > 3 ? productRow[3] : std::string());
  return Picked::Set;
}

OrderEntry::Picked OrderEntry::typeProduct(const std::string& typed) {
  const std::string wanted = text::toLowerAscii(text::trim(typed));
  if (wanted.empty()) return Picked::Refused;
  const auto products = app_.productCache().snapshot();
  auto rowOf = [](const ProductRow& p) {
    return std::vector<std::string>{p.id, p.name, p.spec, p.com};
  };
  // An id is exact; a pinyin code may be the start of several names, and
  // one that is a whole code wins over the longer ones ("xnn" is 鲜牛奶
  // even when 鲜牛奶片 exists).
  std::vector<const ProductRow*> starting, whole;
  for (const ProductRow& p : *products) {
    if (p.id.empty()) continue;
    if (p.id == wanted) {
      const Picked picked = pickProduct(rowOf(p));
      if (picked == Picked::Set) grid_.setCurrent(grid_.currentRow(), kNumber);
      return picked;
    }
    const std::string code = text::toLowerAscii(PinyinCode(p.name));
    if (code.rfind(wanted, 0) != 0) continue;
    starting.push_back(&p);
    if (code == wanted) whole.push_back(&p);
  }
  const std::vector<const ProductRow*>& found = whole.size() == 1 ? whole : starting;
  if (found.empty()) {
    app_.prompts().message(kNoSuchProduct + text::trim(typed));
    return Picked::Refused;
  }
  if (found.size() > 1) {
    std::string names;
    constexpr std::size_t kNamed = 8;
    for (std::size_t i = 0; i < found.size() && i < kNamed; ++i)
      names += (i ? "、" : "") + found[i]->name + "（" + found[i]->id + "）";
    if (found.size() > kNamed) names += "等";
    app_.prompts().message("有" + std::to_string(found.size()) + "个乳品的拼音以“" +
                           text::trim(typed) + "”开头：" + names +
                           "\n请多输入几个字母，或输入乳品编号");
    return Picked::Refused;
  }
  const Picked picked = pickProduct(rowOf(*found.front()));
  if (picked == Picked::Set) grid_.setCurrent(grid_.currentRow(), kNumber);
  return picked;
}

void OrderEntry::deleteRow(bool askAlways) {
  if (!grid_.hasCurrentDataRow()) return;
  const int row = grid_.currentRow();
  const std::string id = grid_.cell(row, kId);
  Prompts& prompts = app_.prompts();
  if (id.empty()) {
    // Never saved: nothing on the server. A key press is easily a slip, so
    // a row with a product asks first.
    if (askAlways && !rowIsEmpty(row) &&
        !prompts.yesNo("确定删除这一行吗？（" + grid_.cell(row, kName) + "，未保存）", "删除"))
      return;
    grid_.removeRow(row);
    return;
  }
  if (!isDigits(id) || !day_) {
    prompts.message("这一行的ID不对，不能删除");
    return;
  }
  if (!prompts.yesNo("确定删除这一行订单吗？（" + grid_.cell(row, kName) + "）", "删除")) return;
  if (!OrderTable(app_).remove(id, staff_, DayStamp::of(*day_))) {
    prompts.message("删除失败：网络或服务器错误");
    return;
  }
  loaded_.erase(id);
  prompts.message(grid_.removeRow(row));
}

RenewalResult::Kind OrderEntry::undoRenewal(bool everyone, const LocalDateTime& day) {
  Prompts& prompts = app_.prompts();
  if (!everyone && (staff_.empty() || !day_)) {
    prompts.message("请先按回车或右键选择配送员，载入订单后再撤销续单");
    return RenewalResult::Refused;
  }
  if (!mayDiscard()) return RenewalResult::Cancelled;
  const LocalDateTime when = everyone ? day.date() : *day_;
  const RenewalResult r = OrderRenewal(app_).undo(everyone ? std::string() : staff_, when);
  if (!r.message.empty()) prompts.message(r.message);
  // The grid shows the loaded member's day as the server now holds it.
  if (!staff_.empty() && day_ && *day_ == when &&
      (r.kind == RenewalResult::Done || r.kind == RenewalResult::Failed)) {
    std::string error;
    switch (loadStaffOrders(staff_, when, &error)) {
      case Load::Rows:
        break;
      case Load::NoRows:
        showRows(staff_, when, {});
        break;
      case Load::Failed:
        grid_.setRowCount(1);
        loaded_.clear();
        staff_.clear();
        day_.reset();
        prompts.message("读取订单失败：" + error);
        break;
    }
    progress(-1);
  }
  return r.kind;
}

bool OrderEntry::rowIsEmpty(int row) const {
  return grid_.cell(row, kId).empty() && grid_.cell(row, kProduct).empty();
}

bool OrderEntry::hasUnsavedChanges() const {
  for (int r = 1; r < grid_.rowCount(); ++r) {
    const std::string id = grid_.cell(r, kId);
    if (id.empty()) {
      if (!grid_.cell(r, kProduct).empty()) return true;
      continue;
    }
    auto it = loaded_.find(id);
    if (it == loaded_.end() || it->second != grid_.cell(r, kNumber)) return true;
  }
  return false;
}

bool OrderEntry::mayDiscard() {
  return !hasUnsavedChanges() || app_.prompts().yesNo(kDiscard, "提示");
}

bool OrderEntry::mayLeave(const std::string& staffBox) {
  if (!hasUnsavedChanges()) return true;
  switch (app_.prompts().yesNoCancel(kSaveBeforeLeaving, "提示", Prompts::Icon::Question)) {
    case Prompts::Answer::Yes: {
      const Saved saved = save(staffBox);
      return saved.ok && saved.failed == 0;
    }
    case Prompts::Answer::No:
      return true;
    case Prompts::Answer::Cancel:
      break;
  }
  return false;
}

OrderEntry::Saved OrderEntry::save(const std::string& staffBox) {
  const BarHiddenAtEnd hide{*this};
  Saved out;
  Prompts& prompts = app_.prompts();
  const std::string box = text::trim(staffBox);
  if (box.empty()) {
    prompts.message("请先选择配送员");
    return out;
  }
  if (staff_.empty() || !day_) {
    prompts.message("请先按回车或右键选择配送员，载入订单后再保存");
    return out;
  }
  if (box != staff_) {
    prompts.message("配送员编号已改动，表格中是" + staff_ + "号（" + name_ +
                    "）的订单；请按回车载入后再保存");
    return out;
  }

  // Everything is checked, and taken from the grid, before the first request.
  struct Work {
    std::string id;  // empty: a new row
    std::string product, name, unit;
    std::string typed;  // the quantity as typed, kept in the grid when it did not land
    long long number;
    std::optional<std::string> already;  // a new row's product the day holds: its quantity
  };
  std::vector<Work> work;
  for (int r = 1; r < grid_.rowCount(); ++r) {
    if (rowIsEmpty(r)) continue;  // an added row nothing was picked into
    const std::string id = grid_.cell(r, kId);
    const std::string number = text::trim(grid_.cell(r, kNumber));
    if (!id.empty()) {
      if (!isDigits(id)) {
        prompts.message(rowLabel(r) + "的ID不对");
        return out;
      }
      auto it = loaded_.find(id);
      if (it != loaded_.end() && it->second == grid_.cell(r, kNumber)) continue;  // unchanged
    } else if (!isDigits(grid_.cell(r, kProduct))) {
      prompts.message(rowLabel(r) + "的乳品编号不对，请点击乳品编号选择乳品");
      return out;
    }
    const std::optional<long long> n = readQuantity(number);
    if (!n) {
      prompts.message(rowLabel(r) + "的数量应为0到99999的整数");
      return out;
    }
    work.push_back({id, grid_.cell(r, kProduct), grid_.cell(r, kName), grid_.cell(r, kUnit),
                    grid_.cell(r, kNumber), *n, std::nullopt});
  }

  OrderTable table(app_);
  const std::string staff = staff_;
  const LocalDateTime when = *day_;
  const DayStamp day = DayStamp::of(when);

  // A new row of a product the day already holds is not inserted: the row
  // there is another workstation's, or the insert of an earlier save whose
  // answer was lost. So no row is ever inserted twice.
  std::set<std::string> idsBefore;
  const bool anyNew =
      std::any_of(work.begin(), work.end(), [](const Work& w) { return w.id.empty(); });
  if (anyNew) {
    const OrderRead before = table.readStaffDay(staff, day);
    if (!before.ok) {
      prompts.message("保存前读取订单失败：" + before.error + "\n没有保存任何订单");
      return out;
    }
    for (const StoredOrder& o : before.rows) idsBefore.insert(o.id);
    for (Work& w : work) {
      if (!w.id.empty()) continue;
      for (const StoredOrder& o : before.rows)
        if (o.product == w.product) w.already = o.number;
    }
  }

  for (const Work& w : work) {
    if (w.already) continue;
    // The answers are not trusted either way: the day read back below
    // tells what landed (an update of a row that is gone is answered as a
    // success, and an answer lost on the way says nothing).
    if (w.id.empty())
      table.insert({day.text(), staff, w.product, w.name, w.unit, w.number});
    else
      table.updateNumber(w.id, staff, day, w.number);
  }

  progress(90);
  const OrderRead after = table.readStaffDay(staff, day);
  if (!after.ok) {
    // What is in the grid may or may not be stored now: nothing more is
    // saved from it until the member is loaded again.
    progress(-1);
    grid_.setRowCount(1);
    loaded_.clear();
    staff_.clear();
    day_.reset();
    prompts.message("订单已提交，但重新读取失败：" + after.error + "\n请重新选择配送员，核对订单");
    out.ok = true;
    return out;
  }
  std::vector<std::vector<std::string>> rows;
  std::map<std::string, std::string> numberOf;  // by id
  std::map<std::string, int> arrived;           // rows new since the read before, by product
  for (const StoredOrder& o : after.rows) {
    rows.push_back({o.id, o.product, o.milkname, o.company, o.number});
    numberOf[o.id] = o.number;
    if (anyNew && !idsBefore.count(o.id)) ++arrived[o.product];
  }
  showRows(staff, when, rows);
  progress(-1);

  std::string notes;
  auto note = [&](const Work& w, const std::string& what) {
    notes += "\n" + (w.name.empty() ? "乳品编号" + w.product : w.name) + "（数量" + w.typed +
             "）：" + what;
  };
  for (const Work& w : work) {
    if (w.already) {
      ++out.already;
      note(w, "这一天已有这个乳品的订单（数量" + *w.already + "），没有重复写入");
      continue;
    }
    if (w.id.empty()) {
      if (arrived[w.product] > 0) {
        --arrived[w.product];
        ++out.written;
        continue;
      }
      ++out.failed;
      grid_.addRow({"", w.product, w.name, w.unit, w.typed});
      note(w, "没有写入");
      continue;
    }
    auto stored = numberOf.find(w.id);
    if (stored == numberOf.end()) {
      // Deleted meanwhile, on another workstation: the quantity stays as a
      // new row unless the day holds the product again.
      ++out.failed;
      const bool held = grid_.findRow(kProduct, w.product) >= 1;
      if (!held) grid_.addRow({"", w.product, w.name, w.unit, w.typed});
      note(w, held ? "这一行已被删除，数量没有保存"
                   : "这一行已被删除，数量没有保存；表格中留作新的一行，保存时重新写入");
      continue;
    }
    if (stored->second == std::to_string(w.number)) {
      ++out.written;
      continue;
    }
    ++out.failed;
    note(w, "数量没有保存，服务器上是" + stored->second);
    const int r = grid_.findRow(kId, w.id);
    if (r >= 1) grid_.setCell(r, kNumber, w.typed);
  }
  if (!notes.empty())
    prompts.message(out.failed > 0 ? std::to_string(out.failed) + " 行未保存：" + notes
                                   : notes.substr(1));
  // What the day read back holds of this save, said without a box to close
  // (the keyboard stays in the grid).
  prompts.balloon("已保存 " + std::to_string(out.written) + " 行");
  out.ok = true;
  return out;
}

// ---- loading ------------------------------------------------------------------

void OrderEntry::showRows(const std::string& staff, const LocalDateTime& day,
                          const std::vector<std::vector<std::string>>& rows) {
  grid_.setRowCount(1);
  loaded_.clear();
  const int count = static_cast<int>(rows.size());
  for (int i = 0; i < count; ++i) {
    // 90 and on, never past 100 however many rows there are.
    progress(90 + (i + 1) * 10 / count);
    grid_.addRow(rows[static_cast<std::size_t>(i)]);
    loaded_[rows[static_cast<std::size_t>(i)][kId]] = rows[static_cast<std::size_t>(i)][kNumber];
  }
  staff_ = staff;
  day_ = day.date();
}

OrderEntry::Load OrderEntry::loadStaffOrders(const std::string& staff, const LocalDateTime& day,
                                             std::string* error) {
  const BarHiddenAtEnd hide{*this};
  const OrderRead read = OrderTable(app_).readStaffDay(staff, DayStamp::of(day));
  progress(90);
  if (!read.ok) {
    if (error) *error = read.error;
    return Load::Failed;
  }
  if (read.rows.empty()) return Load::NoRows;
  std::vector<std::vector<std::string>> rows;
  rows.reserve(read.rows.size());
  for (const StoredOrder& o : read.rows)
    rows.push_back({o.id, o.product, o.milkname, o.company, o.number});
  showRows(staff, day, rows);
  progress(-1);
  return Load::Rows;
}

OrderEntry::Opened OrderEntry::openStaff(const std::string& staffBox, const LocalDateTime& day,
                                         Source source, const std::vector<std::string>& pickedRow) {
  const BarHiddenAtEnd hide{*this};
  Prompts& prompts = app_.prompts();
  const std::string staff = text::trim(staffBox);
  if (staff.empty()) return Opened::Refused;
  if (!isDigits(staff)) {
    prompts.message("配送员编号只能是数字");
    return Opened::Refused;
  }
  // The name shown is the one of the id being loaded: the picked row's, or
  // the staff cache's for a typed id.
  std::string name;
  if (source == Source::Picker && pickedRow.size() > 1 && pickedRow[0] == staff) {
    name = pickedRow[1];
  } else {
    bool known = false;
    for (const StaffRow& s : *app_.staffCache().snapshot()) {
      if (s.id == staff) {
        name = s.name;
        known = true;
        break;
      }
    }
    if (!known) {
      prompts.message(kUnknownStaff);
      return Opened::Refused;
    }
  }
  if (!mayDiscard()) return Opened::Kept;

  progress(20);
  switch (StopDays(app_.records()).isStopDay(staff, day)) {
    case StopDays::Stop::Delivers:
      break;
    case StopDays::Stop::Stopped:
      progress(-1);
      prompts.message(name + "：选择今日停送");
      return Opened::Refused;
    case StopDays::Stop::Unreadable:
      // Loading could lead into a renewal of a member who may be stopped.
      progress(-1);
      prompts.message(name + "：" + StopDays::kUnreadable + "，没有载入订单");
      return Opened::Refused;
  }
  grid_.setRowCount(1);
  loaded_.clear();
  staff_ = staff;
  name_ = name;
  day_ = day.date();
  if (staffShown_) staffShown_();
  progress(30);

  std::string error;
  switch (loadStaffOrders(staff, day, &error)) {
    case Load::Rows:
      return Opened::Loaded;
    case Load::Failed:
      // A read that failed says nothing about the day's orders: no renewal
      // (it would double them) and no save until a load succeeds.
      progress(-1);
      staff_.clear();
      day_.reset();
      prompts.message("读取订单失败：" + error);
      return Opened::Failed;
    case Load::NoRows:
      break;
  }
  progress(-1);
  if (source == Source::DateChange) return Opened::Empty;
  return renew(staff, day, source);
}

OrderEntry::Opened OrderEntry::renew(const std::string& staff, const LocalDateTime& day,
                                     Source source) {
  Prompts& prompts = app_.prompts();
  const std::optional<std::string> typed =
      prompts.input(kRenewPrompt, "提示", DateTimeText(day.date().addDays(-1)));
  if (!typed) return Opened::Empty;
  const std::optional<LocalDateTime> sourceDay = readRenewalSource(*typed);
  if (!sourceDay) {
    prompts.message("“" + *typed + "”不是日期，例如：" + DateTimeText(day.date().addDays(-1)));
    return Opened::Empty;
  }
  OrderRenewal renewal(app_);
  RenewalResult result;
  bool all = false;
  if (source == Source::Picker) {
    switch (prompts.yesNoCancel("选择是→全部续单，选择否→配送员" + name_ + "个人续单")) {
      case Prompts::Answer::Yes:
        all = true;
        break;
      case Prompts::Answer::No:
        break;
      case Prompts::Answer::Cancel:
        return Opened::Empty;
    }
  }
  if (all) {
    result = renewal.renewAll(*sourceDay, day,
                              [this](int percent, const std::string&) { progress(percent); });
    progress(-1);
    if (!result.message.empty()) prompts.message(result.message);
  } else {
    result = renewal.copyStaff(staff, *sourceDay, day, viaRelay_ && viaRelay_());
    // "真" only when every source row was copied; otherwise what was and what was not.
    if (result.message.empty())
      prompts.message(result.kind == RenewalResult::Done);
    else
      prompts.message(result.message);
  }
  // The grid shows the order day as it now is, never the source day, so a
  // save after a renewal can only write into the order day.
  std::string error;
  if (loadStaffOrders(staff, day, &error) == Load::Failed) {
    staff_.clear();
    day_.reset();
    prompts.message("读取订单失败：" + error);
    return Opened::Failed;
  }
  return result.kind == RenewalResult::Done ? Opened::Renewed : Opened::Empty;
}
