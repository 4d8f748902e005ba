// The retail database on real SQLite files: its tables, the recovery of a
// damaged file from the backup copy, bound values and the date functions the
// statistics query with.
#include "data/retail_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "data/day_time.h"
#include "station/station_folder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads table names from sqlite_master in name order, so the list can be compared as a whole. It
// walks the set with moveFirst, eof and moveNext.
std::vector<std::string> tableNames(RetailDatabase& db) {
  std::vector<std::string> names;
  RecordSet rs = db.query("select name from sqlite_master where type='table' order by name");
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names.push_back(rs.text("name"));
  return names;
}

TEST(RetailDatabase, MissingFileIsCreatedWithItsTables) {
  TempDir dir;
  // pathIn puts the file at date/dat.mdb under the given folder. open creates a missing file
  // together with all its tables.
  RetailDatabase db(RetailDatabase::pathIn(dir.str()));
  ASSERT_TRUE(db.open()) << db.lastError();
  EXPECT_TRUE(fs::exists(dir / "date/dat.mdb"));
  // The four tables of the station and the summaries of the sales.
  EXPECT_EQ(tableNames(db),
            (std::vector<std::string>{"供货商", "单据年汇总", "单据表", "商品资料", "销售年汇总",
                                      "销售日商品汇总", "销售日汇总", "销售表"}));

  // A receipt written without YXX carries "Y"; numbers read as text.
  ASSERT_TRUE(db.execute(
      "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) values(?,?,?,?,?,?,?)",
      {"LX1709600887", 20.0, 7.5, 12.5, 0.0, "2024-3-5 9:8:7", ""}));
  RecordSet rs = db.query("select * from 单据表 where 单据编号=?", {"LX1709600887"});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("YXX"), "Y");
  // Numbers come back without trailing zeros: 7.5 reads as "7.5" and a stored 0.0 reads as "0".
  EXPECT_EQ(rs.text("找零"), "7.5");
  EXPECT_EQ(rs.text("优惠"), "0");
  EXPECT_EQ(rs.text("总金额"), "12.5");
  // An unknown column name gives empty text instead of failing.
  EXPECT_EQ(rs.text("no such column"), "");
  rs.moveNext();
  EXPECT_TRUE(rs.eof());
  // Once the set has moved past its last row, every field reads as empty text.
  EXPECT_EQ(rs.text("YXX"), "");
}

TEST(RetailDatabase, ValuesAreBoundNeverPasted) {
  TempDir dir;
  RetailDatabase db(RetailDatabase::pathIn(dir.str()));
  ASSERT_TRUE(db.open());
  // The quote and the statements in this text reach the database only as a bound value. The row
  // stores the text verbatim, and the table count still being 8 shows that no drop ran.
  const std::string hostile = "x'); drop table 供货商; --";
  ASSERT_TRUE(db.execute("insert into 供货商(供货商名称,电话) values (?,?)", {hostile, "特's"}));
  RecordSet rs = db.query("select * from 供货商 where 供货商名称=?", {hostile});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("电话"), "特's");
  EXPECT_EQ(tableNames(db).size(), 8u);

  // One statement per call, and the values must match the marks.
  EXPECT_FALSE(db.execute("delete from 商品资料; drop table 供货商"));
  // A "?" mark with no value to bind makes the call fail, so nothing is deleted.
  EXPECT_FALSE(db.execute("delete from 供货商 where 供货商名称=?"));
  EXPECT_EQ(tableNames(db).size(), 8u);
}

TEST(RetailDatabase, FailedQueriesReadAsNoRecord) {
  TempDir dir;
  RetailDatabase db(RetailDatabase::pathIn(dir.str()));
  // Not opened yet: the retail tab has not been opened.
  EXPECT_TRUE(db.query("select * from 商品资料").empty());
  // Writes also fail before open.
  EXPECT_FALSE(db.execute("insert into 供货商(供货商名称) values (?)", {"a"}));
  ASSERT_TRUE(db.open());
  // An unknown table gives an empty set that is already at eof, and the reason is kept in
  // lastError.
  RecordSet bad = db.query("select * from 没有的表");
  EXPECT_TRUE(bad.empty());
  EXPECT_TRUE(bad.eof());
  EXPECT_FALSE(db.lastError().empty());
}

