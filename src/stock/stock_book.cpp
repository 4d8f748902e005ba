/*
 * Keeps the stock list: one row per product from the product cache, with typed receipts and issues
 * held in the row until they are saved. Loading rebuilds the rows from the cache and carries over
 * unsaved entries and the selection. Entering checks the role and the quantity and stamps the date
 * and operator. Saving sends each entry as a relative update of the cloud totals, judges an
 * unanswered write by reading the totals back, then refreshes the row and the cache and logs the
 * movement. The last four columns are set to width 0.
 */
#include "stock/stock_book.h"

#include <map>
#include <optional>
#include <vector>

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "station/progress_counter.h"
#include "station/roles.h"
#include "station/station_rows.h"
#include "stock/counts.h"
#include "stock/movement_log.h"

namespace {

std::string dateText(const LocalDateTime& t) {
  return std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) +
         "日";
}

long long whole(const std::string& text) { return num::readWhole(text); }

// "入库30、出库4": an entry as the message names it.
std::string entryText(const std::string& in, const std::string& out) {
  std::string t;
  if (!in.empty()) t = "入库" + in;
  if (!out.empty()) t += (t.empty() ? "" : "、") + std::string("出库") + out;
  return t;
}

}  // namespace

StockBook::StockBook(AppContext& app)
    : app_(app),
      list_(std::vector<std::string>{"商品编号", "商品名称", "入库数量", "出库数量", "登记时间",
                                     "最后修改人", "原入", "原出", "库存",
                                     "保存（保存过的为真）"}) {
  const int widths[kColumns] = {90, 200, 90, 90, 120, 80, 0, 0, 0, 0};
  for (int c = 0; c < kColumns; ++c) list_.setColumnWidth(c, widths[c]);
}

bool StockBook::load() {
  const auto products = app_.productCache().snapshot();
  // An empty cache returns false and leaves the list as it was, pending entries included.
  if (products->empty()) return false;
  // Entries not saved yet stay with their products: loading the list again
  // refreshes the totals, it does not throw typed work away.
  std::map<std::string, std::vector<std::string>> pending;
  // Data rows start at 1; pending is keyed by product id, so an entry finds its product again even
  // if the order of products changes.
  for (int row = 1; row < list_.rowCount(); ++row) {
    if (!list_.cell(row, kIn).empty() || !list_.cell(row, kOut).empty()) {
      pending[list_.cell(row, kId)] = list_.row(row);
    }
  }
  // The selection is remembered by id rather than by row number, because the rows are rebuilt
  // below.
  const std::string selectedId =
      list_.hasCurrentDataRow() ? list_.cell(list_.currentRow(), kId) : "";
  list_.setRowCount(1);
  std::vector<std::string> refused;
  for (const ProductRow& p : *products) {
    // A cloud row the cache could not read (an empty column) has no id to
    // store anything for.
    if (p.id.empty()) continue;
    const auto received = counts::readCount(p.tockr), issued = counts::readCount(p.tockc);
    // A product whose total lies beyond ±kMostTotal is left out of the list and named in one
    // message after the loop.
    if (!received || !issued) {
      refused.push_back(p.name);
      continue;
    }
    std::vector<std::string> cells(kColumns);
    cells[kId] = p.id;
    cells[kName] = p.name;
    cells[kTotalIn] = p.tockr;
    cells[kTotalOut] = p.tockc;
    // Stock is total received minus total issued, e.g. 120 and 45 give 75; unsaved entries are not
    // in it.
    cells[kStock] = std::to_string(*received - *issued);
    if (auto it = pending.find(p.id); it != pending.end()) {
      // Only the entry columns come from the old row; totals, stock and the saved flag are taken
      // fresh from the cache.
      for (int c : {kIn, kOut, kDate, kBy}) cells[c] = it->second[c];
    }
    list_.addRow(std::move(cells));
  }
  if (!selectedId.empty()) {
    if (const int row = list_.findRow(kId, selectedId); row >= 1) list_.setCurrent(row, 0);
  }
  if (!refused.empty()) {
    std::string names;
    for (const std::string& n : refused) names += (names.empty() ? "" : "、") + n;
    app_.prompts().message("以下产品的入库或出库总数超出范围（最多" +
                           std::to_string(counts::kMostTotal) +
                           "），没有列出，请在产品资料中改正：" + names);
  }
  return true;
}

