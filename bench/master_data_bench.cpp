// Master data at scale.
// - 100,000 goods in the retail database: loading view 1 and the pinyin
//   "查找", against a plain SELECT of the same rows as the limit.
// - 5,000 cloud products: uploading goods and downloading products, one
//   relay call (or one local statement) per row as the synchronisation does,
//   against the same rows written by one batched statement as the limit.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "data/clock.h"
#include "data/mysql_connection.h"
#include "data/retail_database.h"
#include "data/text_grid.h"
#include "products/product_sync.h"
#include "retail/goods_catalog.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "support/bench_support.h"
#include "support/fake_prompts_bench.h"

namespace {

// kGoods is the row count that both the seeding and every 100k count check rely on; kProducts is
// used both for the uploaded and downloaded rows and for their checks.
constexpr int kGoods = 100000;
constexpr int kProducts = 5000;

// Each call deletes whatever an earlier call with the same name left, then recreates the folder
// with date/back beneath it, so every caller starts from an empty folder under the system temp
// directory.
std::filesystem::path scratch(const std::string& name) {
  auto p = std::filesystem::temp_directory_path() / ("master-bench-" + name);
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p / "date" / "back");
  return p;
}

// A retail database with n goods named 鲜牛奶0.. (code xnn0..), in one
// transaction.
void fillGoods(RetailDatabase& db, int n, const std::string& priceSuffix = "") {
  // All n inserts share one transaction. Price is "2" followed by priceSuffix, so ".5" would give
  // "2.5" and the default gives "2"; row 7 gets name 鲜牛奶7, code xnn7 and remark 697.
  db.execute("BEGIN");
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    db.execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {"鲜牛奶" + k, "250ml", "袋", SqlValue("2" + priceSuffix), "xnn" + k, "69" + k, "供货商"});
  }
  db.execute("COMMIT");
}

// dir is declared before db, so scratch("retail") has run and the folder exists when db takes its
// path from it; the constructor then opens the database and seeds all kGoods goods.
struct RetailSetup {
  std::filesystem::path dir = scratch("retail");
  RetailDatabase db{RetailDatabase::pathIn(dir.string())};
  BenchPrompts prompts;
  RetailSetup() {
    db.open();
    fillGoods(db, kGoods);
  }
};

// The static makes the 100,000-row seed run once per process; main calls this first so no
// benchmark's timing includes the seed.
RetailSetup& retail() {
  static RetailSetup s;
  return s;
}

void BM_GoodsViewLoad100k(benchmark::State& state) {
  // The catalog is built once, outside the timed loop; each iteration builds a fresh grid and
  // fills it from every good.
  GoodsCatalog catalog(retail().db, retail().prompts);
  for (auto _ : state) {
    TextGrid list(GoodsCatalog::columns());
    GoodsCatalog::fill(list, catalog.all());
    if (list.dataRowCount() != kGoods) state.SkipWithError("wrong count");
  }
}

void BM_PlainSelectAll100k(benchmark::State& state) {
  for (auto _ : state) {
    RecordSet rows = retail().db.query("select * from 商品资料");
    long n = 0;
    // Every seeded good has a non-empty name, so n reaches kGoods only if every row came back.
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) n += !rows.text("名称").empty();
    if (n != kGoods) state.SkipWithError("wrong count");
  }
}

void BM_GoodsPinyinSearch100k(benchmark::State& state) {
  GoodsCatalog catalog(retail().db, retail().prompts);
  for (auto _ : state) {
    TextGrid list(GoodsCatalog::columns());
    // "鲜牛奶9999" → xnn9999: matches 鲜牛奶9999 and 鲜牛奶99990..99999.
    GoodsCatalog::fill(list, catalog.byCode("鲜牛奶9999"));
    // 11 is the one exact match plus the ten rows from 99990 to 99999.
    if (list.dataRowCount() != 11) state.SkipWithError("wrong count");
  }
}

// ---- synchronisation -------------------------------------------------------

struct SyncSetup {
  // dir, clock and prompts are declared before app, so they exist when the constructor builds the
  // context on them.
  std::filesystem::path dir = scratch("sync");
  SystemClock clock;
  BenchPrompts prompts;
  std::unique_ptr<AppContext> app;
  std::string account;

  // The context uses the bench cloud's deployment, and its session and relay are tied to a
  // benchmark account named from "bsync" with that account's token.
  SyncSetup() {
    const CloudConfig& c = benchCloud().config();
    app = std::make_unique<AppContext>(dir.string(), c.deployment, clock, prompts);
    account = benchAccount("bsync");
    app->session().user = account;
    app->relay().setStationToken(benchToken(account));
  }
};

