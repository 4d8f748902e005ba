// The product catalogue against the real station-cloud: the unit and role
// checks, what add and modify store in `bz`, texts stored as typed, ids that
// must be numbers, deletion, the purchase-price column, and the
// synchronisation with the local retail goods both ways.
#include "products/product_admin.h"

#include "data/http_access.h"
#include "data/retail_database.h"
#include "data/text_grid.h"
#include "products/product_sync.h"
#include "retail/retail_text.h"
#include "station/settings.h"
#include "support/local_http_server.h"
#include "support/station_fixture.h"

namespace {

using stationtest::StationTest;

class ProductAdminTest : public StationTest {
 protected:
  // Every field is fixed except the name and barcode, so a test can change one field and compare
  // against a known baseline. An empty code means no barcode, which add stores as "*" after the
  // '|' in `bz`.
  ProductForm product(const std::string& name, const std::string& code = "") {
    ProductForm f;
    f.name = name;
    f.spec = "250ml";
    f.unit = "瓶";
    f.buy = "2.1";
    f.sales = "3.5";
    f.tockr = "10";
    f.tockc = "4";
    f.vip = {"3.4", "3.3", "3.2", "3.1", "3"};
    f.code = code;
    return f;
  }
  // The form is taken by value because add writes the new id into f.id. The id is checked to be
  // all digits because later helpers build clauses such as " and `id`=" + id by concatenation.
  // Failures are EXPECTs, so the test goes on with whatever id came back.
  std::string addProduct(ProductForm f) {
    EXPECT_EQ(ProductAdmin(*app_).add(f), ProductAdmin::Outcome::Done);
    EXPECT_TRUE(isDigits(f.id)) << f.id;
    return f.id;
  }
  // Scans the cache snapshot in order and returns nullopt when the id is absent, as it is after a
  // delete or before a reload has picked up a row.
  std::optional<ProductRow> cached(const std::string& id) {
    for (const ProductRow& p : *app_->productCache().snapshot())
      if (p.id == id) return p;
    return std::nullopt;
  }
  // Returns "(missing)" when zero or several rows match, so a failed lookup shows up as a mismatch
  // instead of an out-of-range read of r[0].
  std::string bzOf(const std::string& id) {
    auto r = rows("product", "`bz`", 1, " and `id`=" + id);
    return r.size() == 1 ? r[0][0] : "(missing)";
  }
};

// A unit passes when it is a contiguous piece of the list text shown in the refusal message
// "瓶/塑瓶/袋/盒/…". That is why "瓶/塑" and "袋/盒" pass, while "箱/瓶" fails even though both words are in
// the list. An empty role may not manage.
TEST(ProductRules, UnitMustOccurWithinTheUnitList) {
  for (const char* unit : {"瓶", "塑瓶", "瓶/塑", "件", "袋/盒"})
    EXPECT_TRUE(ProductAdmin::unitAllowed(unit)) << unit;
  for (const char* unit : {"公斤", "瓶子", "kg", "箱/瓶"})
    EXPECT_FALSE(ProductAdmin::unitAllowed(unit)) << unit;
  for (const char* role : {"超级管理员", "站长", "管理员"})
    EXPECT_TRUE(ProductAdmin::mayManage(role)) << role;
  for (const char* role : {"会计", "订单录入员", "配送员", ""})
    EXPECT_FALSE(ProductAdmin::mayManage(role)) << role;
}

// The two adds come back in insert order. `bz` joins the mall goods id and the barcode with '|',
// writing "*" for each missing part, and `milkname` holds the signed-in user.
TEST_F(ProductAdminTest, AddStoresEveryFieldWithAStarForAMissingBarcode) {
  const std::string plain = addProduct(product("鲜牛奶250ml"));
  const std::string coded = addProduct(product("酸奶", "6901234"));
  auto stored = rows("product",
                     "`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, "
                     "`rice2`, `rice3`, `rice4`, `rice5`, `pym`, `bz`, `milkname`",
                     16);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], (std::vector<std::string>{plain, "鲜牛奶250ml", "250ml", "瓶", "2.1", "3.5",
                                                 "10", "4", "3.4", "3.3", "3.2", "3.1", "3",
                                                 PinyinCode("鲜牛奶250ml"), "*|*", user_}));
  // The literal pins the pinyin code of this name, with "250ml" kept as typed, so a change in
  // PinyinCode cannot pass unnoticed just because both sides of the previous comparison moved
  // together.
  EXPECT_EQ(stored[0][13], "xnn250ml");
  EXPECT_EQ(stored[1][14], "*|6901234");
  // The cache splits `bz` at '|' into mallGoodsId and manufacturerCode.
  ASSERT_TRUE(cached(coded));
  EXPECT_EQ(cached(coded)->mallGoodsId, "*");
  EXPECT_EQ(cached(coded)->manufacturerCode, "6901234");
  EXPECT_TRUE(prompts_.messages().empty());
}

