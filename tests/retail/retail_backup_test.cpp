// Copies of the retail database: made while sales go on, one a day after
// the first posting and again at the end, kept 30 days, put back after a yes
// with the database as it was kept too.
#include "retail/retail_backup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "data/day_time.h"
#include "data/retail_database.h"
#include "retail/retail_opening.h"
#include "station/app_context.h"
#include "station/progress_counter.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

int countIn(const std::string& path, const std::string& table) {
  RetailDatabase db(path);
  if (!db.open()) return -1;
  RecordSet rs = db.query("select count(*) as n from " + table);
  return rs.eof() ? -1 : std::stoi(rs.text("n"));
}

bool insertSale(RetailDatabase& db, int i) {
  const std::string number = "LX" + std::to_string(1709600000 + i);
  bool ok = db.execute("BEGIN IMMEDIATE") &&
            db.execute(
                "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) "
                "values(?,?,?,?,?,?,?)",
                {number, 10.0, 0.0, 10.0, 0.0, "2024-3-5 9:8:7", ""});
  for (int line = 0; ok && line < 3; ++line)
    ok = db.execute(
        "insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
        "values(?,?,?,?,?,?,?,?)",
        {"鲜牛奶", "250ml", 1, 3.5, "2024-3-5 9:8:7", number, "瓶", "光明乳业"});
  if (ok) ok = db.execute("COMMIT");
  if (!ok) db.execute("ROLLBACK");
  return ok;
}

class RetailBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.execute("BEGIN"));
    // Enough rows that a copy takes a while.
    for (int i = 0; i < 20000; ++i)
      ASSERT_TRUE(db.execute(
          "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
          {"商品" + std::to_string(i), "250ml", "瓶", 2.5, "sp", std::to_string(690000 + i),
           "光明乳业"}));
    ASSERT_TRUE(db.execute("COMMIT"));
  }

  TempDir dir;
  std::string live = RetailDatabase::pathIn(dir.str());
  RetailDatabase db{live};
  FakePrompts prompts;
  RetailBackup backup{live};
  LocalDateTime today{2024, 3, 5, 9, 8, 7, 0};
};

// The copy is taken on a worker while the counter keeps posting: no posting
// waits for it or fails, and the copy is a sound database of one moment.
TEST_F(RetailBackupTest, SalesGoOnWhileACopyIsMade) {
  backup.afterPosting(today);
  int posted = 0;
  while (backup.running() && posted < 100000)
    ASSERT_TRUE(insertSale(db, ++posted)) << db.lastError();
  backup.wait();
  EXPECT_EQ(backup.takeFailure(), "");
  const std::string copy = backup.dailyPath(today);
  EXPECT_EQ(copy, (dir / "date" / "back" / "dat-2024-03-05.mdb").string());
  EXPECT_EQ(countIn(copy, "商品资料"), 20000);
  const int receipts = countIn(copy, "单据表");
  EXPECT_GE(receipts, 0);
  EXPECT_LE(receipts, posted);
  EXPECT_EQ(countIn(copy, "销售表"), receipts * 3);  // a moment, never half a sale
  EXPECT_FALSE(fs::exists(copy + ".part"));
  EXPECT_FALSE(fs::exists(copy + "-wal"));

  // Later postings of the day start no second copy; the end of the day makes
  // it again with everything.
  ASSERT_TRUE(insertSale(db, ++posted));
  backup.afterPosting(today);
  EXPECT_FALSE(backup.running());
  ASSERT_TRUE(backup.atExit(today));
  EXPECT_EQ(countIn(copy, "单据表"), posted);
}

TEST_F(RetailBackupTest, CopiesAreKeptThirtyDays) {
  // Eight days of copies in February, then March 5th: February 4th is 30
  // days back. The newest seven stay whatever their day.
  for (int d = 1; d <= 8; ++d) ASSERT_TRUE(backup.backupNow(LocalDateTime{2024, 2, d, 9, 0, 0, 0}));
  ASSERT_TRUE(RetailDatabase::createFile((dir / "date" / "back" / "dat.mdb").string()));
  writeFileBytes(dir / "date" / "back" / "notes.txt", "x");
  ASSERT_TRUE(backup.backupNow(today));
  std::vector<std::string> labels;
  for (const auto& c : backup.list()) labels.push_back(c.label);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"2024-03-05", "2024-02-08", "2024-02-07", "2024-02-06",
                                      "2024-02-05", "2024-02-04", "2024-02-03"}));
  // The installed copy and other files are never touched.
  EXPECT_TRUE(fs::exists(dir / "date" / "back" / "dat.mdb"));
  EXPECT_TRUE(fs::exists(dir / "date" / "back" / "notes.txt"));
}

