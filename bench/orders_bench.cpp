// Ordinary orders at a station's scale: 30 delivery staff × 50 products,
// 1,500 rows a day, two years of them (1.1 million rows) in the order table.
// - BulkInsertOrders of one day's 1,500 rows over the direct connection,
//   against the mariadb command-line client running the same statement on the
//   same server.
// - QueryOrderTotals of one day and of a month (45,000 rows) through the
//   relay, against a direct SELECT product, SUM(number) ... GROUP BY product of
//   the same rows; with the relay read, the parse and the old numeric date
//   comparison measured on their own to show where the time goes.
// - OpenStaffOrders of one member's 50 rows with 5,000 stop records in the
//   record file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "data/clock.h"
#include "data/day_time.h"
#include "data/mysql_connection.h"
#include "data/record_file.h"
#include "data/text.h"
#include "orders/order_entry.h"
#include "orders/order_table.h"
#include "orders/order_totals.h"
#include "orders/stop_days.h"
#include "station/app_context.h"
#include "support/bench_support.h"
#include "support/fake_prompts_bench.h"

namespace {

constexpr int kStaff = 30;
constexpr int kProducts = 50;
constexpr int kDays = 730;
constexpr int kStops = 5000;
const DayStamp kFirstDay = DayStamp::ofDate(2023, 1, 1);
// A month inside the two years: 30 days × 1,500 rows = 45,000 rows.
const DayStamp kMonthStart = DayStamp::ofDate(2024, 6, 1);
const DayStamp kMonthEnd = DayStamp::ofDate(2024, 6, 30);

std::string productName(int p) { return "鲜牛奶" + std::to_string(p + 1) + "号"; }

std::vector<OrderRow> dayRows(DayStamp day) {
  std::vector<OrderRow> rows;
  rows.reserve(kStaff * kProducts);
  for (int s = 0; s < kStaff; ++s)
    for (int p = 0; p < kProducts; ++p)
      rows.push_back({day.text(), std::to_string(100 + s), std::to_string(p + 1), productName(p),
                      p % 2 ? "瓶" : "袋", (s * 7 + p) % 30 + 1});
  return rows;
}

struct Setup {
  std::string account;
  std::filesystem::path dir;
  SystemClock clock;
  BenchPrompts prompts;
  std::unique_ptr<AppContext> app;
  // A second station whose table stays empty: the bulk insert benchmarks
  // write there, so the totals see the same rows whatever ran before.
  std::string insertAccount;
  std::unique_ptr<AppContext> insertApp;

  std::unique_ptr<AppContext> contextFor(const std::string& user, const std::string& folder) {
    const CloudConfig& c = benchCloud().config();
    auto ctx = std::make_unique<AppContext>(folder, c.deployment, clock, prompts);
    ctx->session().user = user;
    ctx->relay().setStationToken(benchToken(user));
    ctx->session().password = "bench1";
    ctx->session().role = "超级管理员";
    ctx->session().orderEntryAllowed = true;
    return ctx;
  }

