// The counter at scale.
// - Lookup of a scanned barcode among 100,000 goods (SaleScreen::enterPressed,
//   which adds the line), against a bare indexed SQLite lookup of the same
//   code with a prepared statement. Target: median under 5 ms.
// - Posting a 30-line sale into a database holding 2 million sale lines
//   (SaleScreen::postSale: checks, receipt number, one transaction, receipt
//   text), against one SQLite transaction of the same 31 inserts with
//   prepared statements. Target: at most 1.2 times.
// - A copy of a database of about 150 MB with the online backup, while the
//   counter goes on posting: the copy's time, and the postings made during it
//   with their slowest time next to the slowest without a copy running.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "data/clock.h"
#include "data/retail_database.h"
#include "retail/retail_backup.h"
#include "retail/retail_text.h"
#include "retail/sale_screen.h"
#include "support/bench_support.h"
#include "support/fake_prompts_bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGoods = 100000;
constexpr int kSaleLines = 2000000;
// fillSales makes receipts of this many lines. For 2,000,000 lines that is 66,666 receipts by
// integer division, which gives 1,999,980 lines.
constexpr int kLinesPerSale = 30;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone. An even count gives the
// upper middle: {1,2,3,4} gives 3. Empty gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Removes what an earlier run left, then creates the nested date/back directories under the new
// one.
fs::path scratch(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("counter-bench-" + name);
  fs::remove_all(p);
  fs::create_directories(p / "date" / "back");
  return p;
}

// The addend does not fit in an int, so the sum is a wider integer. For i = 5 this gives
// "6910000000005", and each i gives a distinct code. fillGoods stores it in 备注, the column the
// bare lookup queries.
std::string barcode(int i) { return "69" + std::to_string(10000000000 + i); }

void fillGoods(RetailDatabase& db, int n) {
  // A single transaction around all 100,000 inserts.
  db.execute("BEGIN");
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    db.execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {"鲜牛奶" + k, "250ml", "瓶", 3.5, "xnn" + k, barcode(i), "光明乳业"});
  }
  db.execute("COMMIT");
}

// Sale lines in receipts of 30, over a year of days.
void fillSales(RetailDatabase& db, int lines) {
  db.execute("BEGIN");
  const int receipts = lines / kLinesPerSale;
  for (int r = 0; r < receipts; ++r) {
    const std::string number = "LX" + std::to_string(1600000000 + r);
    // Month is 1 + r % 12 and day is 1 + r % 28, without padding. For r = 13 this gives "2023-2-14
    // 9:8:7".
    const std::string time =
        "2023-" + std::to_string(1 + r % 12) + "-" + std::to_string(1 + r % 28) + " 9:8:7";
    db.execute("insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) values(?,?,?,?,?,?,?)",
               {number, 110.0, 5.0, 105.0, 0.0, time, ""});
    for (int l = 0; l < kLinesPerSale; ++l)
      db.execute(
          "insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
          "values(?,?,?,?,?,?,?,?)",
          {"鲜牛奶" + std::to_string((r * kLinesPerSale + l) % kGoods), "250ml", 1, 3.5, time,
           number, "瓶", "光明乳业"});
  }
  db.execute("COMMIT");
}

// Members are built in declaration order: dir is needed to compute path, and path is needed to
// construct db.
struct Shop {
  fs::path dir;
  std::string path;
  RetailDatabase db;
  BenchPrompts prompts;
  // Fixed start time. The postings move it on one second each.
  FakeClock clock{LocalDateTime{2024, 3, 5, 9, 0, 0, 0}};
  Shop(const std::string& name, int saleLines)
      : dir(scratch(name)), path(RetailDatabase::pathIn(dir.string())), db(path) {
    db.open();
    const auto t = Clock::now();
    fillGoods(db, kGoods);
    if (saleLines > 0) fillSales(db, saleLines);
    std::printf("set-up %s: %.1f s, %.0f MB\n", name.c_str(), msSince(t) / 1000,
                static_cast<double>(fs::file_size(path)) / 1e6);
  }
};

Shop& goodsShop() {
  static Shop s("goods", 0);
  return s;
}
Shop& salesShop() {
  static Shop s("sales", kSaleLines);
  return s;
}
// About 150 MB.
Shop& copyShop() {
  // 1,260,000 lines make 42,000 receipts of 30. This shop is only built when copyWhileSelling
  // first calls it.
  static Shop s("copy", 1260000);
  return s;
}

// ---- lookup ------------------------------------------------------------------

