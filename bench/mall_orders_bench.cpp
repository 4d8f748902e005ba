// The mall orders and their statistics over a local file 订单 of 100,000
// records (about 150 orders a day for two years), each measured against the
// plainest way to get the same from the same data:
//   - "本地统计" of a month, and "快速统计" of the same month, against one
//     SQLite query that sums the same records (GROUP BY over the same file),
//     plain and with the text narrowing the statistic makes;
//   - the filter "筛选未保存过的订单" over a listing of 3,000 orders, against
//     one SQLite query asking for the same 3,000 order numbers;
//   - "扣除停送" for 50 goods over the whole file, against a plain read of
//     the fields it needs from every record;
//   - listing 5,000 orders (split into records, fill the grid), against a
//     bare split of the same answer.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/day_time.h"
#include "data/record_file.h"
#include "data/text.h"
#include "mall/mall_lists.h"
#include "mall/mall_orders.h"
#include "orders/mall_statistics.h"
#include "station/app_context.h"
#include "support/bench_support.h"
#include "support/fake_prompts_bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;
constexpr int kGoods = 50;
const long long kFirstDay = DayStamp::ofDate(2023, 1, 1).seconds;
// The month the statistics cover: near the end of the two years.
const LocalDateTime kMonthStart{2024, 11, 1};
const LocalDateTime kMonthEnd{2024, 11, 30};

struct Station {
  fs::path path;
  FakeClock clock{LocalDateTime{2024, 12, 1, 9, 0, 0, 0}};
  BenchPrompts prompts;
  std::unique_ptr<AppContext> app;
  std::vector<std::string> orderNumbers;

