// The shop's goods against the real station-cloud: which products count as
// not on the mall, the upload with its encoding and pictures, the links to
// the goods made for each product, the rights, and deleting goods.
#include "mall/mall_goods.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "data/atomic_file.h"
#include "data/http_access.h"
#include "data/relay_client.h"
#include "goods_store.h"
#include "mall/goods_pictures.h"
#include "mall/mall_client.h"
#include "station/cache_loaders.h"
#include "support/mall_orders_station.h"
#include "support/station_fixture.h"

namespace {

using Kind = FakePrompts::Kind;

class MallGoodsTest : public stationtest::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    openShopAndSignIn();
  }

  // Puts products of the given names into the station's cloud table (with
  // the given `bz`) and loads the cache from there.
  void addProducts(const std::vector<std::pair<std::string, std::string>>& namesAndBz) {
    std::string sql =
        "INSERT INTO `product` (`name`,`spec`,`com`,`buy`,`sales`,`tockr`,`tockc`,`rice1`,"
        "`rice2`,`rice3`,`rice4`,`rice5`,`pym`,`bz`,`milkname`) VALUES ";
    for (std::size_t i = 0; i < namesAndBz.size(); ++i) {
      sql += std::string(i ? "," : "") + "(" + sqlQuote(namesAndBz[i].first) +
             ",'250ml','袋','1.2','2.5','0','0','1','1','1','1','1','x'," +
             sqlQuote(namesAndBz[i].second) + "," + sqlQuote(user_) + ")";
    }
    ASSERT_TRUE(app_->relay().execute("hrdb", sql));
    ASSERT_EQ(loadProductCache(app_->relay(), user_, app_->productCache()), CacheLoad::Loaded);
  }

  ProductRow product(const std::string& name) {
    for (const ProductRow& p : *app_->productCache().snapshot())
      if (p.name == name) return p;
    ADD_FAILURE() << "no product " << name;
    return {};
  }

  // A goods item put on the mall directly (not by this station's upload).
  std::string addMallGoods(const std::string& name) {
    MallClient client(app_->http(), app_->deployment().mallBase, app_->mall());
    HttpReply reply;
    ProductRow p;
    p.name = name;
    p.sales = "3";
    const std::string answer = client.addGoods(MallGoods::goodsForm(p, "城南", {}), &reply);
    const std::string id = MallGoods::addedGoodsNumber(answer);
    EXPECT_FALSE(id.empty()) << answer;
    return id;
  }

  // The `bz` of the station's product in the cloud.
  std::string cloudBz(const std::string& id) {
    const auto r = rows("product", "`bz`", 1, " AND `id`=" + id);
    return r.empty() ? "" : r[0][0];
  }

  void writeSlotFile(const std::string& productId, int slot) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    std::filesystem::create_directories(dir_ / "image");
    ASSERT_TRUE(files::writeAtomically(
        (dir_ / "image" / (productId + "-" + std::to_string(slot) + ".jpg")).string(),
        GoodsPictures::jpegBytes(GoodsPictures::framed(image)), 0644));
  }

  int offersMade() {
    int n = 0;
    for (const std::string& q : prompts_.texts(Kind::YesNoCancel))
      n += q == MallGoods::kOfferQuestion;
    return n;
  }
};

