// The data relay against a direct MySQL C API connection to the same server:
// reading 10,000 product rows, and 1,000 single-row writes.
#include <cstdio>
#include <memory>

#include "data/http_access.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "support/bench_support.h"

namespace {

const char* kFields =
    "`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
    "`rice4`, `rice5`, `bz`";

struct Setup {
  std::string account;
  Setup() {
    account = benchAccount("bench");
    auto conn = benchCloud().adminConnection("hrdb");
    std::string sql =
        "INSERT INTO `product` (`name`,`spec`,`com`,`buy`,`sales`,`tockr`,`tockc`,`rice1`,"
        "`rice2`,`rice3`,`rice4`,`rice5`,`pym`,`bz`,`milkname`) VALUES ";
    for (int i = 0; i < 10000; ++i) {
      if (i) sql += ",";
      sql += "('鲜牛奶" + std::to_string(i) +
             "','250ml','袋','1.2','2','0','0','1.9','1.8','1.7','1.6','1.5','xnn','*|A1','" +
             account + "')";
    }
    if (!conn->run(sql)) std::fprintf(stderr, "seed failed: %s\n", conn->error().c_str());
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

void BM_RelayRead10k(benchmark::State& state) {
  const std::string cond = "`milkname`='" + setup().account + "'";
  for (auto _ : state) {
    auto rows = RelayClient::rows(relay().query("hrdb", "product", kFields, cond), 14);
    if (rows.size() != 10000) state.SkipWithError("wrong row count");
  }
}

void BM_DirectRead10k(benchmark::State& state) {
  const std::string sql = std::string("SELECT ") + kFields + " FROM `product` WHERE `milkname`='" +
                          setup().account + "'";
  const CloudConfig& c = benchCloud().config();
  for (auto _ : state) {
    // A connection per read, as the relay's client opens one per request.
    MysqlConnection conn;
    MysqlParams p;
    p.host = c.dbHost;
    p.port = c.dbPort;
    p.user = c.relayDbUser;
    p.password = c.relayDbPassword;
    p.database = "hrdb";
    std::vector<MysqlConnection::Row> rows;
    if (!conn.connect(p) || !conn.run(sql, &rows) || rows.size() != 10000) {
      state.SkipWithError("direct read failed");
    }
  }
}

void BM_RelayWrite1000(benchmark::State& state) {
  const std::string db = "lx_" + setup().account, table = setup().account + "_milk";
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      if (!relay().insert(db, table, "`date`,`staff`,`product`,`milkname`,`company`,`number`",
                          "'1567267200','5','1','鲜牛奶','袋','" + std::to_string(i) + "'")) {
        state.SkipWithError("relay write failed");
        break;
      }
    }
  }
}

void BM_DirectWrite1000(benchmark::State& state) {
  const std::string db = "lx_" + setup().account, table = setup().account + "_milk";
  const CloudConfig& c = benchCloud().config();
  for (auto _ : state) {
    MysqlConnection conn;
    MysqlParams p;
    p.host = c.dbHost;
    p.port = c.dbPort;
    p.user = db;
    p.password = "bench1";
    p.database = db;
    if (!conn.connect(p)) {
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
  return runWithRatios(argc, argv,
                       {{"BM_RelayRead10k", "BM_DirectRead10k"},
                        {"BM_RelayWrite1000", "BM_DirectWrite1000"}});
}
