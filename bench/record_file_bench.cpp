// The local record files with 100,000 mall orders: appending them, reading
// them all start to end field by field (the statistics' pattern), jumping to
// random records, and the same full read done with plain SQLite on the same
// file as the limit of what the store could reach.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/record_file.h"
#include "support/bench_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;

std::vector<std::string> orderValues(int i) {
  const std::string n = std::to_string(i);
  auto tag = [&](std::string prefix) { return prefix.append(n); };
  return {tag("2019"),
          tag("NO"),
          std::to_string(1000 + i % 40),
          tag("鲜牛奶"),
          "2",
          "60.5",
          "1567267200",
          "1569772800",
          tag("B"),
          "1",
          "张三",
          "13800000000",
          "北京市",
          tag("朝阳路8号"),
          std::to_string(i % 30),
          "2.5"};
}

// A private folder for the run, removed at exit.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "record_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

// The station folder with an orders file of kRecords records, made once.
const fs::path& filledStation() {
  static const fs::path station = [] {
    fs::path p = folder().path / "filled";
    RecordFile rf(p);
    if (!rf.openTable("订单")) {
      std::fprintf(stderr, "cannot create the orders file\n");
      std::exit(2);
    }
    for (int i = 1; i <= kRecords; ++i) rf.append(orderValues(i));
    return p;
  }();
  return station;
}

void BM_RecordFileAppend(benchmark::State& state) {
  std::vector<std::vector<std::string>> values;
  for (int i = 1; i <= kRecords; ++i) values.push_back(orderValues(i));
  const fs::path station = folder().path / "append";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(station);
    state.ResumeTiming();
    RecordFile rf(station);
    if (!rf.openTable("订单")) state.SkipWithError("open failed");
    for (const auto& v : values) {
      if (!rf.append(v)) {
        state.SkipWithError("append failed");
        break;
      }
    }
  }
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RecordFileReadAll(benchmark::State& state) {
  RecordFile rf(filledStation());
  if (!rf.openTable("订单")) state.SkipWithError("open failed");
  for (auto _ : state) {
    rf.selectTable("订单");
    rf.first();
    const long long n = rf.count();
    for (long long i = 1; i <= n; ++i) {
      for (int f = 1; f <= 17; ++f) benchmark::DoNotOptimize(rf.read(f));
      rf.next();
    }
    if (n != kRecords) state.SkipWithError("wrong record count");
  }
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RecordFileGoToRandom(benchmark::State& state) {
  RecordFile rf(filledStation());
  if (!rf.openTable("订单")) state.SkipWithError("open failed");
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(1, kRecords);
  std::vector<int> order(4096);
  for (int& n : order) n = pick(random);
  std::size_t k = 0;
  for (auto _ : state) {
    rf.goTo(order[k++ % order.size()]);
    benchmark::DoNotOptimize(rf.read(7));
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One SELECT over the same file's table, every column of every row read in
// its stored type: no record numbers, no conversion to text. The connection
// is set up as the store sets up its own (no per-call mutex, memory-mapped
// reads), so the ratio shows the cost of the store's layer, not of settings.
void BM_SqliteReadAll(benchmark::State& state) {
  sqlite3* db = nullptr;
  const fs::path file = filledStation() / "lxdz" / "dingdan.key";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr) != SQLITE_OK)
    state.SkipWithError("open failed");
  std::string sql = "SELECT ";
  for (int f = 1; f <= 17; ++f) sql += (f > 1 ? ",f" : "f") + std::to_string(f);
  sql += " FROM records ORDER BY id";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    state.SkipWithError("prepare failed");
  for (auto _ : state) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 17; ++c) {
        if (c == 4) {
          benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
        } else if (c == 5 || c == 15) {
          benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        } else {
          benchmark::DoNotOptimize(sqlite3_column_text(st, c));
          benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
        }
      }
      ++rows;
    }
    sqlite3_reset(st);
    if (rows != kRecords) state.SkipWithError("wrong row count");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RecordFileAppend)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RecordFileReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordFileGoToRandom)->UseRealTime();
BENCHMARK(BM_SqliteReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  filledStation();
  return runWithRatios(argc, argv, {{"BM_RecordFileReadAll", "BM_SqliteReadAll"}});
}
