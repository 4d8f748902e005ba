// Stock in and out against the real station-cloud: entries are positive whole
// numbers, a save adds them to the cloud's totals (never writes totals from
// a list loaded earlier), folds them into the list and the product cache, and
// a product that was not stored keeps its entries and is named.
#include "stock/stock_book.h"

#include "station/cache_loaders.h"
#include "station/progress_counter.h"
#include "support/relay_proxy.h"
#include "support/station_fixture.h"

namespace {

using stationtest::StationTest;

class StockBookTest : public StationTest {
 protected:
  std::string addProduct(const std::string& name, const std::string& in, const std::string& out) {
    EXPECT_TRUE(app_->relay().insert(
        "hrdb", "product",
        "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
        "`rice4`, `rice5`, `pym`, `bz`, `milkname`",
        sqlQuote(name) + ",'1','瓶','1','2'," + sqlQuote(in) + "," + sqlQuote(out) +
            ",'1','1','1','1','1','x','*'," + sqlQuote(user_)));
    auto r = rows("product", "`id`", 1, " and `name`=" + sqlQuote(name));
    return r.empty() ? "" : r[0][0];
  }
  std::vector<std::string> totals(const std::string& id) {
    auto r = rows("product", "`tockr`, `tockc`", 2, " and `id`=" + id);
    return r.size() == 1 ? r[0] : std::vector<std::string>{"(missing)"};
  }
  void loadCache(AppContext& app) {
    ASSERT_EQ(loadProductCache(app.relay(), user_, app.productCache()), CacheLoad::Loaded);
  }
  int rowOf(StockBook& book, const std::string& id) {
    return book.list().findRow(StockBook::kId, id);
  }
  std::string cachedIn(const std::string& id) {
    for (const ProductRow& p : *app_->productCache().snapshot())
      if (p.id == id) return p.tockr + "/" + p.tockc;
    return "(missing)";
  }
};

TEST_F(StockBookTest, AReceiptShowsInTheStockAndIsAddedToTheCloudTotal) {
  const std::string id = addProduct("鲜牛奶", "100", "40");
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  const int row = rowOf(book, id);
  ASSERT_GE(row, 1);
  EXPECT_EQ(book.list().cell(row, StockBook::kStock), "60");
  EXPECT_EQ(book.stockLabel(row), "库存：60");

  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, row, "50"));
  // A second receipt before saving replaces the first.
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, row, " 30 "));
  EXPECT_EQ(book.list().cell(row, StockBook::kIn), "30");
  EXPECT_EQ(book.list().cell(row, StockBook::kDate), "2024年6月1日");
  EXPECT_EQ(book.list().cell(row, StockBook::kBy), "超级管理员");
  EXPECT_EQ(book.nameLabel(row), "鲜牛奶");
  EXPECT_EQ(book.stockLabel(row), "库存：90");

  book.save();
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
            std::vector<std::string>{StockBook::kAskSave});
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"系统启动后添加1条信息"});
  EXPECT_EQ(totals(id), (std::vector<std::string>{"130", "40"}));
  // Folded into the list and the cache.
  EXPECT_EQ(book.list().cell(row, StockBook::kIn), "");
  EXPECT_EQ(book.list().cell(row, StockBook::kTotalIn), "130");
  EXPECT_EQ(book.list().cell(row, StockBook::kStock), "90");
  EXPECT_EQ(book.list().cell(row, StockBook::kSaved), "真");
  EXPECT_EQ(book.stockLabel(row), "库存：90");
  EXPECT_EQ(cachedIn(id), "130/40");

  // Saving again sends nothing and still counts what was stored since start.
  prompts_.clear();
  book.save();
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"系统启动后添加1条信息"});
  EXPECT_EQ(totals(id), (std::vector<std::string>{"130", "40"}));
}

