/*
 * Builds the period tables for the bottle ledger and the stock from the two movement logs. load
 * reads both logs first and only then clears and refills the four grids, so a failed read leaves
 * their old contents. It also keeps the company name and date line, which ledgerReport and
 * stockReport reuse later. Per-staff totals come from totalsPerStaff, per-product totals are
 * summed here in first-seen order, and each totals table ends with a 合计 row when it has any rows.
 */
#include "stock/movement_history.h"

#include <algorithm>
#include <vector>

#include "data/prompts.h"
#include "station/app_context.h"
#include "stock/movement_log.h"

namespace {

// Zero is shown as an empty cell rather than "0".
std::string figure(long long n) { return n ? std::to_string(n) : std::string(); }

// A totals table's row "合计": "合计" in the first column (so a report does
// not add the table up again), the sums in the figure columns (from `first`
// on).
std::vector<std::string> totalsLine(const std::vector<std::vector<long long>>& sums, int columns,
                                    int first) {
  std::vector<std::string> row(static_cast<std::size_t>(columns));
  row[0] = "合计";
  for (int c = first; c < columns; ++c) {
    long long total = 0;
    // Each sums entry holds only the figure columns from first on, so column c reads index c -
    // first; with columns 6 and first 2, columns 2 to 5 read indexes 0 to 3, and column 1 stays
    // empty.
    for (const auto& s : sums) total += s[static_cast<std::size_t>(c - first)];
    row[static_cast<std::size_t>(c)] = std::to_string(total);
  }
  return row;
}

Report reportOf(const std::string& title, const std::string& period, const TextGrid& totals,
                const char* totalsCaption, const TextGrid& moves, const char* movesCaption) {
  Report r;
  r.title = title;
  r.dateLine = period;
  r.sections.push_back(report::sectionOfGrid(totals));
  r.sections.back().caption = totalsCaption;
  r.sections.push_back(report::sectionOfGrid(moves));
  r.sections.back().caption = movesCaption;
  return r;
}

}  // namespace

MovementHistory::MovementHistory(AppContext& app)
    : app_(app),
      staffTotals_(
          std::vector<std::string>{"员工编号", "员工姓名", "领瓶", "回瓶", "领箱", "回箱"}),
      ledgerMoves_(std::vector<std::string>{"时间", "员工编号", "员工姓名", "领瓶", "回瓶", "领箱",
                                            "回箱", "操作人"}),
      productTotals_(std::vector<std::string>{"商品编号", "商品名称", "入库数量", "出库数量"}),
      stockMoves_(std::vector<std::string>{"时间", "商品编号", "商品名称", "入库数量", "出库数量",
                                           "操作人"}) {}

bool MovementHistory::load(const LocalDateTime& from, const LocalDateTime& to) {
  const auto ledger = movement_log::ledgerMoves(app_, from, to);
  // The stock log is read only when the ledger read succeeded; either failure returns before any
  // grid is touched.
  const auto stock = ledger ? movement_log::stockMoves(app_, from, to) : std::nullopt;
  if (!ledger || !stock) {
    app_.prompts().message("读取领还和出入库流水失败，请检查网络后重试");
    return false;
  }
  company_ = report::companyName(app_.session());
  // The middle argument is true only when from and to fall on different dates.
  period_ = report::dateLine(from, from.date() != to.date(), to);

  // The ledger: one column per movement, so the sums of a column mean one thing.
  static const char* const kKinds[] = {"lp", "hp", "lx", "hx"};
  // Row 0 is kept and every data row after it is dropped.
  ledgerMoves_.setRowCount(1);
  for (const movement_log::LedgerMove& m : *ledger) {
    std::vector<std::string> row{m.time, m.staffId, m.name, "", "", "", "", m.operatorName};
    // A movement whose key is none of the four leaves all four figure cells empty but still lists
    // its time, staff member and operator.
    for (int k = 0; k < 4; ++k)
      if (m.movement == kKinds[k]) row[static_cast<std::size_t>(3 + k)] = std::to_string(m.amount);
    ledgerMoves_.addRow(std::move(row));
  }
  staffTotals_.setRowCount(1);
  std::vector<std::vector<long long>> staffSums;
  for (const movement_log::StaffPeriod& p : movement_log::totalsPerStaff(*ledger)) {
    staffSums.push_back({p.bottlesTaken, p.bottlesReturned, p.cratesTaken, p.cratesReturned});
    staffTotals_.addRow({p.staffId, p.name, figure(p.bottlesTaken), figure(p.bottlesReturned),
                         figure(p.cratesTaken), figure(p.cratesReturned)});
  }
  // An empty period gets no 合计 row, so its table stays without totals.
  if (!staffSums.empty()) staffTotals_.addRow(totalsLine(staffSums, 6, 2));

  // The stock, per product in the order products first appear.
  stockMoves_.setRowCount(1);
  struct ProductSum {
    std::string id, name;
    long long received = 0, issued = 0;
  };
  std::vector<ProductSum> products;
  for (const movement_log::StockMove& m : *stock) {
    stockMoves_.addRow(
        {m.time, m.productId, m.name, figure(m.received), figure(m.issued), m.operatorName});
    auto it = std::find_if(products.begin(), products.end(),
                           [&](const ProductSum& p) { return p.id == m.productId; });
    // A linear search per move keeps products in first-appearance order; the name kept is the one
    // on the product's first move.
    if (it == products.end()) it = products.insert(products.end(), ProductSum{m.productId, m.name});
    it->received += m.received;
    it->issued += m.issued;
  }
  productTotals_.setRowCount(1);
  std::vector<std::vector<long long>> productSums;
  for (const ProductSum& p : products) {
    productSums.push_back({p.received, p.issued});
    productTotals_.addRow({p.id, p.name, figure(p.received), figure(p.issued)});
  }
  if (!productSums.empty()) productTotals_.addRow(totalsLine(productSums, 4, 2));
  return true;
}

Report MovementHistory::ledgerReport() const {
  return reportOf(company_ + "瓶箱领还流水", period_, staffTotals_, "按员工合计", ledgerMoves_,
                  "领还明细");
}

Report MovementHistory::stockReport() const {
  return reportOf(company_ + "出入库流水", period_, productTotals_, "按商品合计", stockMoves_,
                  "出入库明细");
}