// Each case gets a fresh context for its role. expectedRows grows only on Done, so every refusal
// also proves that no row was written. In the fourth case, a role that may not manage gives a bad
// unit and gets the unit message, which shows the unit is checked first.
TEST_F(ProductAdminTest, UnitIsCheckedBeforeTheRoleAndRefusalsStoreNothing) {
  struct Case {
    std::string role, unit;
    ProductAdmin::Outcome outcome;
    std::string message;
  } cases[] = {
      {"站长", "塑瓶", ProductAdmin::Outcome::Done, ""},
      {"管理员", "瓶/塑", ProductAdmin::Outcome::Done, ""},
      {"站长", "公斤", ProductAdmin::Outcome::Refused, "单位只能是，瓶/塑瓶/袋/盒/杯/屋/箱/件"},
      {"会计", "公斤", ProductAdmin::Outcome::Refused, "单位只能是，瓶/塑瓶/袋/盒/杯/屋/箱/件"},
      {"会计", "瓶", ProductAdmin::Outcome::Refused, "您的权限不够，请联系管理员"},
  };
  std::size_t expectedRows = 0;
  for (const Case& c : cases) {
    auto app = context(c.role);
    prompts_.clear();
    ProductForm f = product("产品" + c.unit);
    f.unit = c.unit;
    EXPECT_EQ(ProductAdmin(*app).add(f), c.outcome) << c.role << " " << c.unit;
    if (c.outcome == ProductAdmin::Outcome::Done) ++expectedRows;
    EXPECT_EQ(prompts_.messages(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(rows("product", "`id`", 1).size(), expectedRows);
  }
  // The last prompt comes from a refusal and carries the warning caption.
  EXPECT_EQ(prompts_.last().caption, "警告");
}

// The stock totals are counts the stock page adds to: a total beyond what
// a sum keeps exactly is refused by the form, and nothing is stored.
TEST_F(ProductAdminTest, StockTotalsBeyondTheirBoundAreRefused) {
  // The bound is twelve nines, and one more is refused. The thirty-digit value is beyond any
  // 64-bit integer and still gets the same message. The stock-out total is checked with its own
  // message. formFault returns nullopt when the form is fine.
  struct Case {
    const char* in;
    const char* out;
    std::optional<std::string> fault;
  } cases[] = {
      {"999999999999", "0", std::nullopt},
      {"1000000000000", "0", "入库数量最多 999999999999"},
      {"123456789012345678901234567890", "0", "入库数量最多 999999999999"},
      {"5", "1000000000000", "出库数量最多 999999999999"},
  };
  for (const Case& c : cases) {
    ProductForm f = product("大数");
    f.tockr = c.in;
    f.tockc = c.out;
    EXPECT_EQ(ProductAdmin::formFault(f), c.fault) << c.in << " " << c.out;
  }
  // The same overlong value goes through add: the refusal is prompted exactly once and the table
  // stays empty.
  ProductForm f = product("三十位");
  f.tockr = cases[2].in;
  prompts_.clear();
  EXPECT_EQ(ProductAdmin(*app_).add(f), ProductAdmin::Outcome::Refused);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"入库数量最多 999999999999"});
  EXPECT_TRUE(rows("product", "`id`", 1).empty());
}