TEST_F(StockBookTest, SavesAddUpAcrossReloadsAndWorkstations) {
  const std::string id = addProduct("酸奶", "10", "0");
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, id), "5"));
  book.save();

  // The cache as it was loaded at start-up would have said 10.
  ASSERT_TRUE(book.load());
  EXPECT_EQ(book.list().cell(rowOf(book, id), StockBook::kTotalIn), "15");

  // Another workstation, with the totals of its own start-up, issues 4.
  TempDir otherDir;
  FakePrompts otherPrompts;
  AppContext other(otherDir.str(), cloudDeployment(), clock_, otherPrompts);
  signInLikeTheTest(other);
  loadCache(other);
  StockBook otherBook(other);
  ASSERT_TRUE(otherBook.load());
  ASSERT_TRUE(otherBook.enter(StockBook::Kind::Issue, rowOf(otherBook, id), "4"));

  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, id), "7"));
  otherBook.save();
  book.save();
  EXPECT_EQ(totals(id), (std::vector<std::string>{"22", "4"}));
  EXPECT_EQ(book.list().cell(rowOf(book, id), StockBook::kStock), "18");
  EXPECT_EQ(prompts_.messages().back(), "系统启动后添加2条信息");
}

TEST_F(StockBookTest, OnlyPositiveWholeNumbersAreEnteredAndAnIssueBeyondTheStockIsAsked) {
  const std::string id = addProduct("豆奶", "3", "0");
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  const int row = rowOf(book, id);
  for (const char* typed : {"0", "-5", "abc", "1.5", "1e3", "", "1000000", "5件"}) {
    prompts_.clear();
    EXPECT_FALSE(book.enter(StockBook::Kind::Receipt, row, typed)) << typed;
    EXPECT_EQ(prompts_.messages().size(), 1u) << typed;
  }
  EXPECT_EQ(book.list().cell(row, StockBook::kIn), "");

  prompts_.clear();
  prompts_.answer(FakePrompts::Button::Cancel);
  EXPECT_FALSE(book.enter(StockBook::Kind::Issue, row, "4"));
  EXPECT_NE(prompts_.last().text.find("超过了库存3"), std::string::npos);
  EXPECT_EQ(book.list().cell(row, StockBook::kOut), "");
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, row, "3"));
  EXPECT_EQ(book.stockLabel(row), "库存：0");

  // No row chosen: said, no row.
  book.list().setCurrent(-1, -1);
  prompts_.clear();
  EXPECT_EQ(book.rowForEntry(StockBook::Kind::Receipt), -1);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"请先在列表中选择要入库的产品"});
}

TEST_F(StockBookTest, TotalsThatAreNoNumberCountAsZeroAndAReloadKeepsUnsavedEntries) {
  const std::string empty = addProduct("乱码", "abc", "x");
  const std::string part = addProduct("零头", "12.5", "2");
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, empty), "8"));
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, rowOf(book, empty), "1"));
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, part), "1"));
  ASSERT_TRUE(book.load());
  EXPECT_EQ(book.list().cell(rowOf(book, empty), StockBook::kIn), "8");
  EXPECT_EQ(book.list().cell(rowOf(book, empty), StockBook::kOut), "1");
  book.save();
  EXPECT_EQ(totals(empty), (std::vector<std::string>{"8", "1"}));
  EXPECT_EQ(totals(part), (std::vector<std::string>{"13", "2"}));
}