bool StockBook::refresh() {
  // If the cloud read fails, the list is still rebuilt from the cache as it stood, and the message
  // says so.
  if (loadProductCache(app_.relay(), app_.session().user, app_.productCache()) ==
      CacheLoad::Failed) {
    app_.prompts().message("读取云端库存失败，列出的是上次载入的数字");
  }
  return load();
}

bool StockBook::takeBack(int row) {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::EnterStock)) return false;
  if (row < 1 || row >= list_.rowCount()) {
    app_.prompts().message("请先在列表中选择要撤销登记的产品");
    return false;
  }
  const std::string in = list_.cell(row, kIn), out = list_.cell(row, kOut);
  if (in.empty() && out.empty()) {
    app_.prompts().message(list_.cell(row, kName) + "没有未保存的入库或出库数量");
    return false;
  }
  if (!app_.prompts().yesNo(
          "撤销" + list_.cell(row, kName) + "未保存的" + entryText(in, out) + "吗？", "撤销登记"))
    return false;
  for (int c : {kIn, kOut, kDate, kBy}) list_.setCell(row, c, "");
  return true;
}

std::string StockBook::nameLabel(int row) const { return list_.cell(row, kName); }

std::string StockBook::stockLabel(int row) const {
  if (row < 1 || row >= list_.rowCount()) return "库存：";
  // Shows the stock as it will be after saving: stock 75, typed receipt 30 and typed issue 4 give
  // 101.
  const long long stock =
      whole(list_.cell(row, kStock)) + whole(list_.cell(row, kIn)) - whole(list_.cell(row, kOut));
  return "库存：" + std::to_string(stock);
}

const char* StockBook::caption(Kind kind) {
  return kind == Kind::Receipt ? "产品入库" : "产品出库";
}

int StockBook::rowForEntry(Kind kind) {
  // Refused before the entry window opens.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::EnterStock)) return -1;
  const int row = list_.currentRow();
  if (row >= 1) return row;
  app_.prompts().message(kind == Kind::Receipt ? "请先在列表中选择要入库的产品"
                                               : "请先在列表中选择要出库的产品");
  return -1;
}

bool StockBook::enter(Kind kind, int row, const std::string& quantity) {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::EnterStock)) return false;
  if (row < 1 || row >= list_.rowCount()) return false;
  // A quantity must be a whole number from 1 to kMostAtOnce.
  const auto n = counts::readTyped(quantity, 1, kMostAtOnce);
  if (!n) {
    app_.prompts().message("请输入1到999999之间的整数");
    return false;
  }
  if (kind == Kind::Issue) {
    // The available amount includes a receipt typed but not yet saved in this row; an issue above
    // it only warns, and the user may still confirm.
    const long long available = whole(list_.cell(row, kStock)) + whole(list_.cell(row, kIn));
    if (*n > available &&
        !app_.prompts().okCancel("出库数量" + std::to_string(*n) + "超过了库存" +
                                     std::to_string(available) + "，确定要出库吗？",
                                 Prompts::kDefaultCaption, Prompts::Icon::Warning)) {
      return false;
    }
  }
  // A new entry replaces any earlier one of the same kind in this row rather than adding to it.
  list_.setCell(row, kind == Kind::Receipt ? kIn : kOut, std::to_string(*n));
  list_.setCell(row, kDate, dateText(app_.clock().now()));
  const std::string& staffName = app_.session().staff.name;
  list_.setCell(row, kBy, staffName.empty() ? "超级管理员" : staffName);
  return true;
}