TEST_F(RetailBackupTest, RestoreAsksKeepsTheCurrentDatabaseAndRefusesABadCopy) {
  ASSERT_TRUE(backup.backupNow(today));
  const RetailBackup::Copy copy = backup.list().at(0);
  ASSERT_TRUE(insertSale(db, 1));

  prompts.answer(FakePrompts::Button::No);
  EXPECT_FALSE(backup.restore(db, copy, prompts, today));
  EXPECT_EQ(db.query("select count(*) as n from 单据表").text("n"), "1");

  prompts.answer(FakePrompts::Button::Yes);
  const LocalDateTime later{2024, 3, 5, 17, 30, 15, 0};
  ASSERT_TRUE(backup.restore(db, copy, prompts, later));
  EXPECT_EQ(db.query("select count(*) as n from 单据表").text("n"), "0");
  EXPECT_EQ(db.query("select count(*) as n from 商品资料").text("n"), "20000");
  // The database as it was before is a copy of its own.
  const std::string kept = (dir / "date" / "back" / "dat-2024-03-05-173015.mdb").string();
  EXPECT_EQ(countIn(kept, "单据表"), 1);
  EXPECT_EQ(backup.list().at(0).label, "2024-03-05 17:30:15");
  // Other connections see the restored content, and the counter goes on.
  EXPECT_EQ(countIn(live, "单据表"), 0);
  ASSERT_TRUE(insertSale(db, 2));

  // A copy that is not a database changes nothing.
  writeFileBytes(dir / "date" / "back" / "dat-2024-03-04.mdb", std::string(8192, 'x'));
  const RetailBackup::Copy bad = backup.list().front();
  ASSERT_EQ(bad.label, "2024-03-04");
  prompts.clear();
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_FALSE(backup.restore(db, bad, prompts, later));
  EXPECT_EQ(prompts.last().text.rfind("恢复失败", 0), 0u);
  EXPECT_EQ(db.query("select count(*) as n from 单据表").text("n"), "1");
}

// A restore shows how far it is (the current database kept, then the copy
// checked and put back, a part at a time) and stops cleanly: stopped while
// the copy's pages go in, the database is as it was.
TEST_F(RetailBackupTest, ARestoreShowsItsProgressAndStopsCleanly) {
  ASSERT_TRUE(backup.backupNow(today));
  const RetailBackup::Copy copy = backup.list().at(0);
  ASSERT_TRUE(insertSale(db, 1));
  FakeClock clock(today);
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  ASSERT_TRUE(app.retail().open());
  ProgressCounter& progress = app.progress();
  std::vector<std::string> steps;
  long restoreParts = 0;
  progress.setWatcher([&](ProgressCounter::Event e) {
    if (e == ProgressCounter::Event::Started)
      steps.push_back(progress.what() + (progress.stoppable() ? "（可停止）" : ""));
    if (e != ProgressCounter::Event::Advanced || progress.what() != RetailDatabase::kRestoring)
      return;
    restoreParts = progress.total();
    // "停止" once the check is done and the first pages are in.
    if (progress.done() > 1) progress.requestStop();
  });
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_FALSE(backup.restore(app.retail(), copy, prompts, {2024, 3, 5, 17, 30, 15, 0}));
  EXPECT_EQ(steps,
            (std::vector<std::string>{std::string(RetailDatabase::kCopying) + "（可停止）",
                                      std::string(RetailDatabase::kRestoring) + "（可停止）"}));
  EXPECT_GT(restoreParts, 2);
  EXPECT_EQ(prompts.messages().back().rfind(RetailBackup::kStopped, 0), 0u);
  EXPECT_EQ(app.retail().query("select count(*) as n from 单据表").text("n"), "1");
  EXPECT_EQ(countIn(live, "单据表"), 1);
  EXPECT_EQ(app.retail().query("select count(*) as n from 商品资料").text("n"), "20000");

  // Not stopped, it goes through.
  progress.setWatcher(nullptr);
  prompts.answer(FakePrompts::Button::Yes);
  ASSERT_TRUE(backup.restore(app.retail(), copy, prompts, {2024, 3, 5, 17, 31, 0, 0}));
  EXPECT_EQ(countIn(live, "单据表"), 0);
}

// Pruning goes by count as well as by date: a clock set years ahead leaves
// the newest copies, and a clock set back does not let copies pile up.
TEST(RetailBackupPrune, TheNewestCopiesStayAndNoMoreThanTheMostAreKept) {
  TempDir dir;
  const std::string live = RetailDatabase::pathIn(dir.str());
  RetailBackup backup(live);
  fs::create_directories(backup.folder());
  const LocalDateTime first{2024, 1, 1, 9, 0, 0, 0};
  auto make = [&](int days) {
    for (int i = 0; i < days; ++i)
      writeFileBytes(backup.dailyPath(first.addDays(i)), "copy " + std::to_string(i));
  };
  struct Case {
    const char* what;
    int copies;
    LocalDateTime now;
    std::size_t left;
  } cases[] = {
      {"a clock years ahead", 10, LocalDateTime{2031, 6, 1, 9, 0, 0, 0},
       RetailBackup::kKeepAtLeast},
      {"a clock years back", RetailBackup::kKeepAtMost + 5, LocalDateTime{2019, 6, 1, 9, 0, 0, 0},
       RetailBackup::kKeepAtMost},
      {"the clock right", 40, first.addDays(39), 31},
  };
  for (const Case& c : cases) {
    fs::remove_all(backup.folder());
    fs::create_directories(backup.folder());
    make(c.copies);
    backup.prune(c.now);
    const auto kept = backup.list();
    EXPECT_EQ(kept.size(), c.left) << c.what;
    // The copies of the latest days are the ones kept.
    ASSERT_FALSE(kept.empty()) << c.what;
    EXPECT_EQ(kept.front().day.date(), first.addDays(c.copies - 1).date()) << c.what;
  }
}