// An entry typed against the wrong product is taken back before saving,
// after asking; nothing of it reaches the cloud.
TEST_F(StockBookTest, AnEntryNotSavedYetCanBeTakenBack) {
  const std::string id = addProduct("椰奶", "10", "0");
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  const int row = rowOf(book, id);
  EXPECT_FALSE(book.takeBack(row));
  EXPECT_EQ(prompts_.messages().back(), "椰奶没有未保存的入库或出库数量");
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, row, "30"));
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, row, "4"));

  prompts_.answer(FakePrompts::Button::No);
  EXPECT_FALSE(book.takeBack(row));
  EXPECT_EQ(prompts_.last().text, "撤销椰奶未保存的入库30、出库4吗？");
  EXPECT_EQ(book.list().cell(row, StockBook::kIn), "30");
  prompts_.answer(FakePrompts::Button::Yes);
  EXPECT_TRUE(book.takeBack(row));
  for (int c : {StockBook::kIn, StockBook::kOut, StockBook::kDate, StockBook::kBy})
    EXPECT_EQ(book.list().cell(row, c), "") << c;
  EXPECT_EQ(book.stockLabel(row), "库存：10");
  prompts_.clear();
  book.save();
  EXPECT_EQ(prompts_.messages().back(), "系统启动后添加0条信息");
  EXPECT_EQ(totals(id), (std::vector<std::string>{"10", "0"}));
}

// The list read again from the cloud shows another workstation's saves, so
// an issue is measured against the stock there really is; the printed list
// names entries not saved yet apart from the totals.
TEST_F(StockBookTest, RefreshingShowsOtherWorkstationsSavesAndTheReportHasTheTotals) {
  const std::string id = addProduct("豆奶", "10", "4");
  const std::string other = addProduct("米奶", "5", "0");
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());

  TempDir elsewhere;
  AppContext second(elsewhere.str(), cloudDeployment(), clock_, prompts_);
  signInLikeTheTest(second);
  loadCache(second);
  StockBook theirs(second);
  ASSERT_TRUE(theirs.load());
  ASSERT_TRUE(theirs.enter(StockBook::Kind::Receipt, rowOf(theirs, id), "50"));
  theirs.save();

  ASSERT_TRUE(book.refresh());
  const int row = rowOf(book, id);
  EXPECT_EQ(book.stockLabel(row), "库存：56");
  prompts_.clear();
  ASSERT_TRUE(book.enter(StockBook::Kind::Issue, row, "20"));  // beyond the 6 loaded before
  EXPECT_TRUE(prompts_.texts(FakePrompts::Kind::OkCancel).empty());
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, other), "3"));

  const Report r = book.report();
  EXPECT_EQ(r.title, "城南奶站库存表");
  EXPECT_EQ(r.dateLine, "2024年6月1日");
  ASSERT_EQ(r.sections.size(), 1u);
  EXPECT_EQ(r.sections[0].rows,
            (std::vector<std::vector<std::string>>{{id, "豆奶", "60", "4", "56"},
                                                   {other, "米奶", "5", "0", "5"}}));
  EXPECT_EQ(r.sections[0].totals, (std::vector<std::string>{"合计", "", "65", "4", "61"}));
  EXPECT_EQ(r.notes, std::vector<std::string>{"尚未保存、不在表中：豆奶出库20、米奶入库3"});

  // The cloud out of reach: said, and the list comes from what was loaded.
  Deployment dead = cloudDeployment();
  dead.relayBase = "http://127.0.0.1:1";
  AppContext offline(dir_.str(), dead, clock_, prompts_);
  signInLikeTheTest(offline);
  offline.productCache().replace(*app_->productCache().snapshot());
  StockBook cut(offline);
  prompts_.clear();
  EXPECT_TRUE(cut.refresh());
  EXPECT_EQ(prompts_.messages(),
            std::vector<std::string>{"读取云端库存失败，列出的是上次载入的数字"});
  EXPECT_EQ(cut.list().dataRowCount(), 2);
}