  Station() {
    std::string pattern = (fs::temp_directory_path() / "mall_orders_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    path = pattern;
    app = std::make_unique<AppContext>(path.string(), Deployment{}, clock, prompts);
    RecordFile& r = app->records();
    if (!r.openTable("订单")) {
      std::fprintf(stderr, "cannot create the orders file\n");
      std::exit(2);
    }
    std::mt19937 random(11);
    std::vector<ProductRow> products;
    for (int g = 0; g < kGoods; ++g) {
      ProductRow p;
      p.id = std::to_string(100 + g);
      p.name = "商品" + std::to_string(g);
      p.com = "瓶";
      p.sales = "2.5";
      p.mallGoodsId = std::to_string(900 + g);
      products.push_back(p);
    }
    app->productCache().replace(products);
    // 150 orders a day, placed in order of their first day; one in ten has
    // a stop period.
    for (int i = 0; i < kRecords; ++i) {
      const long long first = kFirstDay + (i / 150) * 86400LL;
      const long long last = first + (29 + static_cast<long long>(random() % 60)) * 86400;
      const std::string no = "2023" + std::to_string(1000000 + i);
      orderNumbers.push_back(no);
      std::vector<std::string> v = {std::to_string(5000 + i),
                                    no,
                                    std::to_string(900 + random() % kGoods),
                                    "商品",
                                    std::to_string(1 + random() % 3),
                                    "0.3",
                                    std::to_string(first),
                                    std::to_string(last),
                                    "20001",
                                    random() % 20 ? "4" : "13",
                                    "顾客",
                                    "13900000000",
                                    "城东区",
                                    "建设路1号",
                                    std::to_string(10001 + random() % 4),
                                    "2.5"};
      if (!r.append(v)) {
        std::fprintf(stderr, "append failed\n");
        std::exit(2);
      }
      if (i % 10 == 0) {
        const LocalDateTime from = DayStamp{first + 3 * 86400}.date();
        const LocalDateTime to = DayStamp{first + 6 * 86400}.date();
        r.write("停送日期", "订单",
                "2023-1-1*" + SaleTimeText(from).substr(0, SaleTimeText(from).find(' ')) + "|" +
                    SaleTimeText(to).substr(0, SaleTimeText(to).find(' ')));
      }
    }
  }
  ~Station() {
    app.reset();
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Station& station() {
  static Station s;
  return s;
}

void month(MallStatistics& s) {
  s.startDate = kMonthStart;
  s.endTicked = true;
  s.endDate = kMonthEnd;
}

void BM_LocalStatisticsMonth(benchmark::State& state) {
  MallStatistics s(*station().app);
  month(s);
  for (auto _ : state) {
    if (!s.localStatistics() || s.grid().dataRowCount() != kGoods) state.SkipWithError("wrong");
  }
}

void BM_QuickStatisticsMonth(benchmark::State& state) {
  MallStatistics s(*station().app);
  month(s);
  for (auto _ : state) {
    if (!s.quickStatistics() || s.grid().dataRowCount() != kGoods) state.SkipWithError("wrong");
  }
}

sqlite3* openFile() {
  sqlite3* db = nullptr;
  const fs::path file = station().path / "lxdz" / "dingdan.key";
  // The store holds its file exclusively; the plain query reads a copy.
  const fs::path copy = station().path / "copy.key";
  if (!fs::exists(copy)) {
    station().app->records().closeTable("订单");
    fs::copy_file(file, copy);
    station().app->records().openTable("订单");
  }
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return nullptr;
  }
  return db;
}

// The same month's sums in one query: the records that overlap the month,
// not cancelled, each quantity times its days inside the month, by goods.
const char* const kMonthSql =
    "SELECT f3, MIN(f4), SUM(f5 * ((MIN(CAST(f8 AS INTEGER), ?2) - MAX(CAST(f7 AS INTEGER), "
    "?1)) / 86400 + 1)) FROM records WHERE f10 <> '13' AND CAST(f7 AS INTEGER) <= ?2 AND "
    "CAST(f8 AS INTEGER) >= ?1 GROUP BY f3 ORDER BY MIN(id)";
// The same query with the narrowing the statistic does before it reads any
// number: 结束日期 compared as text with the ten-digit start day, on every
// record (the "+" keeps it a full scan, as "本地统计" is), so the
// comparison does not rest on the casts the plain query makes per record.
const char* const kNarrowedMonthSql =
    "SELECT f3, MIN(f4), SUM(f5 * ((MIN(CAST(f8 AS INTEGER), ?2) - MAX(CAST(f7 AS INTEGER), "
    "?1)) / 86400 + 1)) FROM records WHERE f10 <> '13' AND +f8 >= ?3 AND "
    "CAST(f7 AS INTEGER) <= ?2 AND CAST(f8 AS INTEGER) >= ?1 GROUP BY f3 ORDER BY MIN(id)";

sqlite3_stmt* monthQuery(sqlite3* db, const char* sql) {
  static const std::string lowest = std::to_string(DayStamp::of(kMonthStart).seconds);
  sqlite3_stmt* st = nullptr;
  if (!db || sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_int64(st, 1, DayStamp::of(kMonthStart).seconds);
  sqlite3_bind_int64(st, 2, DayStamp::of(kMonthEnd).seconds);
  if (sqlite3_bind_parameter_count(st) >= 3)
    sqlite3_bind_text(st, 3, lowest.c_str(), -1, SQLITE_STATIC);
  return st;
}

void monthQueryBench(benchmark::State& state, const char* sql) {
  sqlite3* db = openFile();
  sqlite3_stmt* st = monthQuery(db, sql);
  if (!st) {
    state.SkipWithError("prepare failed");
    return;
  }
  for (auto _ : state) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 2));
      ++rows;
    }
    sqlite3_reset(st);
    if (rows != kGoods) state.SkipWithError("wrong row count");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void BM_SqliteMonthQuery(benchmark::State& state) { monthQueryBench(state, kMonthSql); }
void BM_SqliteMonthQueryNarrowed(benchmark::State& state) {
  monthQueryBench(state, kNarrowedMonthSql);
}

// A listing of 3,000 orders in delivery, half of them saved before.
std::vector<std::vector<std::string>> listing(int n) {
  std::vector<std::vector<std::string>> orders;
  const auto& numbers = station().orderNumbers;
  for (int i = 0; i < n; ++i) {
    const std::string no = i % 2 ? numbers[numbers.size() - 1 - i] : "2099" + std::to_string(i);
    orders.push_back(
        {std::to_string(9000 + i), no, "鲜牛奶", "顾客", "139", "城东区", "建设路1号", "10001"});
  }
  return orders;
}

void BM_UnsavedFilter3000(benchmark::State& state) {
  MallOrders o(*station().app, {});
  o.setStateIndex(1);
  o.unsavedOnly = true;
  const auto orders = listing(3000);
  station().app->records().openTable("订单");
  for (auto _ : state) {
    o.fillGrid(orders);
    if (o.grid().dataRowCount() != 1500) state.SkipWithError("wrong count");
  }
}

sqlite3_stmt* orderNumbersQuery(sqlite3* db, const std::vector<std::vector<std::string>>& orders) {
  std::string sql = "SELECT f2 FROM records WHERE f2 IN (";
  for (std::size_t i = 0; i < orders.size(); ++i) sql += i ? ",?" : "?";
  sql += ")";
  sqlite3_stmt* st = nullptr;
  if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return nullptr;
  for (std::size_t i = 0; i < orders.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i + 1), orders[i][1].c_str(), -1, SQLITE_STATIC);
  return st;
}