// Writing `bz` directly stands in for the mall assigning id 88. reloadCache is needed before
// fillList, because the list is drawn from the cache, not the table.
TEST_F(ProductAdminTest, ModifyKeepsTheMallIdAndStoresTextsAsTyped) {
  const std::string id = addProduct(product("纯牛奶"));
  // The mall has given the product an id meanwhile.
  ASSERT_TRUE(app_->relay().update("hrdb", "product", "`bz`='88|old'", "`id`=" + id));
  ProductAdmin admin(*app_);
  admin.reloadCache();
  TextGrid list(ProductAdmin::columns());
  admin.fillList(list);
  ASSERT_EQ(list.cell(1, 13), "88|old");
  list.setCurrent(1, 0);

  // formFor takes the barcode from the part of column 13 after '|'.
  ProductForm f = ProductAdmin::formFor(ProductAdmin::selectedRow(list));
  EXPECT_EQ(f.code, "old");
  EXPECT_EQ(f.tockr, "10");
  // A single quote, double quotes, a backslash and a newline must come back byte for byte, and the
  // pinyin code is recomputed from the new name.
  f.name = "It's \"纯\" \\ 牛奶\n二";
  f.code = "";
  ASSERT_EQ(admin.modify(f, ProductAdmin::selectedRow(list)), ProductAdmin::Outcome::Done);
  // Clearing the code stores "*" but keeps mall id 88. The stock totals stay 10 and 4 after both
  // modifies.
  EXPECT_EQ(bzOf(id), "88|*");
  f.code = "new-1";
  ASSERT_EQ(admin.modify(f, ProductAdmin::selectedRow(list)), ProductAdmin::Outcome::Done);
  EXPECT_EQ(bzOf(id), "88|new-1");
  auto stored = rows("product", "`name`, `pym`, `tockr`, `tockc`", 4);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0],
            (std::vector<std::string>{"It's \"纯\" \\ 牛奶\n二", PinyinCode(f.name), "10", "4"}));
  EXPECT_EQ(cached(id)->name, "It's \"纯\" \\ 牛奶\n二");

  prompts_.clear();
  // Without a selected row, modify refuses before touching anything.
  EXPECT_EQ(admin.modify(f, std::nullopt), ProductAdmin::Outcome::Refused);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请在下面列表框选择要修改的项目"}));
}

// The other account signs in through its own relay client, because this station's relay cannot see
// that account's rows. The check afterwards also reads through that client, confirming the name
// and the `milkname` owner are unchanged.
TEST_F(ProductAdminTest, AnotherStationsProductIsOutOfReach) {
  // Another station's product: a typed "编号：" must neither change it nor
  // move it into this station.
  const std::string other = makeTestAccount();
  // The other station's own relay: this station's cannot even see its rows.
  HttpAccess http;
  RelayClient theirRelay(http, cloudDeployment().relayBase, cloudDeployment().relayKey);
  signRelayIn(theirRelay, other, "secret1");
  ASSERT_TRUE(theirRelay.insert(
      "hrdb", "product",
      "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
      "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
      "'别站酸奶','1','瓶','1','2','0','0','1','1','1','1','1','x','*'," + sqlQuote(other)));
  auto theirs = RelayClient::rows(
      theirRelay.query("hrdb", "product", "`id`", "`milkname`=" + sqlQuote(other)).text, 1);
  ASSERT_EQ(theirs.size(), 1u);
  const std::string theirId = theirs[0][0];
  const std::string ours = addProduct(product("本站鲜奶"));
  auto theirRow = [&] {
    return RelayClient::rows(
        theirRelay.query("hrdb", "product", "`name`, `milkname`", "`id`=" + theirId).text, 2);
  };
  ASSERT_EQ(theirRow(), (std::vector<std::vector<std::string>>{{"别站酸奶", other}}));

  ProductAdmin admin(*app_);
  prompts_.clear();
  ProductForm f = ProductAdmin::formFor(cached(ours));
  f.id = theirId;
  f.name = "被改了";
  EXPECT_EQ(admin.modify(f, cached(ours)), ProductAdmin::Outcome::Refused);
  ProductRow foreign = *cached(ours);
  foreign.id = theirId;
  // Ok is queued so that remove gets past the confirmation, and its refusal then comes from the
  // ownership lookup.
  prompts_.answer(FakePrompts::Button::Ok);  // "确定要删除"
  EXPECT_EQ(admin.remove(foreign), ProductAdmin::Outcome::Refused);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"本站没有编号为" + theirId + "的产品",
                                      "没有找到要删除的项目，请刷新列表后重试"}));
  EXPECT_EQ(theirRow(), (std::vector<std::vector<std::string>>{{"别站酸奶", other}}));
  EXPECT_EQ(cached(ours)->name, "本站鲜奶");
}