void StockBook::save() {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::EnterStock)) return;
  if (!app_.prompts().okCancel(kAskSave)) return;
  // What is saved is taken from the list before the first wait; the rows are
  // found again by their product ids afterwards.
  struct Entry {
    std::string id, name, in, out;
  };
  std::vector<Entry> entries;
  for (int row = 1; row < list_.rowCount(); ++row) {
    const std::string in = list_.cell(row, kIn);
    const std::string out = list_.cell(row, kOut);
    if (in.empty() && out.empty()) continue;
    entries.push_back({list_.cell(row, kId), list_.cell(row, kName), in, out});
  }
  std::vector<std::string> failed;
  std::vector<std::string> unknown;   // perhaps stored: taken out of the list
  std::vector<std::string> unlogged;  // stored, but not in the stock log
  std::size_t done = 0;
  bool stopped = false;
  {
    // Each product is stored on its own (relative to the cloud's totals), so
    // stopping between two leaves the rest as typed, to be saved later.
    ProgressCounter::Run step(app_.progress(), static_cast<long>(entries.size()), "正在保存库存",
                              true);
    // done counts the entries handled before a stop, so entries.size() - done is the number the
    // message reports as left unsaved.
    for (; done < entries.size(); ++done) {
      if (app_.progress().stopRequested()) {
        stopped = true;
        break;
      }
      const Entry& e = entries[done];
      app_.progress().set(static_cast<long>(done), "正在保存库存：" + e.name);
      std::string why;
      // why is filled only on some NotStored paths, hence the check before adding it in brackets.
      switch (saveEntry(e.id, e.name, e.in, e.out, &unlogged, &why)) {
        case Saved::Stored:
          break;
        case Saved::NotStored:
          failed.push_back(e.name + (why.empty() ? "" : "（" + why + "）"));
          break;
        case Saved::Unknown:
          unknown.push_back(e.name + "（" + why + "；" + entryText(e.in, e.out) + "）");
          break;
      }
    }
  }
  // savedCount_ is not reset by save, so the message counts every entry this book has stored, not
  // only those of this run.
  std::string message = "系统启动后添加" + std::to_string(savedCount_) + "条信息";
  if (stopped) {
    message += "\n已停止保存：其余" + std::to_string(entries.size() - done) +
               "个产品没有保存，入库出库数量仍保留在列表中，请稍后再保存";
  }
  auto named = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "、") + n;
    return out;
  };
  if (!failed.empty()) {
    message += "\n以下产品没有保存成功，入库出库数量仍保留在列表中，请稍后再保存：" + named(failed);
  }
  if (!unknown.empty()) {
    message +=
        "\n以下产品的保存结果不明，可能已经保存；入库出库数量已从列表中移出，请重新加载库存核对"
        "后再决定是否重新录入：" +
        named(unknown);
  }
  if (!unlogged.empty()) message += "\n以下产品已经保存，但没有记进出入库流水：" + named(unlogged);
  app_.prompts().message(message);
}