// A list that could not be read, or that came back as the sign-in page, is
// no list: nothing is offered, so the whole catalogue is never uploaded again.
TEST_F(MallGoodsTest, NoOfferWhenTheListFailedOrTheSessionRanOut) {
  addProducts({{"鲜牛奶", ""}, {"酸奶", ""}});
  struct Case {
    const char* what;
    std::function<void(AppContext&)> spoil;
    MallGoods::ListRead read;
  };
  const Case cases[] = {
      {"service down", [](AppContext&) {}, MallGoods::ListRead::Failed},
      {"session expired",
       [](AppContext& a) { a.mall().setCookie("PHPSESSID=gone; seller_auth=x"); },
       MallGoods::ListRead::SignedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deployment d = cloudDeployment();
    if (c.read == MallGoods::ListRead::Failed) d.mallBase = "http://127.0.0.1:9";
    auto app = context("超级管理员", &d);
    app->productCache().replace(*app_->productCache().snapshot());
    app->mall().setShopId(app_->mall().shopId());
    app->mall().setCookie(app_->mall().cookie());
    c.spoil(*app);
    prompts_.clear();
    MallGoods goods(*app);
    goods.query();
    EXPECT_EQ(goods.lastRead(), c.read);
    EXPECT_EQ(offersMade(), 0);
    EXPECT_TRUE(goods.productsNotOnMall().empty());
    EXPECT_EQ(goods.grid().dataRowCount(), 0);
    EXPECT_EQ(prompts_.messages().size(), 1u);  // what went wrong
  }
}

// "Not on the mall" compares goods numbers, not counts: more goods listed
// than products cached still leaves a product without goods to offer, and a
// product linked to goods that are gone counts as not on the mall.
TEST_F(MallGoodsTest, NotOnTheMallIsDecidedByGoodsNumbers) {
  const std::string kept = addMallGoods("鲜牛奶");
  addMallGoods("别人的商品一");
  addMallGoods("别人的商品二");
  addProducts({{"鲜牛奶", kept + "|*"}, {"新酸奶", ""}, {"旧奶", "999999|*"}});
  MallGoods goods(*app_);
  prompts_.answer(FakePrompts::Button::No);
  goods.query();
  ASSERT_EQ(goods.lastRead(), MallGoods::ListRead::Listed);
  EXPECT_EQ(goods.grid().dataRowCount(), 3);
  EXPECT_EQ(goods.statusText(), "B2C商城上架商品3条");
  EXPECT_EQ(offersMade(), 1);
  std::vector<std::string> offered;
  for (const ProductRow& p : goods.productsNotOnMall()) offered.push_back(p.name);
  EXPECT_EQ(offered, (std::vector<std::string>{"新酸奶", "旧奶"}));
  // No: nothing was uploaded.
  goods.refresh();
  EXPECT_EQ(goods.grid().dataRowCount(), 3);
  // Everything on the mall: no question at all.
  MallGoods second(*app_);
  app_->productCache().replace({product("鲜牛奶")});
  second.query();
  EXPECT_EQ(offersMade(), 1);
}

// The upload: names and areas with the form's own characters arrive intact,
// each slot that has a file is uploaded and referred to, the others stay
// empty, and each product is linked to the goods made for it, even when two
// products share a name; a product with a valid link keeps it.
TEST_F(MallGoodsTest, UploadEncodesPicturesAndLinksEachProductToItsOwnGoods) {
  const std::string tricky = "A&B=C+D%E#F 鲜奶";
  const std::string listed = addMallGoods("已上架");
  addProducts({{tricky, ""}, {"同名奶", ""}, {"同名奶", ""}, {"已上架", listed + "|M7"}});
  const ProductRow first = product(tricky);
  writeSlotFile(first.id, 1);
  writeSlotFile(first.id, 3);
  app_->session().workhours = "\"|800|1700|城南奶站|0510-1|a@b.c|城南&东=区+1%#|||\"";
  app_->session().splitWorkhours();

  MallGoods goods(*app_);
  goods.query();  // the empty queue answers Yes
  ASSERT_EQ(offersMade(), 1);
  EXPECT_EQ(goods.grid().dataRowCount(), 4);
  EXPECT_EQ(prompts_.messages().back(), "新增3个商品！");

  GoodsStore store(cloudAdmin());
  const auto listedItems = store.list(std::stoi(app_->mall().shopId()));
  ASSERT_TRUE(listedItems);
  std::map<std::string, MallGoodsItem> byProduct;
  std::set<long> sameName;
  for (const ProductRow& p : *app_->productCache().snapshot()) {
    ASSERT_TRUE(isDigits(p.mallGoodsId)) << p.name;
    EXPECT_EQ(cloudBz(p.id), p.mallGoodsId + "|" + (p.name == "已上架" ? "M7" : "*"));
    for (const MallGoodsItem& g : *listedItems)
      if (std::to_string(g.id) == p.mallGoodsId) byProduct[p.id] = g;
    ASSERT_TRUE(byProduct.count(p.id)) << p.name;
    EXPECT_EQ(byProduct[p.id].name, p.name);
    if (p.name == "同名奶") sameName.insert(byProduct[p.id].id);
  }
  EXPECT_EQ(sameName.size(), 2u);  // one goods item per product
  EXPECT_EQ(product("已上架").mallGoodsId, listed);

  const MallGoodsItem& g = byProduct[first.id];
  EXPECT_EQ(g.place, "城南&东=区+1%#");
  EXPECT_EQ(g.price, "2.50");
  const std::string prefix = "images/shop" + app_->mall().shopId() + "/" + first.id;
  EXPECT_EQ(g.pictures,
            (std::array<std::string, 6>{prefix + "-1.jpg", "", prefix + "-3.jpg", "", "", ""}));
  // The mall has the uploaded pictures.
  GoodsPictures pictures(*app_, PictureKind::MallGoods, first);
  EXPECT_EQ(pictures.fetchSlot(1),
            files::readWhole((dir_ / "image" / (first.id + "-1.jpg")).string()));
  EXPECT_TRUE(pictures.fetchSlot(2).empty());

  // Asking again finds nothing new.
  MallGoods again(*app_);
  again.query();
  EXPECT_EQ(offersMade(), 1);
}

// "停止" while a product is uploaded: it is finished and linked, the rest is
// offered again at the next "查询".
TEST_F(MallGoodsTest, AStoppedUploadLinksWhatItAddedAndOffersTheRestAgain) {
  addProducts({{"一号奶", ""}, {"二号奶", ""}, {"三号奶", ""}});
  std::string firstStep;
  app_->http().setWaitHook([&] {
    ProgressCounter& progress = app_->progress();
    if (progress.what().rfind("正在上传", 0) != 0) return;
    if (firstStep.empty()) {
      firstStep = std::to_string(progress.done()) + "/" + std::to_string(progress.total()) + " " +
                  progress.what();
    }
    progress.requestStop();
  });
  MallGoods goods(*app_);
  goods.refresh();
  const auto run = goods.uploadProducts(goods.productsNotOnMall());
  app_->http().setWaitHook({});
  EXPECT_EQ(run.added, 1);
  EXPECT_EQ(run.notTried, 2);
  EXPECT_EQ(firstStep, "1/3 正在上传：一号奶");
  EXPECT_EQ(prompts_.messages().back(),
            "上传已停止：新增1个商品，其余2个产品没有上传，下次查询时可以再上传。");
  EXPECT_TRUE(isDigits(product("一号奶").mallGoodsId));
  EXPECT_EQ(cloudBz(product("一号奶").id), product("一号奶").mallGoodsId + "|*");
  EXPECT_EQ(goods.productsNotOnMall().size(), 2u);
  EXPECT_FALSE(app_->progress().running());
}

// A picture the mall refuses leaves its slot empty in the goods and says so.
TEST_F(MallGoodsTest, AFailedPictureUploadLeavesItsSlotEmpty) {
  addProducts({{"坏图奶", ""}});
  const ProductRow p = product("坏图奶");
  writeSlotFile(p.id, 1);
  ASSERT_TRUE(files::writeAtomically((dir_ / "image" / (p.id + "-2.jpg")).string(),
                                     "not a jpeg at all", 0644));
  MallGoods goods(*app_);
  const auto run = goods.uploadProducts({p});
  EXPECT_EQ(run.added, 1);
  EXPECT_EQ(run.failedPictures, std::vector<std::string>{"坏图奶 图片2"});
  const auto stored = GoodsStore(cloudAdmin()).find(std::stol(product("坏图奶").mallGoodsId));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->pictures[0].empty());
  EXPECT_TRUE(stored->pictures[1].empty());
  EXPECT_NE(prompts_.messages().back().find("坏图奶 图片2"), std::string::npos);
}