// The local server records every request it receives. Each bad id is refused by both modify and
// remove, with Ok queued each time, and the request list stays empty.
TEST_F(ProductAdminTest, IdsThatAreNotNumbersNeverReachTheRelay) {
  LocalHttpServer relay;
  ASSERT_TRUE(relay.start());
  Deployment d = cloudDeployment();
  d.relayBase = relay.url();
  auto offline = context("超级管理员", &d);
  ProductAdmin admin(*offline);
  ProductRow row;
  row.mallGoodsId = "*";
  // The empty id is refused as well, so the code does not read an empty string as a wildcard.
  for (const std::string bad : {"7a", "1 OR 1=1", "", "3;"}) {
    ProductForm f = product("奶");
    f.id = bad;
    row.id = bad;
    EXPECT_EQ(admin.modify(f, row), ProductAdmin::Outcome::Refused) << bad;
    prompts_.answer(FakePrompts::Button::Ok);
    EXPECT_EQ(admin.remove(row), ProductAdmin::Outcome::Refused) << bad;
  }
  EXPECT_TRUE(relay.requests().empty());

  // A relay that is not there: the add says so.
  prompts_.clear();
  // The server has no handlers, so the insert gets no usable reply, and add reports Failed with
  // its prompt.
  ProductForm f = product("奶");
  EXPECT_EQ(admin.add(f), ProductAdmin::Outcome::Failed);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"添加失败"}));
}

// The order of checks is: a Cancel answer refuses the delete. A missing selection refuses without
// asking. A role without permission refuses before asking. Only an Ok answer then deletes the row
// and empties the cache.
TEST_F(ProductAdminTest, DeleteChecksRoleAndSelectionThenAsks) {
  const std::string id = addProduct(product("早餐奶"));
  ProductAdmin admin(*app_);
  prompts_.clear();
  prompts_.answer(FakePrompts::Button::Cancel);
  EXPECT_EQ(admin.remove(cached(id)), ProductAdmin::Outcome::Refused);
  EXPECT_EQ(admin.remove(std::nullopt), ProductAdmin::Outcome::Refused);  // nothing asked
  auto clerk = context("会计");
  EXPECT_EQ(ProductAdmin(*clerk).remove(cached(id)), ProductAdmin::Outcome::Refused);
  EXPECT_EQ(rows("product", "`id`", 1).size(), 1u);
  prompts_.answer(FakePrompts::Button::Ok);
  EXPECT_EQ(admin.remove(cached(id)), ProductAdmin::Outcome::Done);
  EXPECT_TRUE(rows("product", "`id`", 1).empty());
  EXPECT_EQ(app_->productCache().size(), 0u);
  // Only a permitted role with a selected row is asked.
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel), std::vector<std::string>(2, "确定要删除"));
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请在列表中选择要删除的项目",
                                                           "权限不够！请联系管理员", "成功删除"}));
}