TEST(RetailDatabase, LikeMatchesParts_WithoutRegardToCase) {
  TempDir dir;
  RetailDatabase db(RetailDatabase::pathIn(dir.str()));
  ASSERT_TRUE(db.open());
  for (const char* code : {"xnn250ml", "snn", "XNNP"})
    ASSERT_TRUE(db.execute("insert into 商品资料(名称,拼音码) values (?,?)", {code, code}));
  // With "%" on both sides the code may sit anywhere, and case is ignored. "xnn250ml" and "XNNP"
  // match, while "snn" does not.
  RecordSet rs = db.query("select * from 商品资料 where 拼音码 LIKE ?", {"%XNN%"});
  EXPECT_EQ(rs.recordCount(), 2);
  // Equality of texts ignores letter case too: one good, whatever the case.
  EXPECT_EQ(db.query("select * from 商品资料 where 名称=?", {"SNN"}).recordCount(), 1);
}

TEST(RetailDatabase, DatediffCountsDayAndMonthBoundaries) {
  TempDir dir;
  RetailDatabase db(RetailDatabase::pathIn(dir.str()));
  ASSERT_TRUE(db.open());
  struct Case {
    const char* unit;
    const char* a;
    const char* b;
    std::optional<long long> expected;
  };
  const Case cases[] = {
      {"d", "2024-3-5 9:8:7", "2024-3-5", 0},
      {"d", "2024-3-5 23:59:59", "2024-3-6 0:0:1", 1},
      {"d", "2024-3-6 0:0:1", "2024-3-5", -1},
      {"d", "2024-2-28 10:0:0", "2024-3-1", 2},  // leap year
      {"d", "2024-03-05 09:08:07", "2024-3-5", 0},
      {"m", "2024-3-31 23:0:0", "2024-3", 0},
      {"m", "2024-2-29 1:0:0", "2024-3", 1},
      {"m", "2023-12-1 0:0:0", "2024-1", 1},
      {"yyyy", "2023-12-31 23:59:59", "2024-1-1", 1},
      {"D", "2024-3-5 9:8:7", "2024-3-5", 0},
      {"d", "not a time", "2024-3-5", std::nullopt},
      {"m", "2024-13", "2024-3", std::nullopt},
  };
  for (const Case& c : cases) {
    // The unit and both times are bound values. datediff counts unit boundaries crossed from a to
    // b, ignoring time of day: two seconds that span midnight count as 1 day, the reverse order
    // gives -1, and an unparseable time gives NULL, which reads as empty text.
    RecordSet rs = db.query("select datediff(?,?,?) as n", {c.unit, c.a, c.b});
    ASSERT_EQ(rs.recordCount(), 1) << c.a;
    if (c.expected)
      EXPECT_EQ(rs.text("n"), std::to_string(*c.expected)) << c.unit << " " << c.a << " " << c.b;
    else
      EXPECT_EQ(rs.text("n"), "") << c.a;
  }
  // An unknown unit fails the whole query, giving an empty set rather than a row holding NULL.
  EXPECT_TRUE(db.query("select datediff('w','2024-3-5','2024-3-6') as n").empty());
}

TEST(RetailDatabase, StatisticsFormsFindTheSaleLinesOfADayAndAMonth) {
  TempDir dir;
  RetailDatabase db(RetailDatabase::pathIn(dir.str()));
  ASSERT_TRUE(db.open());
  for (const char* when : {"2024-3-1 8:0:0", "2024-3-5 23:59:59", "2024-3-15 9:0:0",
                           "2024-4-1 0:0:0", "2023-3-5 10:0:0"})
    ASSERT_TRUE(db.execute("insert into 销售表(商品名称,数量,单价,XSSJ,单据编号) values(?,?,?,?,?)",
                           {"鲜牛奶", 1, 2.5, when, "LX1"}));
  // Binds the product name first and the compared value second, matching the order of the marks.
  auto count = [&](const char* sql, const char* value) {
    return db.query(sql, {"鲜牛奶", value}).recordCount();
  };
  EXPECT_EQ(count("select * from 销售表 where 商品名称=? AND datediff('d',XSSJ,?)=0", "2024-3-5"),
            1);
  // Three lines fall in that month. The first instant of the next month and the same month a year
  // earlier stay out.
  EXPECT_EQ(count("select * from 销售表 where 商品名称=? AND datediff('m',XSSJ,?)=0", "2024-3"), 3);
  // LIKE on the stored text picks every line of that year, the four whose time starts with it.
  EXPECT_EQ(count("select * from 销售表 where 商品名称=? AND XSSJ LIKE ?", "2024%"), 4);
}