// The cache follows only links the relay stored. With the relay down the
// links of an upload stay pending in the station folder: after a restart
// "查询" offers nothing again and "保存商品ID" stores each product's own goods
// number, two products of one name included, without asking.
TEST_F(MallGoodsTest, LinksNotStoredSurviveARestartUntilSaved) {
  addProducts({{"离线奶", ""}, {"离线奶", ""}});
  const auto products = *app_->productCache().snapshot();
  Deployment d = cloudDeployment();
  d.relayBase = "http://127.0.0.1:9";
  std::map<std::string, std::string> uploaded;
  {
    auto offline = context("超级管理员", &d);
    offline->productCache().replace(products);
    offline->mall().setShopId(app_->mall().shopId());
    offline->mall().setCookie(app_->mall().cookie());
    MallGoods goods(*offline);
    EXPECT_EQ(goods.uploadProducts(products).added, 2);
    for (const ProductRow& p : *offline->productCache().snapshot()) EXPECT_EQ(p.mallGoodsId, "");
    uploaded = goods.pendingLinks();
    EXPECT_EQ(prompts_.messages().front(),
              "有2个商品ID没有保存到服务器，请稍后点击“保存商品ID”重试");
  }
  ASSERT_EQ(uploaded.size(), 2u);
  for (const ProductRow& p : products) EXPECT_EQ(cloudBz(p.id), "");

  // The program starts again on the same station folder, the relay back.
  auto restarted = context("超级管理员");
  restarted->productCache().replace(products);
  restarted->mall().setShopId(app_->mall().shopId());
  restarted->mall().setCookie(app_->mall().cookie());
  prompts_.clear();
  MallGoods goods(*restarted);
  goods.query();
  EXPECT_EQ(offersMade(), 0);  // no second goods item for either product
  EXPECT_EQ(goods.pendingLinks(), uploaded);
  EXPECT_EQ(goods.saveGoodsNumbers(), MallGoods::SaveResult::Saved);
  EXPECT_TRUE(prompts_.texts(Kind::YesNo).empty());
  EXPECT_EQ(prompts_.messages().back(), "已保存2个商品ID");
  for (const ProductRow& p : products) EXPECT_EQ(cloudBz(p.id), uploaded.at(p.id) + "|*");
  EXPECT_TRUE(goods.pendingLinks().empty());
  // Stored, the links are no longer pending at the next start either.
  auto third = context("超级管理员");
  EXPECT_TRUE(MallGoods(*third).pendingLinks().empty());
}