// The cache is filled directly, including a default row. The default row lists as fourteen empty
// cells, with no "|" in column 13.
TEST_F(ProductAdminTest, ListFindsNamesContainingTheText) {
  ProductRow a{"1", "鲜牛奶", "250ml", "瓶", "2", "3", "", "", "", "", "", "", "", "5", "69"};
  ProductRow b{"2", "酸奶", "100g", "杯", "1", "2", "", "", "", "", "", "", "", "*", "*"};
  app_->productCache().replace({a, ProductRow{}, b});
  ProductAdmin admin(*app_);
  TextGrid list(ProductAdmin::columns());
  admin.fillList(list);
  ASSERT_EQ(list.dataRowCount(), 3);
  EXPECT_EQ(list.cell(1, 13), "5|69");
  EXPECT_EQ(list.row(2), std::vector<std::string>(14));
  EXPECT_EQ(list.cell(3, 13), "*|*");
  // Filtering keeps rows whose name contains the text: "奶" matches both named rows, "牛" only the
  // first.
  admin.fillList(list, "奶");
  EXPECT_EQ(list.dataRowCount(), 2);
  admin.fillList(list, "牛");
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 0), "1");
  list.setCurrent(1, 0);
  // selectedRow splits column 13 back into the mall id and the barcode.
  const auto back = ProductAdmin::selectedRow(list);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mallGoodsId, "5");
  EXPECT_EQ(back->manufacturerCode, "69");
}

// The column is read from setting set/hide: width 50 when shown, 0 when hidden. Toggling takes the
// current menu text, writes "真" or "假", and returns the opposite menu text.
TEST_F(ProductAdminTest, PurchasePriceColumnFollowsTheSetting) {
  Settings& s = app_->settings();
  EXPECT_EQ(ProductAdmin::priceColumn(s).itemText, "隐藏进价");
  EXPECT_EQ(ProductAdmin::priceColumn(s).width, 50);
  auto hidden = ProductAdmin::togglePriceColumn(s, "隐藏进价");
  EXPECT_EQ(hidden.itemText, "显示进价");
  EXPECT_EQ(hidden.width, 0);
  EXPECT_EQ(s.readSetting("set", "hide"), "真");
  EXPECT_EQ(ProductAdmin::priceColumn(s).width, 0);
  auto shown = ProductAdmin::togglePriceColumn(s, "显示进价");
  EXPECT_EQ(shown.itemText, "隐藏进价");
  EXPECT_EQ(shown.width, 50);
  EXPECT_EQ(s.readSetting("set", "hide"), "假");
}

class ProductSyncTest : public ProductAdminTest {
 protected:
  void SetUp() override {
    ProductAdminTest::SetUp();
    // If the base setup failed fatally, returning here avoids opening the retail database through
    // an unusable app_.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(app_->retail().open());
  }
  RetailDatabase& db() { return app_->retail(); }
  // Every call reads the local goods afresh, so it reflects what the download has just written.
  std::vector<Goods> localGoods() { return GoodsCatalog(db(), prompts_).all(); }
};

