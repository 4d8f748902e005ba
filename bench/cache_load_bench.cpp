// Loading 10,000 staff and 10,000 products into the caches, against the raw
// relay fetch of the same rows: the cost of parsing and filling.
#include <cstdio>

#include "data/relay_client.h"
#include "station/cache_loaders.h"
#include "support/bench_support.h"

namespace {

constexpr int kRows = 10000;

struct Setup {
  std::string account;
  Setup() {
    account = benchAccount("bcache");
    auto conn = benchCloud().adminConnection("hrdb");
    // Builds one multi-row INSERT of 10,000 value tuples, with a comma before every tuple except
    // the first (i = 0). For i = 42 the row's name and shop_staff_id both end in "42" and tel is
    // "13942". Every row's milkuser is the bench account, the column the staff fetch filters on.
    std::string staff =
        "INSERT INTO `staff` (`name`,`post`,`pay`,`tel`,`address`,`cer`,`pass`,`milkuser`,`vip`,"
        "`shop_staff_id`) VALUES ";
    for (int i = 0; i < kRows; ++i) {
      const std::string n = std::to_string(i);
      if (i) staff += ",";
      staff += "('配送员" + n + "','配送员','0','139" + n +
               "','城东区','320000000000000000','e10adc3949ba59abbe56e057f20f883e','" + account +
               "','1','" + n + "')";
    }
    // Product rows come from productsInsert with kRows rows; the lambda gives row i the text "*|A"
    // followed by i.
    const std::string products =
        productsInsert(account, kRows, [](int i) { return "*|A" + std::to_string(i); });
    // Short-circuits: if the staff insert fails, the products are not inserted. A failure is only
    // printed, so the load benchmarks then see the wrong size and skip with an error.
    if (!conn->run(staff) || !conn->run(products)) {
      std::fprintf(stderr, "seed failed: %s\n", conn->error().c_str());
    }
  }
};

// Function-local static, so the seeding runs once, on the first call. main calls it before running
// the benchmarks, so the inserts stay out of every timing.
Setup& setup() {
  static Setup s;
  return s;
}

void BM_RawRelayStaff10k(benchmark::State& state) {
  // The condition is built outside the timed loop, so only the relay query is measured.
  const std::string cond = "`milkuser`=" + sqlQuote(setup().account);
  for (auto _ : state) {
    std::string body = benchRelay()
                           .query("hrdb", "staff",
                                  "`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, "
                                  "`pass`, `milkuser`, `vip`, `shop_staff_id`",
                                  cond)
                           .text;
    // Keeps the fetched text from being optimized away, since nothing else reads it.
    benchmark::DoNotOptimize(body);
  }
}

void BM_StaffCacheLoad10k(benchmark::State& state) {
  for (auto _ : state) {
    // A new cache each iteration, so every load fills an empty cache. The size check treats a
    // partial load as a failure.
    StaffCache cache;
    if (loadStaffCache(benchRelay(), setup().account, cache) != CacheLoad::Loaded ||
        cache.size() != kRows) {
      state.SkipWithError("staff load failed");
    }
  }
}

void BM_RawRelayProducts10k(benchmark::State& state) {
  // Product rows are matched on milkname, not milkuser.
  const std::string cond = "`milkname`=" + sqlQuote(setup().account);
  for (auto _ : state) {
    std::string body = benchRelay().query("hrdb", "product", kProductFields, cond).text;
    benchmark::DoNotOptimize(body);
  }
}

void BM_ProductCacheLoad10k(benchmark::State& state) {
  for (auto _ : state) {
    ProductCache cache;
    if (loadProductCache(benchRelay(), setup().account, cache) != CacheLoad::Loaded ||
        cache.size() != kRows) {
      state.SkipWithError("product load failed");
    }
  }
}

BENCHMARK(BM_RawRelayStaff10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StaffCacheLoad10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawRelayProducts10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProductCacheLoad10k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setup();
  // Pairs each cache load with the raw fetch of the same table.
  return runWithRatios(argc, argv,
                       {{"BM_StaffCacheLoad10k", "BM_RawRelayStaff10k"},
                        {"BM_ProductCacheLoad10k", "BM_RawRelayProducts10k"}});
}