// Goods put on the mall by hand (the mall operator's page) are the goods of
// the products of their name: "查询" does not offer those products for
// upload, and "保存商品ID" links them, without asking where one goods item
// meets one product, after a question where names repeat.
TEST_F(MallGoodsTest, GoodsMadeOnTheMallByHandAreLinkedByName) {
  auto handMade = [&](const std::string& name) {
    const std::string id = stationtest::mallAdmin(
        "/admin/mall/goods", {{"username", user_}, {"name", name}, {"price", "3"}});
    EXPECT_TRUE(isDigits(id)) << id;
    return id;
  };
  const std::string single = handMade("手工奶");
  const std::set<std::string> pair = {handMade("双份奶"), handMade("双份奶")};
  addProducts({{"手工奶", ""}, {"双份奶", ""}, {"双份奶", ""}, {"本站独有", ""}});
  MallGoods goods(*app_);
  prompts_.answer(FakePrompts::Button::No);  // the offer to upload
  goods.query();
  std::vector<std::string> offered;
  for (const ProductRow& p : goods.productsNotOnMall()) offered.push_back(p.name);
  EXPECT_EQ(offered, std::vector<std::string>{"本站独有"});

  // "No" to the question about the pair: only the plain match is linked.
  prompts_.clear();
  prompts_.answer(FakePrompts::Button::No);
  EXPECT_EQ(goods.saveGoodsNumbers(), MallGoods::SaveResult::Saved);
  ASSERT_EQ(prompts_.texts(Kind::YesNo).size(), 1u);
  EXPECT_NE(prompts_.texts(Kind::YesNo)[0].find("双份奶"), std::string::npos);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"已保存1个商品ID"});
  EXPECT_EQ(product("手工奶").mallGoodsId, single);
  EXPECT_EQ(cloudBz(product("手工奶").id), single + "|*");

  // "Yes": each of the pair gets a goods item of its own.
  prompts_.clear();
  prompts_.answer(FakePrompts::Button::Yes);
  EXPECT_EQ(goods.saveGoodsNumbers(), MallGoods::SaveResult::Saved);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"已保存2个商品ID"});
  std::set<std::string> linked;
  for (const ProductRow& p : *app_->productCache().snapshot()) {
    if (p.name != "双份奶") continue;
    linked.insert(p.mallGoodsId);
    EXPECT_EQ(cloudBz(p.id), p.mallGoodsId + "|*");
  }
  EXPECT_EQ(linked, pair);
  prompts_.clear();
  EXPECT_EQ(goods.saveGoodsNumbers(), MallGoods::SaveResult::Nothing);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"没有需要保存的商品ID"});
}