// The save shows its progress product by product; stopped, it ends after
// the product in hand, and the rest keep their entries for a later save.
TEST_F(StockBookTest, AStoppedSaveKeepsTheRestAsTyped) {
  const std::string ids[] = {addProduct("甲奶", "10", "0"), addProduct("乙奶", "10", "0"),
                             addProduct("丙奶", "10", "0")};
  loadCache(*app_);
  StockBook book(*app_);
  ASSERT_TRUE(book.load());
  for (const std::string& id : ids)
    ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, id), "5"));
  ProgressCounter& progress = app_->progress();
  std::vector<std::string> shown;
  progress.setWatcher([&](ProgressCounter::Event e) {
    if (e != ProgressCounter::Event::Advanced) return;
    shown.push_back(std::to_string(progress.done()) + "/" + std::to_string(progress.total()) + " " +
                    progress.what());
    EXPECT_TRUE(progress.stoppable());
    if (progress.done() == 1) progress.requestStop();  // "停止" while the second is saved
  });
  book.save();
  progress.setWatcher(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"0/3 正在保存库存：甲奶", "1/3 正在保存库存：乙奶"}));
  EXPECT_FALSE(progress.running());
  EXPECT_EQ(totals(ids[1]), (std::vector<std::string>{"15", "0"}));
  EXPECT_EQ(totals(ids[2]), (std::vector<std::string>{"10", "0"}));
  EXPECT_EQ(book.list().cell(rowOf(book, ids[2]), StockBook::kIn), "5");
  EXPECT_EQ(prompts_.messages().back(),
            "系统启动后添加2条信息\n已停止保存：其余1个产品没有保存，入库出库数量仍保留在列表中，"
            "请稍后再保存");
}

TEST_F(StockBookTest, AFailedSaveNamesTheProductsAndKeepsTheirEntries) {
  const std::string id = addProduct("巧克力奶", "10", "0");
  loadCache(*app_);
  Deployment dead = cloudDeployment();
  dead.relayBase = "http://127.0.0.1:1";
  AppContext offline(dir_.str(), dead, clock_, prompts_);
  signInLikeTheTest(offline);
  offline.productCache().replace(*app_->productCache().snapshot());
  StockBook book(offline);
  ASSERT_TRUE(book.load());
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, id), "6"));
  book.save();
  ASSERT_EQ(prompts_.messages().size(), 1u);
  EXPECT_EQ(prompts_.messages()[0].rfind("系统启动后添加0条信息", 0), 0u);
  EXPECT_NE(prompts_.messages()[0].find("巧克力奶"), std::string::npos);
  EXPECT_EQ(book.list().cell(rowOf(book, id), StockBook::kIn), "6");
  EXPECT_EQ(totals(id), (std::vector<std::string>{"10", "0"}));

  // A product that is no longer in the cloud is not counted as stored.
  StockBook stale(*app_);
  ASSERT_TRUE(stale.load());
  ASSERT_TRUE(stale.enter(StockBook::Kind::Receipt, rowOf(stale, id), "1"));
  ASSERT_TRUE(app_->relay().remove("hrdb", "product", "`id`=" + id));
  prompts_.clear();
  stale.save();
  EXPECT_NE(prompts_.messages()[0].find("系统启动后添加0条信息"), std::string::npos);
  EXPECT_EQ(stale.list().cell(rowOf(stale, id), StockBook::kIn), "1");
}

