// The data relay against a direct MySQL C API connection to the same server:
// reading 10,000 product rows, and 1,000 single-row writes. And what running
// a command as the station's own database user costs against the shared
// relay user: both through one relay of the bench's own that keeps the
// legacy relay on, so a command without a token runs as the shared user and
// one with the station's token as the station's user.
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "body_limits.h"
#include "cloud_context.h"
#include "data/http_access.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "services.h"
#include "support/bench_support.h"

namespace {

// Seeds 10,000 product rows in hrdb for a fresh benchmark account; each row's value comes from the
// lambda, which ignores its index. A failed seed is only printed, and the read benchmarks then
// fail on their count check.
struct Setup {
  std::string account;
  Setup() {
    account = benchAccount("bench");
    auto conn = benchCloud().adminConnection("hrdb");
    const std::string sql = productsInsert(account, 10000, [](int) { return "*|A1"; });
    if (!conn->run(sql)) std::fprintf(stderr, "seed failed: %s\n", conn->error().c_str());
  }
};

// The static makes the seeding run once; main calls it before any benchmark starts.
Setup& setup() {
  static Setup s;
  return s;
}

// Runs a relay service in this process on a loopback port chosen at bind time, with a config copy
// that has the legacy relay on, and gives two clients on it: one with the station's token and one
// without.
class LegacyRelay {
 public:
  LegacyRelay() : ctx_(legacyConfig()) {
    keepConnections(server_);
    registerRelayService(server_, ctx_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    station_ = std::make_unique<RelayClient>(http_, url(), key());
    // Calling setup() here also seeds the account if that has not happened yet.
    station_->setStationToken(benchToken(setup().account));
    shared_ = std::make_unique<RelayClient>(http_, url(), key());
  }
  ~LegacyRelay() {
    // stop() must come before join(): listen_after_bind returns only once the server is stopped,
    // so joining first would block forever.
    server_.stop();
    thread_.join();
  }
  RelayClient& station() { return *station_; }
  RelayClient& shared() { return *shared_; }

 private:
  // Static because it is called in the initializer of ctx_, before the object is built.
  static CloudConfig legacyConfig() {
    CloudConfig c = benchCloud().config();
    c.relayLegacy = true;
    return c;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string key() const { return ctx_.config().deployment.relayKey; }

  CloudContext ctx_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // http_ is declared before the two clients, so they are destroyed first and never outlive it.
  HttpAccess http_;
  std::unique_ptr<RelayClient> station_, shared_;
};

LegacyRelay& legacy() {
  static LegacyRelay relay;
  return relay;
}

void read10k(benchmark::State& state, RelayClient& relay) {
  const std::string cond = "`milkname`='" + setup().account + "'";
  for (auto _ : state) {
    // Parses the reply text into rows of 14 fields; all 10,000 seeded rows must come back.
    auto rows = RelayClient::rows(relay.query("hrdb", "product", kProductFields, cond).text, 14);
    if (rows.size() != 10000) state.SkipWithError("wrong row count");
  }
}

// Each insert is a separate relay call, and rows accumulate in the milk table across iterations.
// The first failure ends that iteration's loop; staff '6' keeps these rows apart from the '5' rows
// of the other write benchmarks.
void write1000(benchmark::State& state, RelayClient& relay) {
  const std::string db = "lx_" + setup().account, table = setup().account + "_milk";
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      if (!relay.insert(db, table, "`date`,`staff`,`product`,`milkname`,`company`,`number`",
                        "'1567267200','6','1','鲜牛奶','袋','" + std::to_string(i) + "'")) {
        state.SkipWithError("relay write failed");
        break;
      }
    }
  }
}

// The paired wrappers use the same relay and differ only in whether the client sends the station's
// token.
void BM_StationUserRead10k(benchmark::State& state) { read10k(state, legacy().station()); }
void BM_SharedUserRead10k(benchmark::State& state) { read10k(state, legacy().shared()); }
void BM_StationUserWrite1000(benchmark::State& state) { write1000(state, legacy().station()); }
void BM_SharedUserWrite1000(benchmark::State& state) { write1000(state, legacy().shared()); }

// Goes through the bench's usual relay and is measured against BM_DirectRead10k.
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
    // Connects as the station's own database user with password bench1. The connect is timed and
    // is made once per iteration for all 1,000 inserts; a failed connect ends the benchmark.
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
BENCHMARK(BM_StationUserRead10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SharedUserRead10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StationUserWrite1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SharedUserWrite1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Seeds before timing, so neither the first benchmark nor LegacyRelay's construction pays for
  // it.
  setup();
  return runWithRatios(argc, argv,
                       {{"BM_RelayRead10k", "BM_DirectRead10k"},
                        {"BM_RelayWrite1000", "BM_DirectWrite1000"},
                        {"BM_StationUserRead10k", "BM_SharedUserRead10k"},
                        {"BM_StationUserWrite1000", "BM_SharedUserWrite1000"}});
}