StockBook::Saved StockBook::saveEntry(const std::string& id, const std::string& name,
                                      const std::string& in, const std::string& out,
                                      std::vector<std::string>* unlogged, std::string* why) {
  // An id that is not all digits is refused with no reason set.
  if (!isDigits(id)) return Saved::NotStored;
  const long long received = whole(in), issued = whole(out);
  std::string assignments;
  // Only the columns with a typed entry are changed; in "30" and out "" give just `tockr` plus 30
  // against its cloud value.
  if (!in.empty()) assignments = counts::addTo("tockr", received);
  if (!out.empty()) {
    assignments += (assignments.empty() ? "" : ", ") + counts::addTo("tockc", issued);
  }
  const std::string condition = station_rows::ownIdCondition(app_, "product", id);
  // The totals as the cloud holds them, read again: right before the write
  // (a write whose reply never comes is judged against them) and after it.
  auto readTotals = [&]() -> std::optional<std::vector<std::string>> {
    const RelayRead read = app_.relay().query("hrdb", "product", "`tockr`, `tockc`", condition);
    if (!read.ok) return std::nullopt;
    const auto rows = RelayClient::rows(read.text, 2);
    // Exactly one row is the product; an empty reply means it is gone, and anything else, such as
    // several rows or unparsable text, counts as a failed read.
    if (rows.size() == 1) return rows[0];
    if (text::trim(read.text).empty()) return std::vector<std::string>{};
    return std::nullopt;
  };
  auto asCounts = [](const std::optional<std::vector<std::string>>& totals)
      -> std::optional<std::vector<long long>> {
    if (!totals || totals->size() != 2) return std::nullopt;
    const auto a = counts::readCount((*totals)[0]), b = counts::readCount((*totals)[1]);
    if (!a || !b) return std::nullopt;
    return std::vector<long long>{*a, *b};
  };
  const auto before = readTotals();
  // If the read before the write fails, nothing is sent, and the entry stays typed in the row.
  if (!before) return Saved::NotStored;
  if (before->empty()) {
    *why = "云端已没有这个产品";
    return Saved::NotStored;
  }
  const auto was = asCounts(before);
  // Both sums are checked against ±kMostTotal before writing, so a total beyond it is never sent;
  // a cloud total of 999999999990 plus 20 is refused.
  if (!was || !counts::add((*was)[0], received) || !counts::add((*was)[1], issued)) {
    *why = "库存数字超出范围（最多" + std::to_string(counts::kMostTotal) + "）";
    return Saved::NotStored;
  }
  const bool replied = app_.relay().update("hrdb", "product", assignments, condition);
  // The totals are read back whether or not the relay replied, so the row and cache can show
  // totals that include other workstations' saves.
  const auto back = readTotals();
  // The relay says "1" also for an update that reached no row: the product
  // is gone from the cloud, and nothing was stored.
  if (back && back->empty()) {
    *why = "云端已没有这个产品";
    return Saved::NotStored;
  }
  const auto now = asCounts(back);
  // The counts before and after are compared with the delta {received, issued}; no reply and a
  // missing or unreadable read-back give Unknown.
  const counts::WriteOutcome outcome = counts::judge(replied, *was, now, {received, issued});
  // Nothing was applied, so the typed entry stays in the row for a later save.
  if (outcome == counts::WriteOutcome::NotApplied) return Saved::NotStored;

  // The row (found again by its id) and the cache show the totals as the
  // cloud holds them now, other workstations' saves included; the sums of
  // our own entries when they can't be read.
  std::string newIn, newOut;
  if (now) {
    newIn = std::to_string((*now)[0]);
    newOut = std::to_string((*now)[1]);
  } else if (outcome == counts::WriteOutcome::Applied) {
    newIn = std::to_string((*was)[0] + received);
    newOut = std::to_string((*was)[1] + issued);
  }
  const int row = list_.findRow(kId, id);
  if (row >= 1 && !newIn.empty()) {
    list_.setCell(row, kTotalIn, newIn);
    list_.setCell(row, kTotalOut, newOut);
    list_.setCell(row, kStock, std::to_string(whole(newIn) - whole(newOut)));
  }
  if (!newIn.empty()) updateCache(id, newIn, newOut);
  // The entry sent is taken out of the row, stored or perhaps stored: kept,
  // a second save could count it twice. One typed again meanwhile stays.
  if (row >= 1) {
    if (list_.cell(row, kIn) == in) list_.setCell(row, kIn, "");
    if (list_.cell(row, kOut) == out) list_.setCell(row, kOut, "");
  }
  if (outcome != counts::WriteOutcome::Applied) {
    *why = outcome == counts::WriteOutcome::ChangedMeanwhile
               ? "服务器没有回复，期间库存又被其他电脑改过"
               : "服务器没有回复，也无法读回库存";
    return Saved::Unknown;
  }
  // Only Applied reaches here, so the counter, the saved flag 真 and the log row are for certain
  // stores; a failed log write still counts as stored.
  ++savedCount_;
  if (row >= 1) list_.setCell(row, kSaved, "真");
  if (!movement_log::logStockSave(app_, id, name, received, issued)) unlogged->push_back(name);
  return Saved::Stored;
}

void StockBook::updateCache(const std::string& id, const std::string& in, const std::string& out) {
  // The snapshot is copied, every row with this id is edited, and the whole list is swapped in
  // rather than the shared list being edited in place.
  auto products = *app_.productCache().snapshot();
  bool changed = false;
  for (ProductRow& p : products) {
    if (p.id == id) {
      p.tockr = in;
      p.tockc = out;
      changed = true;
    }
  }
  if (changed) app_.productCache().replace(std::move(products));
}

Report StockBook::report() const {
  Report r;
  r.title = report::companyName(app_.session()) + "库存表";
  r.dateLine = DateTimeText(app_.clock().now().date());
  ReportSection s;
  s.header = {"商品编号", "商品名称", "入库总数", "出库总数", "库存数"};
  std::string pending;
  for (int row = 1; row < list_.rowCount(); ++row) {
    s.rows.push_back({list_.cell(row, kId), list_.cell(row, kName), list_.cell(row, kTotalIn),
                      list_.cell(row, kTotalOut), list_.cell(row, kStock)});
    const std::string in = list_.cell(row, kIn), out = list_.cell(row, kOut);
    // Unsaved entries are not in the totals; they are listed as a note so the printed table is not
    // read as including them.
    if (!in.empty() || !out.empty())
      pending += (pending.empty() ? "" : "、") + list_.cell(row, kName) + entryText(in, out);
  }
  s.totals = report::totalsRow(s.header, s.rows);
  r.sections.push_back(std::move(s));
  if (!pending.empty()) r.notes.push_back("尚未保存、不在表中：" + pending);
  return r;
}