// A product of the name of goods that another product carries shares them,
// as every product of a name has that goods' number, after a question.
TEST_F(MallGoodsTest, ASecondProductOfAListedNameSharesItsGoodsAfterAQuestion) {
  const std::string id = addMallGoods("鲜牛奶");
  addProducts({{"鲜牛奶", id + "|*"}, {"鲜牛奶", ""}});
  MallGoods goods(*app_);
  goods.refresh();
  EXPECT_TRUE(goods.productsNotOnMall().empty());
  prompts_.clear();
  EXPECT_EQ(goods.saveGoodsNumbers(), MallGoods::SaveResult::Saved);  // the queue answers Yes
  ASSERT_EQ(prompts_.texts(Kind::YesNo).size(), 1u);
  EXPECT_NE(prompts_.texts(Kind::YesNo)[0].find("已有其他产品关联这个商品"), std::string::npos);
  for (const ProductRow& p : *app_->productCache().snapshot()) EXPECT_EQ(p.mallGoodsId, id);
}

// The link statements: quoted texts, digit ids, the station's own rows, and
// each within the relay's budget.
TEST(MallGoodsLinks, StatementsQuoteTextsSkipNonDigitIdsAndStayWithinTheBudget) {
  std::vector<MallGoods::Link> links = {
      {"12", "300", "A'B"}, {"1 OR 1", "301", ""}, {"13", "30x", ""}};
  for (int i = 0; i < 200; ++i)
    links.push_back({std::to_string(100 + i), std::to_string(500 + i), ""});
  const auto statements = MallGoods::linkStatements("shop'1", links, 600);
  ASSERT_GT(statements.size(), 1u);
  for (const std::string& s : statements) {
    EXPECT_LE(s.size(), 600u);
    EXPECT_NE(s.find("`milkname` = 'shop\\'1'"), std::string::npos) << s;
    EXPECT_EQ(s.find("1 OR 1"), std::string::npos);
    EXPECT_EQ(s.find("30x"), std::string::npos);
  }
  EXPECT_NE(statements[0].find("WHEN 12 THEN '300|A\\'B'"), std::string::npos) << statements[0];
}

// Managing the shop's goods is for those who run the station.
TEST_F(MallGoodsTest, OrderClerkMayNotSaveLinksNorManagePictures) {
  addMallGoods("鲜牛奶");
  auto clerk = context("订单录入员");
  clerk->mall().setShopId(app_->mall().shopId());
  clerk->mall().setCookie(app_->mall().cookie());
  MallGoods goods(*clerk);
  goods.query();
  EXPECT_EQ(offersMade(), 0);
  prompts_.clear();
  EXPECT_EQ(goods.saveGoodsNumbers(), MallGoods::SaveResult::Refused);
  EXPECT_FALSE(goods.picturesProduct(1));
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"权限不够", "权限不够！请联系管理员"}));
}

// Deleting asks first; only the shop's own goods go, and the grid follows.
TEST_F(MallGoodsTest, DeleteAsksFirstAndRemovesOnlyOwnGoods) {
  const std::string id = addMallGoods("要删的奶");
  addProducts({{"要删的奶", id + "|*"}});
  MallGoods goods(*app_);
  goods.refresh();
  ASSERT_EQ(goods.grid().dataRowCount(), 1);
  EXPECT_FALSE(goods.removeGoods(0));
  EXPECT_EQ(prompts_.messages().back(), "请在表格中鼠标左键单击选择要删除的产品");

  prompts_.answer(FakePrompts::Button::Cancel);
  EXPECT_FALSE(goods.removeGoods(1));
  EXPECT_EQ(goods.grid().dataRowCount(), 1);

  // A number that is not digits is never sent.
  EXPECT_FALSE(
      MallClient(app_->http(), cloudDeployment().mallBase, app_->mall()).deleteGoods(id + " or 1"));

  prompts_.answer(FakePrompts::Button::Ok);
  EXPECT_TRUE(goods.removeGoods(1));
  EXPECT_EQ(goods.grid().dataRowCount(), 0);
  EXPECT_EQ(goods.lastRead(), MallGoods::ListRead::Listed);
  EXPECT_EQ(offersMade(), 0);  // the list after a deletion offers nothing
}

}  // namespace
