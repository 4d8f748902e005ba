// The data relay against a direct MySQL C API connection to the same server:
// reading 10,000 product rows, and 1,000 single-row writes.
#include <cstdio>
#include <memory>

#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "support/bench_support.h"

namespace {

struct Setup {
  std::string account;
  Setup() {
    account = benchAccount("bench");
    auto conn = benchCloud().adminConnection("hrdb");
    const std::string sql = productsInsert(account, 10000, [](int) { return "*|A1"; });
    if (!conn->run(sql)) std::fprintf(stderr, "seed failed: %s\n", conn->error().c_str());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_RelayRead10k(benchmark::State& state) {
  const std::string cond = "`milkname`='" + setup().account + "'";
  for (auto _ : state) {
    auto rows =
        RelayClient::rows(benchRelay().query("hrdb", "product", kProductFields, cond).text, 14);
    if (rows.size() != 10000) state.SkipWithError("wrong row count");
  }
}

void BM_DirectRead10k(benchmark::State& state) {
  const std::string sql = std::string("SELECT ") + kProductFields +
                          " FROM `product` WHERE `milkname`='" + setup().account + "'";
  for (auto _ : state) {
    // A connection per read, as the relay's client opens one per request.
    MysqlConnection conn;
    std::vector<MysqlConnection::Row> rows;
    if (!conn.connect(relayDbParams()) || !conn.run(sql, &rows) || rows.size() != 10000) {
      state.SkipWithError("direct read failed");
    }
  }
}

void BM_RelayWrite1000(benchmark::State& state) {
  const std::string db = "lx_" + setup().account, table = setup().account + "_milk";
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      if (!benchRelay().insert(db, table, "`date`,`staff`,`product`,`milkname`,`company`,`number`",
                               "'1567267200','5','1','鲜牛奶','袋','" + std::to_string(i) + "'")) {
        state.SkipWithError("relay write failed");
        break;
      }
    }
  }
}

void BM_DirectWrite1000(benchmark::State& state) {
  const std::string db = "lx_" + setup().account, table = setup().account + "_milk";
  for (auto _ : state) {
    MysqlConnection conn;
    if (!conn.connect(benchDbParams(db, "bench1", db))) {
      state.SkipWithError(("connect failed: " + conn.error()).c_str());
      break;
    }
    for (int i = 0; i < 1000; ++i) {
      if (!conn.run("INSERT INTO `" + table +
                    "` (`date`,`staff`,`product`,`milkname`,`company`,`number`) VALUES "
                    "('1567267200','5','1','鲜牛奶','袋','" +
                    std::to_string(i) + "')")) {
        state.SkipWithError("direct write failed");
        break;
      }
    }
  }
}

BENCHMARK(BM_RelayRead10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DirectRead10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RelayWrite1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DirectWrite1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  setup();
  return runWithRatios(
      argc, argv,
      {{"BM_RelayRead10k", "BM_DirectRead10k"}, {"BM_RelayWrite1000", "BM_DirectWrite1000"}});
}