// After a recovery the installed copy holds no sales: the day's copy made at
// the end of the day does not put the morning's copy out of reach, the
// newest daily copy is offered first, and the message says where the damaged
// file went, as an error with an information icon.
TEST(RetailRecovery, TheDaysCopySurvivesARecoveryAndIsOfferedFirst) {
  for (bool take : {false, true}) {
    SCOPED_TRACE(take ? "the newest copy taken" : "the installed copy kept");
    TempDir dir;
    const std::string live = RetailDatabase::pathIn(dir.str());
    ASSERT_TRUE(RetailDatabase::createFile(RetailDatabase::backupPathOf(live)));
    RetailBackup backup(live);
    const LocalDateTime morning{2024, 3, 5, 9, 0, 0, 0};
    {
      RetailDatabase db(live);
      ASSERT_TRUE(db.open());
      for (int i = 1; i <= 200; ++i) ASSERT_TRUE(insertSale(db, i));
      ASSERT_TRUE(backup.backupNow(morning));
    }
    writeFileBytes(live, std::string(8192, 'x'));  // damaged at noon

    FakePrompts prompts;
    prompts.answer(take ? FakePrompts::Button::Yes : FakePrompts::Button::No);
    RetailDatabase db(live);
    const LocalDateTime noon{2024, 3, 5, 12, 0, 0, 0};
    EXPECT_EQ(ensureRetailDatabase(db, prompts, noon), RetailOpening::EndProgram);
    const std::string setAside = (dir / "date" / (DateTimeText(noon) + ".mdb")).string();
    EXPECT_EQ(readFileBytes(setAside), std::string(8192, 'x'));
    const auto shown = prompts.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, FakePrompts::Kind::YesNo);
    EXPECT_EQ(shown[0].caption, "恢复最近的备份…");
    EXPECT_NE(shown[0].text.find("【2024-03-05】"), std::string::npos);
    EXPECT_NE(shown[0].text.find(setAside), std::string::npos);
    EXPECT_EQ(shown[1].kind, FakePrompts::Kind::Message);
    EXPECT_EQ(shown[1].caption, "错误");
    EXPECT_EQ(shown[1].icon, Prompts::Icon::Information);
    EXPECT_EQ(shown[1].text.rfind("连接数据库失败,系统将会关闭并尝试使用备份的数据库。\r\n"
                                  "单击确定，然后重新运行本系统。\r\n损坏的数据库文件已另存为：" +
                                      setAside,
                                  0),
              0u);

    // The next start, and the end of that day.
    ASSERT_EQ(ensureRetailDatabase(db, prompts, noon), RetailOpening::Open);
    EXPECT_EQ(db.query("select count(*) as n from 单据表").text("n"), take ? "200" : "0");
    db.close();
    ASSERT_TRUE(backup.atExit(LocalDateTime{2024, 3, 5, 18, 0, 0, 0}));
    EXPECT_EQ(countIn(backup.dailyPath(morning), "单据表"), take ? 200 : 0);
    int kept = 0;
    for (const RetailBackup::Copy& c : backup.list())
      if (countIn(c.path, "单据表") == 200) ++kept;
    EXPECT_EQ(kept, 1) << "the morning's sales are in exactly one copy";
  }
}

// A damaged file goes aside with whatever log it left: the installed copy
// that takes its place opens with its own content only.
TEST(RetailDatabaseLog, ARestoredCopyStartsWithoutTheDamagedFilesLog) {
  TempDir dir;
  const std::string path = RetailDatabase::pathIn(dir.str());
  {
    RetailDatabase installed(RetailDatabase::backupPathOf(path));
    ASSERT_TRUE(installed.open());
    ASSERT_TRUE(installed.execute("insert into 供货商(供货商名称) values ('本店')"));
  }
  writeFileBytes(path, std::string(8192, 'x'));
  writeFileBytes(path + "-wal", "old log");
  RetailDatabase db(path);
  ASSERT_EQ(db.openWithRecovery(LocalDateTime{2024, 3, 5, 9, 8, 7, 0}),
            RetailDatabase::Opening::Restored);
  EXPECT_FALSE(fs::exists(path + "-wal"));
  ASSERT_TRUE(db.open()) << db.lastError();
  EXPECT_EQ(db.query("select count(*) as n from 供货商").text("n"), "1");
}

}  // namespace
