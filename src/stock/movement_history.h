// The history of the ledger and the stock over a period, from the movement
// logs (stock/movement_log.h): who took and returned how many bottles and
// crates, and what was received and issued of each product, each as a table
// of totals (with the row "合计") above the movements themselves. Printed
// and exported as reports with the two tables as sections.
#pragma once

#include <string>

#include "data/clock.h"
#include "data/text_grid.h"
#include "station/report.h"

class AppContext;

class MovementHistory {
 public:
  explicit MovementHistory(AppContext& app);

  // Per staff member: 员工编号, 员工姓名, 领瓶, 回瓶, 领箱, 回箱; the
  // movements: 时间, 员工编号, 员工姓名, 领瓶, 回瓶, 领箱, 回箱, 操作人.
  TextGrid& staffTotals() { return staffTotals_; }
  TextGrid& ledgerMoves() { return ledgerMoves_; }
  // Per product: 商品编号, 商品名称, 入库数量, 出库数量; the movements:
  // 时间, 商品编号, 商品名称, 入库数量, 出库数量, 操作人.
  TextGrid& productTotals() { return productTotals_; }
  TextGrid& stockMoves() { return stockMoves_; }

  // Reads both logs from the start of `from` to the end of `to`. A failed
  // read is said and leaves every table as it was (a failure is never an
  // empty period).
  bool load(const LocalDateTime& from, const LocalDateTime& to);

  // The reports of the last load: company + "瓶箱领还流水" / "出入库流水",
  // the period as the date line, the totals and the movements.
  Report ledgerReport() const;
  Report stockReport() const;

 private:
  AppContext& app_;
  TextGrid staffTotals_, ledgerMoves_, productTotals_, stockMoves_;
  std::string company_, period_;
};
