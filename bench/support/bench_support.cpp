/*
 * Shared helpers for the benches. The first call to benchCloud builds one cloud context from the
 * deployment file named by MS_DEPLOYMENT. benchAccount adds an account under that context, signs
 * it in with benchToken, and hands the token to the relay client that benchRelay shares across the
 * process. The other helpers build MySQL parameters and a multi-row product INSERT, and run Google
 * Benchmark, printing time ratios for named pairs. Setup failures end the process with status 2
 * instead of returning.
 */
#include "support/bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "accounts.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "station/account_client.h"

CloudContext& benchCloud() {
  // Built once on the first call and never freed, so every caller shares the same context.
  static CloudContext* ctx = [] {
    const char* path = std::getenv("MS_DEPLOYMENT");
    if (!path || !*path) {
      std::fprintf(stderr, "the services are not running: use scripts/bench.sh\n");
      std::exit(2);
    }
    CloudConfig config;
    config.load(path);
    return new CloudContext(config);
  }();
  return *ctx;
}

std::string benchAccount(const std::string& prefix) {
  AccountSpec spec;
  // The pid suffix keeps accounts of concurrent bench processes apart: prefix "b" in process 4321
  // gives "b4321".
  spec.user = prefix + std::to_string(::getpid());
  spec.password = "bench1";
  std::string error;
  if (!addAccount(benchCloud(), spec, &error)) {
    std::fprintf(stderr, "cannot add the account: %s\n", error.c_str());
    std::exit(2);
  }
  // The shared relay client holds one token, so the newest account made here replaces the previous
  // one.
  benchRelay().setStationToken(benchToken(spec.user));
  return spec.user;
}

std::string benchToken(const std::string& account) {
  HttpAccess http;
  SystemClock clock;
  AccountClient client(http, benchCloud().config().deployment, clock);
  JsonReader reply, msg;
  // Signs in with the fixed password that benchAccount gives its accounts.
  if (!reply.parse(client.call("login", {{"user", account}, {"password", "bench1"}})) ||
      !msg.parse(reply.getJson("msg")) || msg.getText("token").empty()) {
    std::fprintf(stderr, "cannot sign in %s\n", account.c_str());
    std::exit(2);
  }
  return msg.getText("token");
}

RelayClient& benchRelay() {
  static HttpAccess http;
  // The deployment's relay base and key are read when this is first called.
  static RelayClient client(http, benchCloud().config().deployment.relayBase,
                            benchCloud().config().deployment.relayKey);
  return client;
}

MysqlParams benchDbParams(const std::string& user, const std::string& password,
                          const std::string& database) {
  const CloudConfig& c = benchCloud().config();
  MysqlParams p;
  p.host = c.dbHost;
  p.port = c.dbPort;
  p.user = user;
  p.password = password;
  p.database = database;
  return p;
}

MysqlParams relayDbParams() {
  const CloudConfig& c = benchCloud().config();
  return benchDbParams(c.relayDbUser, c.relayDbPassword, "hrdb");
}

std::string productsInsert(const std::string& account, int rows,
                           const std::function<std::string(int)>& bz) {
  std::string sql =
      "INSERT INTO `product` (`name`,`spec`,`com`,`buy`,`sales`,`tockr`,`tockc`,`rice1`,"
      "`rice2`,`rice3`,`rice4`,`rice5`,`pym`,`bz`,`milkname`) VALUES ";
  for (int i = 0; i < rows; ++i) {
    // Every row after the first is preceded by a comma; rows=2 gives the tuples for 鲜牛奶0 and 鲜牛奶1,
    // each with its own bz(i).
    if (i) sql += ",";
    sql += "('鲜牛奶" + std::to_string(i) +
           "','250ml','袋','1.2','2','0','0','1.9','1.8','1.7','1.6','1.5','xnn','" + bz(i) +
           "','" + account + "')";
  }
  return sql;
}

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Aggregate runs such as mean or median are skipped; a later iteration run of the same
      // function name overwrites an earlier one.
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        seconds[r.run_name.function_name] = r.GetAdjustedRealTime();  // in the run's unit
        units[r.run_name.function_name] = r.time_unit;
      }
    }
  }
  std::map<std::string, double> seconds;
  std::map<std::string, benchmark::TimeUnit> units;
};

}  // namespace

int runWithRatios(int argc, char** argv,
                  const std::vector<std::pair<std::string, std::string>>& pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [a, b] : pairs) {
    auto ia = reporter.seconds.find(a), ib = reporter.seconds.find(b);
    // Pairs with a missing result or a zero time for b are skipped, which avoids dividing by zero.
    if (ia == reporter.seconds.end() || ib == reporter.seconds.end() || ib->second <= 0) continue;
    // Dividing by the unit's multiplier turns both times into seconds, so 2000 us against 1 ms
    // prints 2.00.
    double ta = ia->second / benchmark::GetTimeUnitMultiplier(reporter.units[a]);
    double tb = ib->second / benchmark::GetTimeUnitMultiplier(reporter.units[b]);
    std::printf("ratio %s / %s = %.2f\n", a.c_str(), b.c_str(), (ta / tb));
  }
  benchmark::Shutdown();
  return 0;
}
