// "保存商品ID" at a shop's scale: 500 goods on the mall and 500 products, each
// product linked to the goods item made for it.
// - SaveGoodsNumbers: the whole save as the program runs it (the pending
//   links checked against the listed goods, the batched UPDATEs through the
//   relay, the cache following each stored batch).
// - OneBatchedUpdate: the same 500 links as a single UPDATE ... CASE over a
//   direct connection, the floor of the work.
// - OneUpdatePerLink: the same links as one relay UPDATE each, the shape of
//   a save that sends every link on its own.
#include <cstdio>
#include <memory>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "goods_store.h"
#include "mall/mall_goods.h"
#include "seller_store.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "support/bench_support.h"
#include "support/fake_prompts_bench.h"

namespace {

constexpr int kCount = 500;

struct Setup {
  std::string account;
  SystemClock clock;
  BenchPrompts prompts;
  std::unique_ptr<AppContext> app;
  std::vector<ProductRow> unlinked;  // the products as loaded, without links
  std::vector<std::string> goods;    // goods number of product i

  Setup() {
    account = benchAccount("bmg");
    const CloudConfig& c = benchCloud().config();
    app = std::make_unique<AppContext>("/tmp/mall-goods-bench-" + account, c.deployment, clock,
                                       prompts);
    app->session().user = account;
    app->relay().setStationToken(benchToken(account));
    app->session().password = "bench1";
    app->session().role = "超级管理员";

    // The station's shop and its session.
    const int shop = SellerStore(benchCloud()).putSeller(account, "bench1");
    HttpRequest r;
    r.url = c.deployment.mallBase + "/seller_api/Login/login";
    r.method = HttpMethod::Post;
    r.bodyBytes = "username=" + account + "&password=bench1";
    HttpReply reply;
    app->http().request(r, &reply);
    app->mall().setCookie(reply.cookies);
    app->mall().setShopId(std::to_string(shop));

    MysqlConnection conn;
    if (!conn.connect(relayDbParams()) ||
        !conn.run(productsInsert(account, kCount, [](int) { return std::string("|*"); }))) {
      std::fprintf(stderr, "seeding the products failed: %s\n", conn.error().c_str());
    }
    loadProductCache(app->relay(), account, app->productCache());
    unlinked = *app->productCache().snapshot();
    GoodsStore store(benchCloud());
    for (const ProductRow& p : unlinked) {
      MallGoodsItem g;
      g.shop = shop;
      g.name = p.name;
      g.price = "2";
      goods.push_back(std::to_string(store.add(g)));
    }
  }

  std::vector<MallGoods::Link> links() const {
    std::vector<MallGoods::Link> out;
    for (std::size_t i = 0; i < unlinked.size(); ++i) out.push_back({unlinked[i].id, goods[i], ""});
    return out;
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_SaveGoodsNumbers500(benchmark::State& state) {
  Setup& s = setup();
  MallGoods goods(*s.app);
  if (goods.refresh() != MallGoods::ListRead::Listed || goods.grid().dataRowCount() != kCount) {
    state.SkipWithError("the goods list was not read");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.app->productCache().replace(s.unlinked);
    for (std::size_t i = 0; i < s.unlinked.size(); ++i)
      goods.rememberCreatedGoods(s.unlinked[i].id, s.goods[i]);
    state.ResumeTiming();
    if (goods.saveGoodsNumbers(false) != MallGoods::SaveResult::Saved)
      state.SkipWithError("not saved");
  }
  state.counters["statements"] =
      static_cast<double>(MallGoods::linkStatements(s.account, s.links()).size());
}

void BM_OneBatchedUpdate500(benchmark::State& state) {
  Setup& s = setup();
  const std::vector<std::string> one =
      MallGoods::linkStatements(s.account, s.links(), std::string::npos);
  for (auto _ : state) {
    MysqlConnection conn;
    if (one.size() != 1 || !conn.connect(relayDbParams()) || !conn.run(one[0]))
      state.SkipWithError(conn.error().c_str());
  }
}

void BM_OneUpdatePerLink500(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    for (const MallGoods::Link& l : s.links()) {
      if (!s.app->relay().execute("hrdb", "UPDATE `product` SET `bz` = '" + l.goodsId +
                                              "|*' WHERE `product`.`id` = " + l.productId + "; "))
        state.SkipWithError("relay update failed");
    }
  }
}

BENCHMARK(BM_SaveGoodsNumbers500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneBatchedUpdate500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneUpdatePerLink500)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  setup();
  return runWithRatios(argc, argv,
                       {{"BM_SaveGoodsNumbers500", "BM_OneBatchedUpdate500"},
                        {"BM_OneUpdatePerLink500", "BM_SaveGoodsNumbers500"}});
}
