// The statistics page of the mall orders: for a start day (or a range of
// days) and optionally one delivery staff member, how many units of each
// goods item are to be delivered, at which unit price, less the stopped
// days, and what it comes to.
//
// Three sources fill the grid "统计高级表格" the same way: "本地统计" reads
// every record of 订单, "快速统计" only the records still running on the
// start day (through the index on 结束日期, so it gives exactly what
// "本地统计" gives), "在线统计" asks the mall for its sold lines.
//
// Sound where the old rules were not: "扣除停送" takes off only the stopped
// days inside each order's own delivery days and the statistic's range, of
// the orders that the statistic counted (same state, staff and day filters),
// and only once per statistic; a missing price column or price is named, not
// counted as 0; money is summed in whole fen; an end day before the start
// day and a failed online read are said. A quantity beyond what an order may
// hold refuses its record (named) or the mall's answer, and a sum that would
// not fit is refused, never wrapped; "费用结算" settles only a statistic
// that ran.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/day_time.h"
#include "data/record_file.h"
#include "data/text_grid.h"
#include "station/caches.h"

class AppContext;

class MallStatistics {
 public:
  enum class Source { None, Local, Quick, Online };

  struct Line {
    std::string goodsId;
    std::string goodsName;
    long long quantity = 0;
  };

  explicit MallStatistics(AppContext& app);

  TextGrid& grid() { return grid_; }

  // ---- the controls ----------------------------------------------------------
  std::string staffFilter;  // "B2C订单统计员工编辑框": a mall staff id
  LocalDateTime startDate;  // "起始日期框"
  bool endTicked = false;   // "结束日期选择框"
  LocalDateTime endDate;    // "结束日期框"

  // ---- the statistics (each fills the grid; false when it could not) ------
  bool localStatistics();
  bool quickStatistics();
  bool onlineStatistics();

  // ---- the menu "统计" ---------------------------------------------------------
  void closePrices();     // "关闭价格"
  void showUnitPrices();  // "显示单价"
  // "扣除停送": true when it took the stops off.
  bool deductStops();
  // "费用结算": the total in fen, nothing when it could not settle.
  std::optional<long long> settleCosts();

  // The settlement line for the main window's status line (red). It is
  // made from the grid's prices and quantities, so whatever changes them
  // ("关闭价格", another price level, "扣除停送", a new statistic) takes the
  // settlement away with its amounts column: no sum stays beside figures it
  // was not made from.
  const std::string& settlementLine() const { return settlementLine_; }
  Source source() const { return source_; }
  const std::vector<Line>& lines() const { return lines_; }

  // Days of [c, d] inside [a, b] (day stamps), 0 when they do not meet.
  static long long activeDays(long long a, long long b, long long c, long long d);
  // The price field of a price level "1".."7" of a product (empty text for
  // any other level).
  static std::string priceOfLevel(const ProductRow& p, const std::string& level);
  // What a role that may not type a price level is told.
  static constexpr const char* kNoRightToTypeLevel = "权限不够";
  // Asks for a typed price level after checking the role may type one;
  // nothing when refused (kNoRightToTypeLevel) or cancelled.
  static std::optional<std::string> askPriceLevel(AppContext& app);

 private:
  struct Filter {
    long long t1 = 0, t2 = 0;
    bool range = false;
    std::string staff;
    // T1 as the text a 结束日期 of a counted order is at least, byte for
    // byte; empty when T1 is not ten digits and texts can't tell.
    std::string lastAtLeast;
  };
  // The day filter of the current controls; nothing (and the user told)
  // when the end day is before the start day.
  std::optional<Filter> currentFilter();
  // Takes the current filter and forgets the last statistic; false when the
  // filter is not valid.
  bool beginStatistic();
  // What a record of 订单 (or a sold line) adds: whether it counts, and its
  // units, or that its quantity is beyond what an order may hold (0 to
  // kMaxQuantity), which refuses it.
  struct Units {
    bool counts = false;
    bool outOfRange = false;
    long long units = 0;
  };
  static Units contribution(const Filter& f, const std::string& status, const std::string& staff,
                            const std::string& quantity, const std::string& first,
                            const std::string& last);
  // Adds units to the line of a goods item; false when the line's sum would
  // not fit.
  [[nodiscard]] bool add(const std::string& goodsId, const std::string& name, long long units);
  // The part of contribution() that the record file checks itself while it
  // reads: no record that could count is left out by it.
  std::vector<RecordFile::Match> countedOnly() const;
  // Reads 订单 into the lines: every record, or (byIndex) only those that
  // the index on 结束日期 gives as still running on the start day.
  bool scanRecords(bool byIndex);
  void fillGrid();
  std::string staffLevel() const;
  // The prices or quantities change: the settlement made from them goes.
  void forgetSettlement();

  AppContext& app_;
  TextGrid grid_;
  std::vector<Line> lines_;
  std::map<std::string, std::size_t> lineOf_;
  Source source_ = Source::None;
  Filter filter_;
  bool deducted_ = false;
  std::string settlementLine_;
};