SyncSetup& sync() {
  static SyncSetup s;
  return s;
}

// Removes every cloud product whose milkname is the account, through an admin connection to hrdb;
// the account is escaped before it goes into the statement.
void clearCloudProducts(const std::string& account) {
  auto conn = benchCloud().adminConnection("hrdb");
  conn->run("DELETE FROM `product` WHERE `milkname`='" + conn->escape(account) + "'");
}

void BM_Upload5000(benchmark::State& state) {
  SyncSetup& s = sync();
  for (auto _ : state) {
    // Untimed set-up: the cloud is emptied, the product cache is reloaded from the emptied cloud,
    // and a fresh 5,000-good database is read into goods; only uploadGoods is timed.
    state.PauseTiming();
    clearCloudProducts(s.account);
    loadProductCache(s.app->relay(), s.account, s.app->productCache());
    std::filesystem::path dir = scratch("upload");
    RetailDatabase db(RetailDatabase::pathIn(dir.string()));
    db.open();
    fillGoods(db, kProducts);
    GoodsCatalog catalog(db, s.prompts);
    std::vector<Goods> goods = catalog.all();
    state.ResumeTiming();
    ProductSync::Upload up = ProductSync(*s.app, db).uploadGoods(goods);
    state.PauseTiming();
    // One relay insert per good, plus the cache reload at the end.
    state.counters["relay_calls"] = up.inserted + up.updated + 1;
    if (up.inserted != kProducts) state.SkipWithError("not all inserted");
    state.ResumeTiming();
  }
}

void BM_UploadAsOneStatement5000(benchmark::State& state) {
  SyncSetup& s = sync();
  for (auto _ : state) {
    state.PauseTiming();
    clearCloudProducts(s.account);
    // The 5,000-row statement is built while timing is paused; the connect and the single run that
    // follow are both timed.
    std::string sql =
        "INSERT INTO `product` (`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, "
        "`rice1`, `rice2`, `rice3`, `rice4`, `rice5`, `pym`, `bz`, `milkname`) VALUES ";
    for (int i = 0; i < kProducts; ++i) {
      const std::string k = std::to_string(i);
      if (i) sql += ",";
      // Row k gets sales 2, code xnn followed by k, remark *|69 followed by k, and the account as
      // milkname.
      sql += "(NULL,'鲜牛奶" + k + "','250ml','袋','0','2','','','','','','','','xnn" + k +
             "','*|69" + k + "','" + s.account + "')";
    }
    state.ResumeTiming();
    MysqlConnection conn;
    if (!conn.connect(relayDbParams()) || !conn.run(sql)) state.SkipWithError(conn.error().c_str());
    state.counters["relay_calls"] = 0;
  }
}

void BM_Download5000(benchmark::State& state) {
  SyncSetup& s = sync();
  for (auto _ : state) {
    state.PauseTiming();
    // The cloud holds the 5,000 products from the upload benchmark's last run.
    loadProductCache(s.app->relay(), s.account, s.app->productCache());
    std::filesystem::path dir = scratch("download");
    RetailDatabase db(RetailDatabase::pathIn(dir.string()));
    db.open();
    state.ResumeTiming();
    // written counts the local statements the download made, reported as the statements counter
    // and expected to equal kProducts.
    const int written = ProductSync(*s.app, db).downloadProducts().written;
    state.PauseTiming();
    state.counters["statements"] = written;
    if (written != kProducts) state.SkipWithError("not all written");
    state.ResumeTiming();
  }
}

void BM_DownloadAsOneTransaction5000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::path dir = scratch("download1");
    RetailDatabase db(RetailDatabase::pathIn(dir.string()));
    db.open();
    state.ResumeTiming();
    // fillGoods writes the 5,000 rows in one transaction into a fresh database and serves as the
    // download's limit; nothing is checked.
    fillGoods(db, kProducts);
  }
}

BENCHMARK(BM_GoodsViewLoad100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSelectAll100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GoodsPinyinSearch100k)->Unit(benchmark::kMillisecond)->Iterations(5);
// Both upload benchmarks are registered before BM_Download5000 and each leaves kProducts products
// for the account in the cloud, which the download's count check depends on.
BENCHMARK(BM_Upload5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UploadAsOneStatement5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Download5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DownloadAsOneTransaction5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Seeds the 100,000 goods before any benchmark runs; runWithRatios is given each measured
  // benchmark paired with its limit.
  retail();
  return runWithRatios(argc, argv,
                       {{"BM_GoodsViewLoad100k", "BM_PlainSelectAll100k"},
                        {"BM_Upload5000", "BM_UploadAsOneStatement5000"},
                        {"BM_Download5000", "BM_DownloadAsOneTransaction5000"}});
}