// Goods match cloud products by name. The first matches the cloud exactly and counts as present.
// The second has a new price and barcode, so its sales price and `bz` change while mall id 77 and
// the purchase price 2.1 stay.
TEST_F(ProductSyncTest, UploadWritesOnlyWhatTheCloudLacks) {
  const std::string same = addProduct(product("鲜牛奶"));
  const std::string priced = addProduct(product("酸奶"));
  ASSERT_TRUE(app_->relay().update("hrdb", "product", "`bz`='77|x'", "`id`=" + priced));
  ProductAdmin(*app_).reloadCache();

  std::vector<Goods> goods(3);
  goods[0] = {"鲜牛奶", "250ml", "瓶", "3.5", "xnn", "", "供货商"};   // as in the cloud
  goods[1] = {"酸奶", "250ml", "瓶", "4.2", "sn", "6901", "供货商"};  // another price
  // The third is inserted with purchase price "0" and a pinyin code computed from its name, and
  // the cache is reloaded afterwards.
  goods[2] = {"O'Neil\\奶", "1L", "盒", "12", "", "", "供货商"};      // not in the cloud
  ProductSync sync(*app_);
  const auto result = sync.uploadGoods(goods);
  EXPECT_EQ(result.present, 1);
  EXPECT_EQ(result.updated, 1);
  EXPECT_EQ(result.inserted, 1);

  auto stored = rows("product", "`id`, `name`, `spec`, `com`, `buy`, `sales`, `pym`, `bz`", 8);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0],
            (std::vector<std::string>{same, "鲜牛奶", "250ml", "瓶", "2.1", "3.5", "xnn", "*|*"}));
  EXPECT_EQ(stored[1], (std::vector<std::string>{priced, "酸奶", "250ml", "瓶", "2.1", "4.2", "sn",
                                                 "77|6901"}));
  EXPECT_EQ(std::vector<std::string>(stored[2].begin() + 1, stored[2].end()),
            (std::vector<std::string>{"O'Neil\\奶", "1L", "盒", "0", "12", PinyinCode("O'Neil\\奶"),
                                      "*|*"}));
  EXPECT_EQ(app_->productCache().size(), 3u);  // reloaded

  // Uploading the two again finds both present and writes nothing.
  const auto again = sync.uploadGoods({goods[0], goods[1]});
  EXPECT_EQ(again.present, 2);
  EXPECT_EQ(again.updated + again.inserted, 0);
  EXPECT_EQ(rows("product", "`id`", 1).size(), 3u);
}

TEST_F(ProductSyncTest, DownloadUpdatesGoodsByNameAndInsertsTheRest) {
  // The local good shares its name with a cloud product, and its spec, unit and price differ.
  ASSERT_TRUE(db().execute(
      "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
      {"鲜牛奶", "旧规格", "袋", 1.0, "xnn", "111", "本地供货商"}));
  addProduct(product("鲜牛奶", "222"));
  ProductForm other = product("核桃奶", "6903");
  other.unit = "盒";
  other.sales = "5.5";
  addProduct(other);

  ProductSync sync(*app_);
  // One update plus one insert gives written 2. The progress counters reach 2 of 2. A second
  // download writes 2 again yet leaves two goods, because it matches by name.
  const ProductSync::Download first = sync.downloadProducts();
  EXPECT_EQ(first.written, 2);
  EXPECT_EQ(first.skipped, 0);
  EXPECT_EQ(ProductSync::report(first), "导入 2 个，跳过 0 个");
  EXPECT_EQ(app_->progress().total(), 2);
  EXPECT_EQ(app_->progress().done(), 2);
  EXPECT_EQ(sync.downloadProducts().written, 2);  // again: still one good per name

  const auto goods = localGoods();
  ASSERT_EQ(goods.size(), 2u);
  EXPECT_EQ(goods[0].name, "鲜牛奶");
  EXPECT_EQ(goods[0].spec, "250ml");
  EXPECT_EQ(goods[0].unit, "瓶");
  EXPECT_EQ(goods[0].price, "3.5");
  EXPECT_EQ(goods[0].barcode, "111");  // an update touches spec, unit and price only
  EXPECT_EQ(goods[0].supplier, "本地供货商");
  EXPECT_EQ(goods[1].name, "核桃奶");
  EXPECT_EQ(goods[1].unit, "盒");
  EXPECT_EQ(goods[1].price, "5.5");
  // An inserted good takes its barcode from the part of `bz` after '|', and it takes the supplier
  // "供货商".
  EXPECT_EQ(goods[1].code, PinyinCode("核桃奶"));
  EXPECT_EQ(goods[1].barcode, "6903");
  EXPECT_EQ(goods[1].supplier, "供货商");
  // ... a supplier the supplier list shows, added once.
  EXPECT_EQ(db().query("select * from 供货商 where 供货商名称=?", {"供货商"}).recordCount(), 1);
}

}  // namespace
