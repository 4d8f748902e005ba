#include "stock/stock_book.h"

#include <map>
#include <vector>

#include "data/numbers.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"
#include "station/progress_counter.h"
#include "station/station_rows.h"
#include "stock/counts.h"
#include "stock/movement_log.h"

namespace {

std::string dateText(const LocalDateTime& t) {
  return std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) +
         "日";
}

long long whole(const std::string& text) { return num::readWhole(text); }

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
  if (products->empty()) return false;
  // Entries not saved yet stay with their products: loading the list again
  // refreshes the totals, it does not throw typed work away.
  std::map<std::string, std::vector<std::string>> pending;
  for (int row = 1; row < list_.rowCount(); ++row) {
    if (!list_.cell(row, kIn).empty() || !list_.cell(row, kOut).empty()) {
      pending[list_.cell(row, kId)] = list_.row(row);
    }
  }
  const std::string selectedId =
      list_.hasCurrentDataRow() ? list_.cell(list_.currentRow(), kId) : "";
  list_.setRowCount(1);
  for (const ProductRow& p : *products) {
    // A cloud row the cache could not read (an empty column) has no id to
    // store anything for.
    if (p.id.empty()) continue;
    std::vector<std::string> cells(kColumns);
    cells[kId] = p.id;
    cells[kName] = p.name;
    cells[kTotalIn] = p.tockr;
    cells[kTotalOut] = p.tockc;
    cells[kStock] = std::to_string(whole(p.tockr) - whole(p.tockc));
    if (auto it = pending.find(p.id); it != pending.end()) {
      for (int c : {kIn, kOut, kDate, kBy}) cells[c] = it->second[c];
    }
    list_.addRow(std::move(cells));
  }
  if (!selectedId.empty()) {
    if (const int row = list_.findRow(kId, selectedId); row >= 1) list_.setCurrent(row, 0);
  }
  return true;
}

std::string StockBook::nameLabel(int row) const { return list_.cell(row, kName); }

std::string StockBook::stockLabel(int row) const {
  if (row < 1 || row >= list_.rowCount()) return "库存：";
  const long long stock =
      whole(list_.cell(row, kStock)) + whole(list_.cell(row, kIn)) - whole(list_.cell(row, kOut));
  return "库存：" + std::to_string(stock);
}

const char* StockBook::caption(Kind kind) {
  return kind == Kind::Receipt ? "产品入库" : "产品出库";
}

int StockBook::rowForEntry(Kind kind) {
  const int row = list_.currentRow();
  if (row >= 1) return row;
  app_.prompts().message(kind == Kind::Receipt ? "请先在列表中选择要入库的产品"
                                               : "请先在列表中选择要出库的产品");
  return -1;
}

bool StockBook::enter(Kind kind, int row, const std::string& quantity) {
  if (row < 1 || row >= list_.rowCount()) return false;
  const auto n = counts::readTyped(quantity, 1, kMostAtOnce);
  if (!n) {
    app_.prompts().message("请输入1到999999之间的整数");
    return false;
  }
  if (kind == Kind::Issue) {
    const long long available = whole(list_.cell(row, kStock)) + whole(list_.cell(row, kIn));
    if (*n > available &&
        !app_.prompts().okCancel("出库数量" + std::to_string(*n) + "超过了库存" +
                                     std::to_string(available) + "，确定要出库吗？",
                                 Prompts::kDefaultCaption, Prompts::Icon::Warning)) {
      return false;
    }
  }
  list_.setCell(row, kind == Kind::Receipt ? kIn : kOut, std::to_string(*n));
  list_.setCell(row, kDate, dateText(app_.clock().now()));
  const std::string& staffName = app_.session().staff.name;
  list_.setCell(row, kBy, staffName.empty() ? "超级管理员" : staffName);
  return true;
}

void StockBook::save() {
  if (!app_.prompts().okCancel(kAskSave)) return;
  // What is saved is taken from the list before the first wait; the rows are
  // found again by their product ids afterwards.
  struct Entry {
    std::string id, name, in, out, totalIn, totalOut;
  };
  std::vector<Entry> entries;
  for (int row = 1; row < list_.rowCount(); ++row) {
    const std::string in = list_.cell(row, kIn);
    const std::string out = list_.cell(row, kOut);
    if (in.empty() && out.empty()) continue;
    entries.push_back({list_.cell(row, kId), list_.cell(row, kName), in, out,
                       list_.cell(row, kTotalIn), list_.cell(row, kTotalOut)});
  }
  std::vector<std::string> failed;
  std::vector<std::string> unlogged;  // stored, but not in the stock log
  std::size_t done = 0;
  bool stopped = false;
  {
    // Each product is stored on its own (relative to the cloud's totals), so
    // stopping between two leaves the rest as typed, to be saved later.
    ProgressCounter::Run step(app_.progress(), static_cast<long>(entries.size()), "正在保存库存",
                              true);
    for (; done < entries.size(); ++done) {
      if (app_.progress().stopRequested()) {
        stopped = true;
        break;
      }
      const Entry& e = entries[done];
      app_.progress().set(static_cast<long>(done), "正在保存库存：" + e.name);
      if (!saveEntry(e.id, e.name, e.in, e.out, e.totalIn, e.totalOut, &unlogged))
        failed.push_back(e.name);
    }
  }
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
  if (!unlogged.empty()) message += "\n以下产品已经保存，但没有记进出入库流水：" + named(unlogged);
  app_.prompts().message(message);
}

bool StockBook::saveEntry(const std::string& id, const std::string& name, const std::string& in,
                          const std::string& out, const std::string& totalIn,
                          const std::string& totalOut, std::vector<std::string>* unlogged) {
  if (!isDigits(id)) return false;
  std::string assignments;
  if (!in.empty()) assignments = counts::addTo("tockr", whole(in));
  if (!out.empty()) {
    assignments += (assignments.empty() ? "" : ", ") + counts::addTo("tockc", whole(out));
  }
  const std::string condition = station_rows::ownIdCondition(app_, "product", id);
  if (!app_.relay().update("hrdb", "product", assignments, condition)) return false;
  // The totals as the cloud holds them now, other workstations' saves
  // included; the sums of our own entries when they can't be read.
  std::string newIn = std::to_string(whole(totalIn) + whole(in));
  std::string newOut = std::to_string(whole(totalOut) + whole(out));
  const RelayRead back = app_.relay().query("hrdb", "product", "`tockr`, `tockc`", condition);
  if (back.ok) {
    // The update reached no row: the product is gone from the cloud.
    if (text::trim(back.text).empty()) return false;
    const auto rows = RelayClient::rows(back.text, 2);
    if (rows.size() == 1) {
      newIn = rows[0][0];
      newOut = rows[0][1];
    }
  }
  ++savedCount_;
  if (!movement_log::logStockSave(app_, id, name, whole(in), whole(out))) unlogged->push_back(name);
  // The entry saved is taken out of the row; one typed again meanwhile stays.
  if (const int row = list_.findRow(kId, id); row >= 1) {
    list_.setCell(row, kTotalIn, newIn);
    list_.setCell(row, kTotalOut, newOut);
    list_.setCell(row, kStock, std::to_string(whole(newIn) - whole(newOut)));
    if (list_.cell(row, kIn) == in) list_.setCell(row, kIn, "");
    if (list_.cell(row, kOut) == out) list_.setCell(row, kOut, "");
    list_.setCell(row, kSaved, "真");
  }
  updateCache(id, newIn, newOut);
  return true;
}

void StockBook::updateCache(const std::string& id, const std::string& in, const std::string& out) {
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
