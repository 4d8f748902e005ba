// The yearly summary of counted sales kept inside the retail database, so
// that a year's goods statistics read about one row per good instead of
// every sale line of the year with a receipt lookup for each.
//
//   销售年汇总  年 商品名称 数量 金额   per year and goods name (names compared
//               without regard to ASCII case): the sums of quantity
//               (hundredths) and line amount (fen) over the counted lines
//   单据年汇总  年 张数 总金额 优惠      per year: the valid receipt numbers and
//               the 总金额 and 优惠 (fen) of each number's first valid row
//   销售日汇总  日 金额                  per day key (dayOf below: "2024-3-5"):
//               the takings (fen) of the counted lines, for the charts of
//               takings per day; its keys are the days that have counted
//               lines, so it is also the list of days of the table below
//   销售日商品汇总  日 商品名称 数量 金额   per day key and goods name: as
//               销售年汇总, so that a day, a month or ten days read a few
//               hundred rows per day instead of every line of the period
//               with a receipt lookup each
//
// The receipts of a day, a month or ten days are read from 单据表 itself
// through an index on the day key of GZSJ (单据表_日) that carries the
// columns the footer needs: a receipt number stored on two days of the
// period still counts once, as the line-by-line method counts it.
//
// A line counts when some receipt row of its number is marked YXX "Y"; a
// receipt number stored twice counts once. "年" is the first four characters
// of the line's XSSJ (the receipt's GZSJ), which is exactly what
// "XSSJ LIKE '2024%'" selects.
//
// SQLite triggers on 销售表 and 单据表 keep both tables right under every
// write, whoever makes it: a posting, a void, a receipt row added, changed or
// deleted, a line changed or deleted, a receipt stored after its lines. Every
// trigger on 单据表 takes the receipt number's share out before the change
// and puts it back after it, recomputed from the rows, so no case of
// duplicated or voided rows needs its own rule. Only built-in SQL functions
// are used: any connection to the file, with or without this program's
// functions, keeps the summary right.
//
// A database without the summary (an older file, or a backup copy restored
// over the live one) gets it built from its lines when it is opened; one
// whose summary objects differ from the ones below has them rebuilt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/step_progress.h"

struct sqlite3;

namespace salessummary {

inline constexpr const char* kLineTable = "销售年汇总";
inline constexpr const char* kReceiptTable = "单据年汇总";
inline constexpr const char* kDayTable = "销售日汇总";
inline constexpr const char* kDayGoodsTable = "销售日商品汇总";
inline constexpr const char* kReceiptDayIndex = "单据表_日";

// The tables, index and triggers of the summary, by name (the index on the lines'
// receipt numbers it relies on is not among them: it stays when they go).
const std::vector<std::string>& objectNames();

// A number column or value in whole hundredths (quantities) or fen (prices,
// amounts): rounded, NULL read as 0. The statistics read the lines with the
// same expressions, so the summary and the lines give the same figures.
std::string cents(std::string_view value);
// The day key of a time column: its date part ("2024-3-5") when the time is
// a plain date and H:M:S time of day that exists, so that the key reads as
// the same day as the whole time; the whole text otherwise (a time the
// reader refuses, a date alone, another form), which reads as the time
// itself. Either way datediff() gives the same for the key as for the time,
// and the key keeps the time's first four characters (its year).
std::string dayOf(std::string_view time);
// The line amount in fen of a quantity q (hundredths) and a price p (fen),
// half up away from zero, as the counter computes it at posting.
std::string lineAmount(std::string_view q, std::string_view p);

// What a rebuild says it is doing, and the lines summed per part of it.
inline constexpr const char* kBuilding = "正在建立零售销售汇总";
inline constexpr long long kLinesPerPart = 2000;

// Makes the summary present and current on an open connection: nothing to do
// when its objects are there as defined; otherwise they are (re)created and
// filled from the lines and receipts, in one transaction, telling its parts
// to `progress` (it cannot be stopped). False, with the database unchanged
// and the reason in *error, when that cannot be done (a read-only file, a
// lock held by another writer).
bool ensure(sqlite3* db, std::string* error, const StepProgress* progress = nullptr);

}  // namespace salessummary
