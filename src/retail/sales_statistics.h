// "商品销售统计": how much of every retail good was sold in a day, a month,
// a year or the ten days ending on a date, optionally for the goods of one
// supplier.
//
// Counted sale lines: rows of 销售表 whose time lies in the period and whose
// receipt number has a receipt in 单据表 marked YXX "Y" (voided receipts are
// marked "N"; a line whose receipt row is missing is not counted). The
// receipt is tested with EXISTS, so a receipt number stored twice never
// counts its lines twice. Goods are matched to their lines by name, as the
// lines carry no other key: two goods of the same name both show the sales
// of that name, and "合计" counts them once (总金额 at the first one's 单价).
//
// Each period is computed with one grouped query over the sale lines (sums
// per goods name), one read of the goods and one of the period's receipts,
// never with a query per good or per line. A year reads the database's
// yearly summary instead (data/sales_summary.h: about one row per good),
// a day, a month or ten days its summary per day and goods name (a few
// hundred rows per day), and the charts the summary of the days' takings;
// triggers keep them equal to what the grouped query gives. Money is exact: every line
// amount is quantity (hundredths) × unit price (fen), rounded half up to the
// fen, as the counter computes it at posting, and sums are whole fen.
//
// With the supplier "全部" the lines of goods that no longer exist under
// that name (renamed or deleted since) are shown in a last row "其他", so
// that "合计" still equals what the receipts took. The footer adds the
// valid receipts posted in the period: their 总金额, their discounts (优惠)
// and what was taken net of the discounts; receipts are whole sales of every
// supplier, so the footer is the same for every supplier choice.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "retail/money.h"

class RecordSet;
class RetailDatabase;
class TextGrid;

namespace salesstats {

enum class Mode { Day = 1, Month = 2, Year = 3, TenDays = 4 };

inline constexpr const char* kAllSuppliers = "全部";
inline constexpr const char* kOtherRow = "其他";
inline constexpr const char* kTotalRow = "合计";
inline constexpr const char* kUnreadable = "读取销售数据失败：零售数据库没有打开或已损坏";

struct Query {
  Mode mode = Mode::Day;
  LocalDateTime date;  // the chosen date (its time is ignored)
  std::string supplier = kAllSuppliers;
  bool hideUnsold = false;  // "不显示销售数量为0的商品"

  bool allSuppliers() const { return supplier == kAllSuppliers; }
};

// One row of the list.
struct GoodsRow {
  int number = 0;  // position among the goods read (1..n); 0 for "其他"
  std::string name, supplier, spec, unit;
  money::Cents price = 0;       // the good's current 单价, fen
  money::Cents quantity = 0;    // 销售数量, hundredths
  money::Cents listAmount = 0;  // 总金额: current 单价 × 销售数量
  money::Cents takings = 0;     // 实收金额: the lines' own amounts
  bool other = false;           // the row "其他"
};

struct Statistics {
  std::vector<GoodsRow> rows;  // goods in table order (hidden ones left out), then "其他"
  money::Cents quantity = 0, listAmount = 0, takings = 0;  // "合计"
  // The valid receipts posted in the period (all suppliers).
  int receipts = 0;
  money::Cents receiptTotal = 0, discount = 0;
  money::Cents net() const { return receiptTotal - discount; }
};

struct DayRevenue {
  LocalDateTime day;
  money::Cents takings = 0;
};

// A counted sale line behind a row ("查看详情").
struct SaleDetail {
  std::string receipt, time, name, spec, unit, supplier;
  money::Cents quantity = 0, price = 0, amount = 0;
};

// What the details are asked for: one good by name, the row "其他", or every
// counted line of the supplier choice ("合计").
struct DetailTarget {
  enum class Kind { Good, Other, All } kind = Kind::All;
  std::string name;
};

// ---- texts of the window ---------------------------------------------------
// "2024-3-5"
std::string dayText(const LocalDateTime& d);
// "查询2024年2月25日到2024年3月5日10天内数据"
std::string tenDayCaption(const LocalDateTime& d);
// The period as printed: "2024-3-5", "2024年3月", "2024年" or the ten-day caption.
std::string periodText(Mode mode, const LocalDateTime& d);
// The caption label: the period in words + "商品销量统计，统计供货商：" + supplier.
std::string caption(Mode mode, const LocalDateTime& d, const std::string& supplier);
// The footer line of the receipts.
std::string footerText(const Statistics& s);

// The days the revenue chart covers: the month of a day or month query, the
// year of a year query, the ten days of a ten-day query.
std::vector<LocalDateTime> chartDays(Mode mode, const LocalDateTime& d);

// The list's columns: 序号 商品名称 供货商 规格 单位 单价 销售数量 总金额 实收金额.
const std::vector<std::string>& listColumns();
const std::vector<std::string>& detailColumns();
// The list := the rows and the "合计" row (合计 in column 单价).
void fillList(TextGrid& list, const Statistics& s);
void fillDetails(TextGrid& list, const std::vector<SaleDetail>& details);

// The summary for the receipt printer, each line ended by CR LF, no line
// wider than `width` columns (GBK bytes); names are cut between characters.
std::string posText(const Statistics& s, const Query& q, const std::string& title1, int width,
                    const LocalDateTime& now);

// The goods of the N largest takings (ties by name), without "其他".
std::vector<GoodsRow> topGoods(const Statistics& s, std::size_t n);

class Reader {
 public:
  explicit Reader(RetailDatabase& db) : db_(db) {}

  // The supplier choice: "全部" and every 供货商名称 in table order; nothing
  // when the database cannot be read.
  std::optional<std::vector<std::string>> suppliers();
  // The statistics of a period; nothing when the database cannot be read.
  std::optional<Statistics> compute(const Query& q);
  // Takings per day over chartDays() of the supplier choice (every day of
  // the range, days without sales at 0).
  std::optional<std::vector<DayRevenue>> revenuePerDay(const Query& q);
  // The counted lines behind a row, in the order they were posted.
  std::optional<std::vector<SaleDetail>> details(const Query& q, const DetailTarget& target);

 private:
  struct Sum {
    money::Cents quantity = 0, takings = 0;
  };
  // The counted lines of a period summed per goods name (ASCII case folded),
  // and its valid receipts.
  struct PeriodSums {
    std::map<std::string, Sum> byName;
    int receipts = 0;
    money::Cents receiptTotal = 0, discount = 0;
  };
  // The sums from a query of "name", "quantity", "takings" per goods name
  // and one of the receipts' "n", "total", "discount".
  static PeriodSums sumsOf(RecordSet& lines, RecordSet& receipts);
  std::optional<PeriodSums> yearFromSummary(int year);
  std::optional<PeriodSums> fromDaySummary(const Query& q);
  std::optional<PeriodSums> fromLines(const Query& q);

  RetailDatabase& db_;
};

}  // namespace salesstats