  Setup() {
    account = benchAccount("bord");
    insertAccount = benchAccount("bins");
    dir = std::filesystem::temp_directory_path() / ("orders-bench-" + account);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    app = contextFor(account, (dir / "a").string());
    insertApp = contextFor(insertAccount, (dir / "b").string());
    std::vector<StaffRow> staff;
    for (int s = 0; s < kStaff; ++s)
      staff.push_back({std::to_string(100 + s), "配送员" + std::to_string(s), "配送员", "0", "", "",
                       "", "", "1", ""});
    app->staffCache().replace(staff);
    std::vector<ProductRow> products;
    for (int p = 0; p < kProducts; ++p)
      products.push_back({std::to_string(p + 1), productName(p), "250ml", p % 2 ? "瓶" : "袋", "1",
                          "2", "0", "0", "", "", "", "", "", "*", ""});
    app->productCache().replace(products);

    // Two years of orders, put in by the administrator a few days a statement.
    std::fprintf(stderr, "seeding %d days of %d rows...\n", kDays, kStaff * kProducts);
    auto conn = benchCloud().adminConnection("lx_" + account);
    const std::string head =
        "INSERT INTO `" + account +
        "_milk` (`date`,`staff`,`product`,`milkname`,`company`,`number`) VALUES ";
    std::string sql;
    for (int d = 0; d < kDays; ++d) {
      for (const OrderRow& r : dayRows(kFirstDay.addDays(d))) {
        sql += sql.empty() ? head : ",";
        sql += "('" + r.date + "','" + r.staff + "','" + r.product + "','" + r.milkname + "','" +
               r.company + "','" + std::to_string(r.number) + "')";
      }
      if (d % 10 == 9 || d + 1 == kDays) {
        if (!conn->run(sql)) std::fprintf(stderr, "seed failed: %s\n", conn->error().c_str());
        sql.clear();
      }
    }
    // 5,000 stop records, about 170 of them for the member opened below
    // (none on the day it is opened for).
    StopDays stops(app->records());
    stops.open();
    app->records().selectTable(StopDays::kTable);
    for (int i = 0; i < kStops; ++i) {
      const LocalDateTime day = kFirstDay.addDays(i % kDays).date();
      app->records().append({DateTimeText(day), std::to_string(100 + i % kStaff)});
    }
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// ---- bulk insert ----------------------------------------------------------------

void BM_BulkInsertOrders1500(benchmark::State& state) {
  Setup& s = setup();
  const std::vector<OrderRow> rows = dayRows(DayStamp::ofDate(2025, 1, 1));
  for (auto _ : state) {
    const BulkInsert r = OrderTable(*s.insertApp).bulkInsert(rows);
    if (!r.ok) state.SkipWithError(r.error.c_str());
  }
}

// The same statement, in GBK, run by the mariadb client as the same user.
void BM_MariadbClient1500(benchmark::State& state) {
  Setup& s = setup();
  const std::string file = (s.dir / "insert.sql").string();
  {
    std::string sql =
        "INSERT INTO `" + s.insertAccount +
        "_milk` (`date`, `staff`, `product`, `milkname`, `company`, `number`) VALUES ";
    bool first = true;
    for (const OrderRow& r : dayRows(DayStamp::ofDate(2025, 1, 2))) {
      if (!first) sql += ',';
      first = false;
      sql += "('" + r.date + "', '" + r.staff + "', '" + r.product + "', '" +
             text::toGbk(r.milkname) + "', '" + text::toGbk(r.company) + "', '" +
             std::to_string(r.number) + "')";
    }
    std::ofstream(file, std::ios::binary) << sql << ";\n";
  }
  const CloudConfig& c = benchCloud().config();
  const std::string port = std::to_string(c.deployment.dbPort);
  const std::string user = "lx_" + s.insertAccount;
  const std::string password = "-pbench1";
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open(file.c_str(), O_RDONLY);
      ::dup2(in, 0);
      ::execlp("mariadb", "mariadb", "--no-defaults", "-h", c.deployment.dbHost.c_str(), "-P",
               port.c_str(), "-u", user.c_str(), password.c_str(), "--default-character-set=gbk",
               user.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("mariadb failed");
  }
}

// ---- totals -------------------------------------------------------------------

TotalsFilter dayFilter() {
  TotalsFilter f;
  f.start = kMonthStart.date();
  return f;
}
TotalsFilter monthFilter() {
  TotalsFilter f;
  f.endTicked = true;
  f.start = kMonthStart.date();
  f.end = kMonthEnd.date();
  return f;
}

void runTotals(benchmark::State& state, const TotalsFilter& filter, long long rows) {
  Setup& s = setup();
  for (auto _ : state) {
    const TotalsResult r = queryOrderTotals(*s.app, filter);
    if (r.kind != TotalsResult::Done || r.totals.rows + r.totals.stoppedRows != rows)
      state.SkipWithError("wrong rows");
  }
}

void directTotals(benchmark::State& state, const std::string& where) {
  Setup& s = setup();
  MysqlConnection conn;
  if (!conn.connect(relayDbParams()) || !conn.selectDatabase("lx_" + s.account)) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  std::vector<MysqlConnection::Row> rows;
  for (auto _ : state) {
    if (!conn.run("SELECT `product`, SUM(`number`) FROM `" + s.account + "_milk` WHERE " + where +
                      " GROUP BY `product`",
                  &rows) ||
        rows.size() != kProducts)
      state.SkipWithError("wrong lines");
  }
}

void BM_TotalsDayRelay(benchmark::State& state) {
  runTotals(state, dayFilter(), kStaff * kProducts);
}
void BM_TotalsDayDirect(benchmark::State& state) {
  directTotals(state, "`date`='" + kMonthStart.text() + "'");
}
void BM_TotalsMonthRelay(benchmark::State& state) {
  runTotals(state, monthFilter(), 30LL * kStaff * kProducts);
}
void BM_TotalsMonthDirect(benchmark::State& state) {
  directTotals(state,
               "`date`>='" + kMonthStart.text() + "' and `date`<='" + kMonthEnd.text() + "'");
}

// Where the month's time goes: the relay read alone, and the adding up alone.
void BM_TotalsMonthRelayReadOnly(benchmark::State& state) {
  Setup& s = setup();
  const std::string cond = totalsCondition(monthFilter()).text;
  for (auto _ : state) {
    OrderTable::Reply r = OrderTable(*s.app).query(kTotalsFields, cond);
    if (!r.ok) state.SkipWithError(r.error.c_str());
    state.counters["reply_bytes"] = static_cast<double>(r.text.size());
  }
}
void BM_TotalsMonthSumOnly(benchmark::State& state) {
  Setup& s = setup();
  const OrderTable::Reply r =
      OrderTable(*s.app).query(kTotalsFields, totalsCondition(monthFilter()).text);
  for (auto _ : state) {
    OrderTotals t = sumOrders(r.text);
    benchmark::DoNotOptimize(t);
  }
}
// The floor the relay's protocol leaves: it answers rows, so the month's
// 45,000 rows leave the server, here over a direct connection into memory.
void BM_TotalsMonthDirectRows(benchmark::State& state) {
  Setup& s = setup();
  MysqlConnection conn;
  if (!conn.connect(relayDbParams()) || !conn.selectDatabase("lx_" + s.account)) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  std::vector<MysqlConnection::Row> rows;
  const std::string sql = std::string("SELECT ") + kTotalsFields + " FROM `" + s.account +
                          "_milk` WHERE " + totalsCondition(monthFilter()).text;
  for (auto _ : state) {
    if (!conn.run(sql, &rows) || rows.size() != 30u * kStaff * kProducts)
      state.SkipWithError("wrong rows");
  }
}

// The date compared as a number, as the column was once asked: the index on
// the text column cannot serve it and every row of the table is read.
void BM_TotalsMonthRelayNumericDate(benchmark::State& state) {
  Setup& s = setup();
  const std::string cond = "`date`>=" + kMonthStart.text() + " and `date`<=" + kMonthEnd.text();
  for (auto _ : state) {
    OrderTable::Reply r = OrderTable(*s.app).query(kTotalsFields, cond);
    if (!r.ok) state.SkipWithError(r.error.c_str());
  }
}

// ---- opening a member -------------------------------------------------------------

void BM_OpenStaffOrders50With5000Stops(benchmark::State& state) {
  Setup& s = setup();
  OrderEntry entry(*s.app);
  for (auto _ : state) {
    if (entry.openStaff("100", kMonthStart.date(), OrderEntry::Source::Enter) !=
            OrderEntry::Opened::Loaded ||
        entry.grid().dataRowCount() != kProducts)
      state.SkipWithError("not loaded");
  }
}

BENCHMARK(BM_BulkInsertOrders1500)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MariadbClient1500)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TotalsDayRelay)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_TotalsDayDirect)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_TotalsMonthRelay)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TotalsMonthDirect)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TotalsMonthRelayReadOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TotalsMonthDirectRows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TotalsMonthSumOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TotalsMonthRelayNumericDate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenStaffOrders50With5000Stops)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  setup();
  return runWithRatios(argc, argv,
                       {{"BM_BulkInsertOrders1500", "BM_MariadbClient1500"},
                        {"BM_TotalsDayRelay", "BM_TotalsDayDirect"},
                        {"BM_TotalsMonthRelay", "BM_TotalsMonthDirect"},
                        {"BM_TotalsMonthRelayReadOnly", "BM_TotalsMonthDirect"},
                        {"BM_TotalsMonthRelayReadOnly", "BM_TotalsMonthDirectRows"},
                        {"BM_TotalsMonthRelay", "BM_TotalsMonthDirectRows"},
                        {"BM_TotalsMonthRelayNumericDate", "BM_TotalsMonthRelay"}});
}