TEST(RetailDatabase, DamagedFileIsSetAsideAndReplacedByTheBackup) {
  TempDir dir;
  const std::string path = RetailDatabase::pathIn(dir.str());
  const fs::path backup = RetailDatabase::backupPathOf(path);
  EXPECT_EQ(backup, dir / "date/back/dat.mdb");
  {
    // Builds a complete database at the backup path. The scope closes it before recovery copies
    // the file.
    ASSERT_TRUE(RetailDatabase::createFile(backup.string()));
    RetailDatabase b(backup.string());
    ASSERT_TRUE(b.open());
    ASSERT_TRUE(b.execute("insert into 供货商(供货商名称) values (?)", {"备份里的供货商"}));
  }
  // 8192 identical bytes with no database header, so a plain open fails.
  const std::string garbage(8192, '\x5a');
  writeFileBytes(path, garbage);

  RetailDatabase db(path);
  EXPECT_FALSE(db.open());
  const LocalDateTime now{2024, 3, 5, 9, 8, 7, 0};
  // The damaged file is moved to the date folder under a name made from DateTimeText(now), and the
  // backup is copied into its place. The call reports Restored but leaves the database closed, so
  // the caller must open again.
  EXPECT_EQ(db.openWithRecovery(now), RetailDatabase::Opening::Restored);
  EXPECT_FALSE(db.isOpen());
  EXPECT_EQ(readFileBytes(dir / "date" / (DateTimeText(now) + ".mdb")), garbage);

  // The next start finds the restored copy.
  EXPECT_EQ(db.openWithRecovery(now), RetailDatabase::Opening::Opened);
  EXPECT_EQ(db.query("select * from 供货商").recordCount(), 1);
}

TEST(RetailDatabase, DamagedFileWithoutBackupFailsAndStaysInPlace) {
  TempDir dir;
  const std::string path = RetailDatabase::pathIn(dir.str());
  fs::create_directories(dir / "date");
  // These bytes begin like a SQLite header but hold no database. With no backup present, recovery
  // fails and the bytes stay as they were.
  const std::string bytes = "SQLite format 3 but not really a database, just bytes";
  writeFileBytes(path, bytes);
  RetailDatabase db(path);
  EXPECT_EQ(db.openWithRecovery(LocalDateTime{2024, 3, 5, 9, 8, 7, 0}),
            RetailDatabase::Opening::Failed);
  EXPECT_FALSE(db.isOpen());
  EXPECT_EQ(readFileBytes(path), bytes);
}