// A save whose reply never came is judged by the totals read again against
// those read right before the write: stored (counted, folded in), not stored
// (the entry kept for another save), or unknown (the entry taken out of the
// list and named, so that saving again cannot count it twice).
TEST_F(StockBookTest, ASaveWhoseReplyWasLostIsToldAsWhatReallyHappened) {
  RelayProxy proxy(cloudDeployment());
  TempDir folder;
  FakePrompts prompts;
  AppContext app(folder.str(), proxy.deployment(), clock_, prompts);
  signInLikeTheTest(app);
  using W = RelayProxy::Write;
  struct Case {
    const char* what;
    W how;
    bool otherSaves;      // another workstation receives 7 meanwhile
    bool cutOff;          // station-cloud is out of reach from then on
    const char* totalIn;  // in the cloud afterwards (10 before, 5 received)
    const char* left;     // the entry left in the list
    std::string said;
  } cases[] = {
      {"the reply is lost after the relay stored it", W::LoseReply, false, false, "15", "",
       "系统启动后添加1条信息"},
      {"the reply is lost and another workstation saved meanwhile", W::LoseReply, true, false, "22",
       "",
       "系统启动后添加1条信息\n以下产品的保存结果不明，可能已经保存；入库出库数量已从列表中移出，"
       "请重新加载库存核对后再决定是否重新录入：产品2（服务器没有回复，期间库存又被其他电脑改过；"
       "入库5）"},
      {"the reply is lost and station-cloud stops", W::LoseReply, false, true, "15", "",
       "系统启动后添加1条信息\n以下产品的保存结果不明，可能已经保存；入库出库数量已从列表中移出，"
       "请重新加载库存核对后再决定是否重新录入：产品3（服务器没有回复，也无法读回库存；入库5）"},
      // Last: its entry stays for the save below.
      {"the request is lost", W::LoseRequest, false, false, "10", "5",
       "系统启动后添加1条信息\n以下产品没有保存成功，入库出库数量仍保留在列表中，请稍后再保存："
       "产品4"},
  };
  std::vector<std::string> ids;
  for (int i = 1; i <= 4; ++i) ids.push_back(addProduct("产品" + std::to_string(i), "10", "0"));
  loadCache(app);
  StockBook book(app);
  ASSERT_TRUE(book.load());
  for (std::size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    proxy.cutOff(false);
    const std::string id = ids[i];
    ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, id), "5"));
    proxy.nextWrite(
        c.how,
        c.otherSaves ? std::function<void()>([&] {
          EXPECT_TRUE(app_->relay().update("hrdb", "product", "`tockr`=`tockr`+7", "`id`=" + id));
        })
                     : nullptr,
        c.cutOff);
    prompts.clear();
    book.save();
    EXPECT_EQ(totals(id)[0], c.totalIn);
    EXPECT_EQ(book.list().cell(rowOf(book, id), StockBook::kIn), c.left);
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.said});
  }
  proxy.cutOff(false);
  // Saving again stores the one kept, and nothing more for the others.
  prompts.clear();
  book.save();
  EXPECT_EQ(totals(ids[0])[0], "15");
  EXPECT_EQ(totals(ids[1])[0], "22");
  EXPECT_EQ(totals(ids[2])[0], "15");
  EXPECT_EQ(totals(ids[3])[0], "15");
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"系统启动后添加2条信息"});
}

// Totals beyond their bound are refused where they enter: a product whose
// cloud totals are beyond it is left out of the list and named, and a
// receipt that would carry a total past it is not saved.
TEST_F(StockBookTest, TotalsBeyondTheirBoundAreRefusedAndSaid) {
  const std::string huge = addProduct("巨量", "99999999999999999999", "0");
  const std::string full = addProduct("满仓", "999999999999", "0");
  loadCache(*app_);
  StockBook book(*app_);
  prompts_.clear();
  ASSERT_TRUE(book.load());
  EXPECT_EQ(rowOf(book, huge), -1);
  EXPECT_EQ(
      prompts_.messages(),
      std::vector<std::string>{"以下产品的入库或出库总数超出范围（最多999999999999），没有列出，"
                               "请在产品资料中改正：巨量"});
  EXPECT_EQ(book.stockLabel(rowOf(book, full)), "库存：999999999999");
  ASSERT_TRUE(book.enter(StockBook::Kind::Receipt, rowOf(book, full), "1"));
  prompts_.clear();
  book.save();
  EXPECT_EQ(totals(full)[0], "999999999999");
  EXPECT_EQ(book.list().cell(rowOf(book, full), StockBook::kIn), "1");
  EXPECT_EQ(prompts_.messages(),
            std::vector<std::string>{
                "系统启动后添加0条信息\n以下产品没有保存成功，入库出库数量仍保留在列表中，请稍后再"
                "保存：满仓（库存数字超出范围（最多999999999999））"});
}

}  // namespace