std::vector<double> lookupTimes, bareTimes;

void BM_ScanLookup100k(benchmark::State& state) {
  Shop& s = goodsShop();
  SaleScreen screen(s.db, s.prompts, s.clock);
  screen.open();
  // The same seed as the bare lookup, so both look up the same codes in the same order.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, kGoods - 1);
  for (auto _ : state) {
    const std::string code = barcode(pick(random));
    const auto t = Clock::now();
    const bool added = screen.enterPressed(code) == SaleScreen::Lookup::Added;
    // Only the lookup itself is timed into lookupTimes, which is global. main prints the median of
    // all times gathered in the process.
    lookupTimes.push_back(msSince(t));
    if (!added) state.SkipWithError("not found");
    state.PauseTiming();
    // Runs with timing paused; it is called after every lookup.
    screen.clearAfterHolding();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = median(lookupTimes);
}

void BM_BareIndexedLookup100k(benchmark::State& state) {
  Shop& s = goodsShop();
  sqlite3* db = nullptr;
  sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "select * from 商品资料 where 备注 = ?", -1, &stmt, nullptr);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, kGoods - 1);
  for (auto _ : state) {
    const std::string code = barcode(pick(random));
    const auto t = Clock::now();
    // SQLITE_TRANSIENT makes SQLite copy the text, because code is destroyed at the end of the
    // iteration.
    sqlite3_bind_text(stmt, 1, code.data(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
    int rows = 0;
    // Reads every column, so the baseline pays for fetching the row as well as finding it.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
      ++rows;
    }
    // Reset so the statement can take the next bind.
    sqlite3_reset(stmt);
    bareTimes.push_back(msSince(t));
    // Barcodes are unique per goods item, so exactly one row is expected.
    if (rows != 1) state.SkipWithError("not found");
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.counters["median_ms"] = median(bareTimes);
}

// ---- posting -------------------------------------------------------------------

void BM_PostSale30Lines2M(benchmark::State& state) {
  Shop& s = salesShop();
  SaleScreen screen(s.db, s.prompts, s.clock);
  screen.open();
  for (auto _ : state) {
    // The 30 scans and the payment text are set with timing paused, so only postSale is measured.
    // Indices l * 997 run from 0 to 28,913, all existing goods.
    state.PauseTiming();
    for (int l = 0; l < kLinesPerSale; ++l) screen.enterPressed(barcode(l * 997));
    screen.setPaymentText("200");
    state.ResumeTiming();
    if (!screen.postSale({"禾岚示范奶站", "", "谢谢惠顾", ""})) state.SkipWithError("refused");
    state.PauseTiming();
    // With timing paused, moves the fake clock one second ahead before the next sale.
    s.clock.advanceSeconds(1);
    state.ResumeTiming();
  }
}

void BM_OneTransactionOf31Inserts2M(benchmark::State& state) {
  Shop& s = salesShop();
  sqlite3* db = nullptr;
  sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // Waits up to 2 seconds for a lock instead of failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* receipt = nullptr;
  sqlite3_stmt* line = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) "
                     "values(?,?,?,?,?,?,?)",
                     -1, &receipt, nullptr);
  sqlite3_prepare_v2(db,
                     "insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
                     "values(?,?,?,?,?,?,?,?)",
                     -1, &line, nullptr);
  // Gives each receipt a distinct number, starting at LY1700000000.
  long long n = 0;
  auto text = [](sqlite3_stmt* st, int at, const std::string& v) {
    sqlite3_bind_text(st, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  for (auto _ : state) {
    const std::string number = "LY" + std::to_string(1700000000 + n++);
    const std::string time = "2024-3-5 9:8:7";
    // IMMEDIATE takes the write lock when the transaction starts.
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    text(receipt, 1, number);
    sqlite3_bind_double(receipt, 2, 200);
    // Change of 95 is the 200 paid less the 105 total.
    sqlite3_bind_double(receipt, 3, 95);
    sqlite3_bind_double(receipt, 4, 105);
    sqlite3_bind_double(receipt, 5, 0);
    text(receipt, 6, time);
    text(receipt, 7, "");
    ok = ok && sqlite3_step(receipt) == SQLITE_DONE;
    sqlite3_reset(receipt);
    // The loop stops at the first failed insert, so the plain assignment in its body cannot clear
    // an earlier failure.
    for (int l = 0; ok && l < kLinesPerSale; ++l) {
      text(line, 1, "鲜牛奶" + std::to_string(l * 997));
      text(line, 2, "250ml");
      sqlite3_bind_double(line, 3, 1);
      sqlite3_bind_double(line, 4, 3.5);
      text(line, 5, time);
      text(line, 6, number);
      text(line, 7, "瓶");
      text(line, 8, "光明乳业");
      ok = sqlite3_step(line) == SQLITE_DONE;
      sqlite3_reset(line);
    }
    // COMMIT only runs when the receipt insert and all 30 line inserts succeeded.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) state.SkipWithError(sqlite3_errmsg(db));
  }
  sqlite3_finalize(receipt);
  sqlite3_finalize(line);
  sqlite3_close(db);
}

BENCHMARK(BM_ScanLookup100k)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_BareIndexedLookup100k)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_PostSale30Lines2M)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_OneTransactionOf31Inserts2M)->Unit(benchmark::kMillisecond)->Iterations(300);

