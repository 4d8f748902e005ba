// Loading 10,000 staff and 10,000 products into the caches, against the raw
// relay fetch of the same rows: the cost of parsing and filling.
#include <cstdio>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "shell/main_startup.h"
#include "support/bench_support.h"

namespace {

constexpr int kRows = 10000;

struct Setup {
  std::string account;
  Setup() {
    account = benchAccount("bcache");
    auto conn = benchCloud().adminConnection("hrdb");
    std::string staff =
        "INSERT INTO `staff` (`name`,`post`,`pay`,`tel`,`address`,`cer`,`pass`,`milkuser`,`vip`,"
        "`shop_staff_id`) VALUES ";
    std::string products =
        "INSERT INTO `product` (`name`,`spec`,`com`,`buy`,`sales`,`tockr`,`tockc`,`rice1`,"
        "`rice2`,`rice3`,`rice4`,`rice5`,`pym`,`bz`,`milkname`) VALUES ";
    for (int i = 0; i < kRows; ++i) {
      const std::string n = std::to_string(i);
      if (i) {
        staff += ",";
        products += ",";
      }
      staff += "('配送员" + n + "','配送员','0','139" + n +
               "','城东区','320000000000000000','e10adc3949ba59abbe56e057f20f883e','" + account +
               "','1','" + n + "')";
      products += "('鲜牛奶" + n + "','250ml','袋','1.2','2','0','0','1.9','1.8','1.7','1.6','1.5',"
                  "'xnn','*|A" + n + "','" + account + "')";
    }
    if (!conn->run(staff) || !conn->run(products)) {
      std::fprintf(stderr, "seed failed: %s\n", conn->error().c_str());
    }
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

RelayClient& relay() {
  static HttpAccess http;
  static RelayClient client(http, benchCloud().config().deployment.relayBase,
                            benchCloud().config().deployment.relayKey);
  return client;
}

void BM_RawRelayStaff10k(benchmark::State& state) {
  const std::string cond = "`milkuser`=" + sqlQuote(setup().account);
  for (auto _ : state) {
    std::string body = relay().query("hrdb", "staff",
                                     "`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, "
                                     "`pass`, `milkuser`, `vip`, `shop_staff_id`",
                                     cond);
    benchmark::DoNotOptimize(body);
  }
}

void BM_StaffCacheLoad10k(benchmark::State& state) {
  for (auto _ : state) {
    StaffCache cache;
    if (!loadStaffCache(relay(), setup().account, cache) || cache.size() != kRows) {
      state.SkipWithError("staff load failed");
    }
  }
}

void BM_RawRelayProducts10k(benchmark::State& state) {
  const std::string cond = "`milkname`=" + sqlQuote(setup().account);
  for (auto _ : state) {
    std::string body = relay().query("hrdb", "product",
                                     "`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, "
                                     "`tockc`, `rice1`, `rice2`, `rice3`, `rice4`, `rice5`, `bz`",
                                     cond);
    benchmark::DoNotOptimize(body);
  }
}

void BM_ProductCacheLoad10k(benchmark::State& state) {
  for (auto _ : state) {
    ProductCache cache;
    if (!loadProductCache(relay(), setup().account, cache) || cache.size() != kRows) {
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
  return runWithRatios(argc, argv,
                       {{"BM_StaffCacheLoad10k", "BM_RawRelayStaff10k"},
                        {"BM_ProductCacheLoad10k", "BM_RawRelayProducts10k"}});
}