void BM_SqliteOrderNumbers3000(benchmark::State& state) {
  sqlite3* db = openFile();
  const auto orders = listing(3000);
  sqlite3_stmt* st = orderNumbersQuery(db, orders);
  if (!st) {
    state.SkipWithError("prepare failed");
    return;
  }
  for (auto _ : state) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_reset(st);
    if (rows != 1500) state.SkipWithError("wrong row count");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void BM_DeductStops50Goods(benchmark::State& state) {
  MallStatistics s(*station().app);
  month(s);
  for (auto _ : state) {
    state.PauseTiming();
    s.localStatistics();
    state.ResumeTiming();
    if (!s.deductStops()) state.SkipWithError("not deducted");
  }
}

// What the deduction has to read at least: the five fields of every record.
void BM_ReadStopFields(benchmark::State& state) {
  RecordFile& r = station().app->records();
  for (auto _ : state) {
    r.openTable("订单");
    long long n = 0;
    for (bool more = r.first(); more; more = r.next()) {
      benchmark::DoNotOptimize(r.read(17));
      benchmark::DoNotOptimize(r.read(3));
      benchmark::DoNotOptimize(r.read(5));
      benchmark::DoNotOptimize(r.read(7));
      benchmark::DoNotOptimize(r.read(8));
      ++n;
    }
    if (n != kRecords) state.SkipWithError("wrong count");
  }
}

std::string answerOf(int orders) {
  std::string a;
  for (int i = 0; i < orders; ++i) {
    for (const std::string& item :
         {std::to_string(7000 + i), "2024" + std::to_string(100000 + i), std::string("鲜牛奶"),
          std::string("周晓燕"), std::string("13912340001"), std::string("城东区"),
          std::string("建设路18号3栋201"), std::to_string(10001 + i % 4)}) {
      a += item;
      a += "<br />";
    }
  }
  return a;
}

void BM_ListFiveThousand(benchmark::State& state) {
  MallOrders o(*station().app, {});
  o.setStateIndex(0);
  const std::string answer = answerOf(5000);
  for (auto _ : state) {
    auto records = mall::splitRecords(answer, 8);
    o.fillGrid(std::move(*records));
    if (o.grid().dataRowCount() != 5000) state.SkipWithError("wrong count");
  }
}

void BM_BareSplitFiveThousand(benchmark::State& state) {
  const std::string answer = answerOf(5000);
  for (auto _ : state) {
    auto items = text::splitKeepEmpty(answer, "<br />");
    benchmark::DoNotOptimize(items.data());
    if (items.size() != 40001) state.SkipWithError("wrong count");
  }
}

BENCHMARK(BM_LocalStatisticsMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuickStatisticsMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteMonthQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteMonthQueryNarrowed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnsavedFilter3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteOrderNumbers3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeductStops50Goods)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadStopFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFiveThousand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSplitFiveThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figures are only worth comparing when both sides give the same
// answer: the two statistics and both month queries the same lines, and the
// filter the listing less exactly the order numbers the query finds.
bool sameResults() {
  MallStatistics local(*station().app), quick(*station().app);
  month(local);
  month(quick);
  if (!local.localStatistics() || !quick.quickStatistics()) return false;
  std::vector<std::pair<std::string, long long>> mine, fromQuick;
  for (const auto& l : local.lines()) mine.emplace_back(l.goodsId, l.quantity);
  for (const auto& l : quick.lines()) fromQuick.emplace_back(l.goodsId, l.quantity);
  if (mine != fromQuick) {
    std::fprintf(stderr, "本地统计 and 快速统计 differ\n");
    return false;
  }
  sqlite3* db = openFile();
  for (const char* sql : {kMonthSql, kNarrowedMonthSql}) {
    sqlite3_stmt* st = monthQuery(db, sql);
    std::vector<std::pair<std::string, long long>> theirs;
    while (st && sqlite3_step(st) == SQLITE_ROW)
      theirs.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          sqlite3_column_int64(st, 2));
    sqlite3_finalize(st);
    if (theirs != mine) {
      std::fprintf(stderr, "the month query differs from 本地统计\n");
      sqlite3_close(db);
      return false;
    }
  }
  const auto orders = listing(3000);
  std::set<std::string> found;
  sqlite3_stmt* st = orderNumbersQuery(db, orders);
  while (st && sqlite3_step(st) == SQLITE_ROW)
    found.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::vector<std::string> expected, listed;
  for (const auto& o : orders)
    if (!found.count(o[1])) expected.push_back(o[1]);
  MallOrders o(*station().app, {});
  o.setStateIndex(1);
  o.unsavedOnly = true;
  o.fillGrid(orders);
  for (int row = 1; row < o.grid().rowCount(); ++row) listed.push_back(o.grid().cell(row, 1));
  if (listed != expected) {
    std::fprintf(stderr, "the filter differs from the order number query\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  station();
  if (!sameResults()) return 1;
  return runWithRatios(argc, argv,
                       {{"BM_LocalStatisticsMonth", "BM_SqliteMonthQuery"},
                        {"BM_LocalStatisticsMonth", "BM_SqliteMonthQueryNarrowed"},
                        {"BM_QuickStatisticsMonth", "BM_SqliteMonthQuery"},
                        {"BM_UnsavedFilter3000", "BM_SqliteOrderNumbers3000"},
                        {"BM_DeductStops50Goods", "BM_ReadStopFields"},
                        {"BM_ListFiveThousand", "BM_BareSplitFiveThousand"}});
}