// ---- the copy ------------------------------------------------------------------

// Posts 30-line sales until `running` says the copy is done; the slowest
// posting's time and how many were made.
struct Postings {
  int count = 0;
  double slowestMs = 0;
  double medianMs = 0;
};

// Posts until going() is false or atMost sales are made. A refused posting ends the loop. Only
// postSale is timed, and a refused call records no time.
Postings postWhile(Shop& s, SaleScreen& screen, const std::function<bool()>& going, int atMost) {
  Postings p;
  std::vector<double> times;
  while (going() && p.count < atMost) {
    for (int l = 0; l < kLinesPerSale; ++l) screen.enterPressed(barcode(l * 31));
    screen.setPaymentText("200");
    const auto t = Clock::now();
    if (!screen.postSale({})) break;
    times.push_back(msSince(t));
    s.clock.advanceSeconds(1);
    ++p.count;
  }
  p.medianMs = median(times);
  // The slowest of the recorded times, or 0 if none were posted.
  p.slowestMs = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
  return p;
}

void copyWhileSelling() {
  Shop& s = copyShop();
  // The file size is read before any of this function's postings.
  const double mb = static_cast<double>(fs::file_size(s.path)) / 1e6;
  SaleScreen screen(s.db, s.prompts, s.clock);
  screen.open();
  // 50 postings with no copy running give the baseline figures.
  const Postings alone = postWhile(
      s, screen, [] { return true; }, 50);
  RetailBackup backup(s.path);
  // Synchronous copy: its time alone.
  auto t = Clock::now();
  std::string error;
  // backupNow copies on this thread, so copyMs is the copy's time with nothing else running.
  const bool copied = backup.backupNow(s.clock.now(), &error);
  const double copyMs = msSince(t);
  // The copy on its worker, with the counter posting meanwhile.
  s.clock.advanceDays(1);
  t = Clock::now();
  backup.afterPosting(s.clock.now());
  // Postings continue while the worker copy is running, with at most 100,000 sales.
  const Postings during = postWhile(
      s, screen, [&] { return backup.running(); }, 100000);
  // Waits for the copy after the loop ends, so workerMs covers the whole copy even if the postings
  // stop early.
  backup.wait();
  const double workerMs = msSince(t);
  std::printf("copy of a %.0f MB database: %.0f ms%s; on the worker %.0f ms\n", mb, copyMs,
              copied ? "" : (" FAILED: " + error).c_str(), workerMs);
  std::printf(
      "postings of 30 lines while it ran: %d (median %.2f ms, slowest %.2f ms); "
      "without a copy: median %.2f ms, slowest %.2f ms\n",
      during.count, during.medianMs, during.slowestMs, alone.medianMs, alone.slowestMs);
  // Reports a failure of the worker copy, if there is one.
  const std::string failure = backup.takeFailure();
  if (!failure.empty()) std::printf("worker copy FAILED: %s\n", failure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks run first. The lookup medians and the copy run come after them, and their
  // outcome does not change the returned code.
  const int rc = runWithRatios(argc, argv,
                               {{"BM_ScanLookup100k", "BM_BareIndexedLookup100k"},
                                {"BM_PostSale30Lines2M", "BM_OneTransactionOf31Inserts2M"}});
  // The ratio is 0 when the bare median is 0, which avoids dividing by zero.
  std::printf("median lookup: %.3f ms (bare indexed lookup %.3f ms), ratio %.2f\n",
              median(lookupTimes), median(bareTimes),
              median(bareTimes) > 0 ? median(lookupTimes) / median(bareTimes) : 0.0);
  copyWhileSelling();
  return rc;
}