// Only damage sets the live file aside. A lock held by another program, a
// folder the program may not write, or a path that is no file: the file is
// left exactly as it was and the reason is kept.
TEST(RetailDatabase, FailuresThatAreNotDamageLeaveTheFileAlone) {
  struct Case {
    const char* name;
    // arrange sets up one kind of failure and returns the step that undoes it. said is a piece of
    // text expected in lastError.
    std::function<std::function<void()>(const std::string& path)> arrange;  // returns the undo
    const char* said = "";                                                  // in the reason given
  };
  std::vector<Case> cases = {
      {"locked by another connection",
       [](const std::string& path) -> std::function<void()> {
         // Kept on the heap so that its connection, and with it the lock, outlives the lambda
         // until undo deletes it.
         auto* holder = new RetailDatabase(path);
         EXPECT_TRUE(holder->open());
         // In rollback-journal mode, an open exclusive transaction keeps every other connection
         // out of the file.
         EXPECT_TRUE(holder->execute("PRAGMA journal_mode=DELETE"));
         EXPECT_TRUE(holder->execute("BEGIN EXCLUSIVE"));
         EXPECT_TRUE(holder->execute("insert into 供货商(供货商名称) values ('锁')"));
         return [holder] { delete holder; };
       },
       "数据库正被别的程序使用"},
      {"the path is a folder",
       [](const std::string& path) -> std::function<void()> {
         // A folder at the file's path cannot be opened as a database. TempDir removes it, so undo
         // does nothing.
         fs::remove(path);
         fs::create_directories(path);
         return [] {};
       },
       "打不开数据库文件"},
  };
  // The superuser ignores permission bits, so this case would not fail when run as root.
  if (::geteuid() != 0) {
    // The rights of a folder bind everybody but the superuser.
    cases.push_back({"a read-only folder",
                     [](const std::string& path) -> std::function<void()> {
                       const fs::path folder = fs::path(path).parent_path();
                       // The folder keeps read and search rights but loses write, and the file
                       // becomes read-only. undo gives the folder its rights back so the checks
                       // and cleanup can write there.
                       fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                       fs::permissions(path, fs::perms::owner_read);
                       return [folder] { fs::permissions(folder, fs::perms::owner_all); };
                     },
                     "数据库"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = RetailDatabase::pathIn(dir.str());
    // A backup exists, so recovery would have a file to copy in if it treated the failure as
    // damage.
    ASSERT_TRUE(RetailDatabase::createFile(RetailDatabase::backupPathOf(path)));
    {
      RetailDatabase live(path);
      ASSERT_TRUE(live.open());
      ASSERT_TRUE(live.execute("insert into 供货商(供货商名称) values (?)", {"真实数据"}));
    }
    auto undo = c.arrange(path);
    const bool isFile = fs::is_regular_file(path);
    // The bytes are taken after arranging, so any change the recovery attempt makes shows up in
    // the comparison below.
    const std::string arranged = isFile ? readFileBytes(path) : std::string();
    RetailDatabase db(path);
    // stderr is captured to check the log line that carries the "milkstation: " prefix.
    testing::internal::CaptureStderr();
    EXPECT_EQ(db.openWithRecovery(LocalDateTime{2024, 3, 5, 9, 8, 7, 0}),
              RetailDatabase::Opening::Failed);
    const std::string log = testing::internal::GetCapturedStderr();
    // Told in the cashier's words; SQLite's own text is in the log.
    EXPECT_NE(db.lastError().find(c.said), std::string::npos) << db.lastError();
    EXPECT_EQ(db.lastError().find("database"), std::string::npos) << db.lastError();
    EXPECT_NE(log.find("milkstation: "), std::string::npos);
    // Undone before the checks, so the lock is released and the folder is writable again.
    undo();
    // Nothing set aside, nothing copied over, nothing deleted.
    EXPECT_FALSE(fs::exists(dir / "date" / "2024年3月5日9时8分7秒.mdb"));
    // The folder case has no file to compare or reopen.
    if (isFile) {
      EXPECT_EQ(readFileBytes(path), arranged);
      RetailDatabase again(path);
      ASSERT_TRUE(again.open());
      EXPECT_EQ(again.query("select * from 供货商 where 供货商名称=?", {"真实数据"}).recordCount(),
                1);
    }
  }
}

TEST(RetailDatabase, FirstStartLaysDownTheDatabaseAndItsBackup) {
  TempDir dir;
  const std::string home = (dir / "station").string();
  // Laying down the station folder creates both the live database and its backup, each holding all
  // 8 tables.
  ASSERT_TRUE(station::layDownStationFolder(home));
  for (const char* file : {"date/dat.mdb", "date/back/dat.mdb"}) {
    RetailDatabase db(home + "/" + file);
    ASSERT_TRUE(db.open()) << file;
    EXPECT_EQ(tableNames(db).size(), 8u) << file;
  }
  // A second start leaves the station's goods alone.
  {
    RetailDatabase db(RetailDatabase::pathIn(home));
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.execute("insert into 商品资料(名称) values (?)", {"鲜牛奶"}));
  }
  // Running it again keeps the live file, so the good inserted above is still there.
  ASSERT_TRUE(station::layDownStationFolder(home));
  RetailDatabase db(RetailDatabase::pathIn(home));
  ASSERT_TRUE(db.open());
  EXPECT_EQ(db.query("select * from 商品资料").recordCount(), 1);
}

}  // namespace
