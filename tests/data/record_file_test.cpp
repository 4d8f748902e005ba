#include "data/record_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/text.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The 16 values the mall order copy writes for one detail line, distinct per
// record so that any mix-up between records shows.
std::vector<std::string> orderValues(int i) {
  // prefix + number, built by appending (no literal + string temporaries).
  auto tag = [](std::string prefix, int number) { return prefix.append(std::to_string(number)); };
  return {tag("ID", i),   tag("NO", i),      tag("G", i % 7), tag("鲜牛奶", i), std::to_string(i),
          "2.5",          "1567267200",      "1569772800",    tag("B", i),      "1",
          tag("张三", i), tag("1380000", i), "北京",          tag("朝阳路", i), tag("S", i % 3),
          "1.5"};
}

// Every field of the current record is what orderValues(i) wrote, and the
// stop dates field is empty.
void expectOrder(const RecordFile& rf, int i) {
  const std::vector<std::string> want = orderValues(i);
  for (int f = 1; f <= 16; ++f)
    ASSERT_EQ(rf.read(f), want[f - 1]) << "record " << i << " field " << f;
  ASSERT_EQ(rf.read(17), "") << "record " << i;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir.path() / "lxdz"); }

  fs::path lxdz(const std::string& file) const { return dir.path() / "lxdz" / file; }

  TempDir dir;
};

TEST_F(RecordFileTest, FirstStartCreatesEachTemplateEmptyUnderItsPinyinName) {
  struct Case {
    const char* table;
    const char* file;
    std::size_t fields;
  };
  const Case cases[] = {{"订单", "dingdan.key", 17},
                        {"停送", "tingsong.key", 2},
                        {"图片", "tupian.key", 3},
                        {"员工", "yuangong.key", 8},
                        {"品名", "pinming.key", 13}};
  auto rf = std::make_unique<RecordFile>(dir.path());
  for (const Case& c : cases) {
    EXPECT_EQ(rf->filePath(c.table), lxdz(c.file));
    ASSERT_TRUE(rf->openTable(c.table)) << c.table;
    EXPECT_TRUE(rf->isOpen(c.table));
    EXPECT_EQ(rf->currentTable(), c.table);
    EXPECT_TRUE(fs::exists(lxdz(c.file))) << c.file;
    EXPECT_EQ(rf->count(), 0);
    EXPECT_FALSE(rf->first());
    EXPECT_EQ(rf->fields().size(), c.fields) << c.table;
  }
  // A name without a template creates nothing.
  EXPECT_FALSE(rf->openTable("其他"));
  EXPECT_FALSE(rf->isOpen("其他"));
  EXPECT_FALSE(fs::exists(lxdz("qita.key")));
  // No half-made or temporary file is left beside them.
  for (const auto& e : fs::directory_iterator(dir.path() / "lxdz"))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();

  // An open file belongs to its object until that object is gone.
  RecordFile again(dir.path());
  EXPECT_FALSE(again.openTable("订单"));
  rf.reset();
  // Each file carries its own layout: a fresh object reads the same fields.
  ASSERT_TRUE(again.openTable("订单"));
  EXPECT_EQ(again.fields(), *RecordFile::templateOf("订单"));
  const RecordField& stop = again.fields()[16];
  EXPECT_EQ(stop.name, "停送日期");
  EXPECT_EQ(stop.type, RecordFieldType::Text);
  EXPECT_EQ(stop.width, 512);
  EXPECT_EQ(again.fields()[4].type, RecordFieldType::Integer);
  EXPECT_EQ(again.fields()[5].type, RecordFieldType::Single);
  ASSERT_TRUE(again.openTable("停送"));
  EXPECT_EQ(again.fields()[0].type, RecordFieldType::DateTime);
}

TEST_F(RecordFileTest, MissingFolderIsCreated) {
  fs::remove_all(dir.path() / "lxdz");
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("停送"));
  EXPECT_TRUE(fs::exists(lxdz("tingsong.key")));
}

TEST_F(RecordFileTest, TextIsCutToItsWidthInGbkBytesWithoutSplittingACharacter) {
  const std::string ten = repeat("一", 10);
  struct Case {
    const char* field;
    std::string value;
    std::string stored;
  };
  const Case cases[] = {
      {"订单ID", repeat("a", 25), repeat("a", 20)},
      {"订单ID", repeat("a", 20), repeat("a", 20)},
      {"订单ID", ten + "二", ten},  // 22 bytes: 10 characters fit
      {"订单ID", std::string("a").append(ten),
       std::string("a").append(repeat("一", 9))},  // 21 bytes: the 10th would be split
      {"订单ID", "", ""},
      {"状态", "13", "13"},
      {"状态", "中文", "中"},
      {"状态", "a中", "a"},
      {"停送日期", repeat("x", 600), repeat("x", 512)},
      {"停送日期", repeat("停", 300), repeat("停", 256)},
      {"停送日期", std::string("x").append(repeat("停", 300)),
       std::string("x").append(repeat("停", 255))},
  };
  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    for (const Case& c : cases) {
      ASSERT_TRUE(rf.append({}));
      ASSERT_TRUE(rf.write(c.field, "订单", c.value));
      EXPECT_EQ(rf.read(c.field), c.stored) << c.field << " " << c.value;
      EXPECT_LE(text::gbkLength(rf.read(c.field)), 512u);
    }
  }
  // And so it is on disk.
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  ASSERT_EQ(rf.count(), static_cast<long long>(std::size(cases)));
  rf.first();
  for (const Case& c : cases) {
    EXPECT_EQ(rf.read(c.field), c.stored) << c.field << " " << c.value;
    rf.next();
  }
  // Values given to append are cut the same way.
  ASSERT_TRUE(rf.append({repeat("b", 30), repeat("一", 11)}));
  EXPECT_EQ(rf.read(1), repeat("b", 20));
  EXPECT_EQ(rf.read(2), ten);
}

TEST_F(RecordFileTest, TypedFieldsReadBackInTheirTextForm) {
  struct Case {
    const char* table;
    const char* field;
    const char* written;
    const char* read;
  };
  const Case cases[] = {
      {"订单", "数量", "12", "12"},
      {"订单", "数量", "-5", "-5"},
      {"订单", "数量", " 12.7", "12"},
      {"订单", "数量", "abc", "0"},
      {"订单", "数量", "", "0"},
      {"订单", "数量", "99999999999", "2147483647"},
      {"订单", "数量", "-99999999999", "-2147483648"},
      {"订单", "订金", "2.5", "2.5"},
      {"订单", "订金", "0.1", "0.1"},
      {"订单", "订金", "3", "3"},
      {"订单", "订金", "1e3", "1000"},
      {"订单", "订金", "-0", "0"},
      {"订单", "订金", "1.23456789", "1.2345679"},  // single precision keeps 7-8 digits
      {"订单", "订金", "abc", "0"},
      {"订单", "订金", "1e300", "0"},
      {"订单", "单价", "16777217", "16777216"},
      {"停送", "日期", "2019-09-01", "2019年9月1日"},
      {"停送", "日期", "2019/9/1 0:0:0", "2019年9月1日"},
      {"停送", "日期", "2019年9月1日", "2019年9月1日"},
      {"停送", "日期", "2019-09-01 08:30:00", "2019年9月1日8时30分"},
      {"停送", "日期", "2019年9月1日8时0分7秒", "2019年9月1日8时0分7秒"},
      {"停送", "日期", "2019-02-29", ""},
      {"停送", "日期", "soon", ""},
  };
  {
    RecordFile rf(dir.path());
    for (const Case& c : cases) {
      ASSERT_TRUE(rf.openTable(c.table));
      ASSERT_TRUE(rf.append({}));
      ASSERT_TRUE(rf.write(c.field, c.table, c.written));
      EXPECT_EQ(rf.read(c.field), c.read) << c.field << " " << c.written;
    }
  }
  // Read back from the files by a new object, not from what was cached.
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  ASSERT_TRUE(rf.openTable("停送"));
  rf.selectTable("订单");
  rf.first();
  rf.selectTable("停送");
  rf.first();
  for (const Case& c : cases) {
    ASSERT_TRUE(rf.selectTable(c.table));
    EXPECT_EQ(rf.read(c.field), c.read) << c.field << " " << c.written;
    rf.next();
  }
  // A stop record: the stop-day check compares it with the day's text.
  ASSERT_TRUE(rf.append({"2019-09-03", "12"}));
  EXPECT_EQ(rf.read(1), "2019年9月3日");
  EXPECT_EQ(rf.read("送奶员编号"), "12");
}

TEST_F(RecordFileTest, AppendFillsFieldsInOrderAndLeavesTheRestEmpty) {
  auto rf = std::make_unique<RecordFile>(dir.path());
  ASSERT_TRUE(rf->openTable("订单"));
  ASSERT_TRUE(rf->append(orderValues(1)));
  EXPECT_EQ(rf->position(), 1);
  expectOrder(*rf, 1);
  EXPECT_EQ(rf->read("订单编号"), "NO1");
  EXPECT_EQ(rf->read("员工ID"), "S1");
  EXPECT_EQ(rf->read("停送日期"), "");
  // Out-of-range field numbers and unknown names read empty.
  EXPECT_EQ(rf->read(0), "");
  EXPECT_EQ(rf->read(18), "");
  EXPECT_EQ(rf->read("备注"), "");
  EXPECT_FALSE(rf->write("备注", "订单", "x"));

  // Fewer values: numbers left out are 0, texts empty.
  ASSERT_TRUE(rf->append({"ID2", "NO2"}));
  EXPECT_EQ(rf->position(), 2);
  EXPECT_EQ(rf->read(2), "NO2");
  EXPECT_EQ(rf->read(3), "");
  EXPECT_EQ(rf->read(5), "0");
  EXPECT_EQ(rf->read(6), "0");

  // More values than fields add nothing.
  std::vector<std::string> tooMany(18, "x");
  EXPECT_FALSE(rf->append(tooMany));
  EXPECT_EQ(rf->count(), 2);

  rf.reset();
  RecordFile again(dir.path());
  ASSERT_TRUE(again.openTable("订单"));
  ASSERT_TRUE(again.goTo(1));
  expectOrder(again, 1);
}

TEST_F(RecordFileTest, ReadingStartToEndVisitsEveryRecordOnce) {
  // Enough records that writes, jumps and another table's reads fall in the
  // middle of the walk.
  const int n = 300;
  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(rf.append(orderValues(i)));
  }
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  ASSERT_TRUE(rf.openTable("停送"));
  ASSERT_TRUE(rf.append({"2019-09-01", "7"}));

  ASSERT_TRUE(rf.selectTable("订单"));
  ASSERT_EQ(rf.count(), n);
  rf.first();
  for (int i = 1; i <= rf.count(); ++i) {
    ASSERT_EQ(rf.position(), i);
    expectOrder(rf, i);
    if (i == 129) {
      // A write in the middle of a scan is seen at once and in later reads.
      ASSERT_TRUE(rf.write("停送日期", "订单", "a*b|c"));
      EXPECT_EQ(rf.read(17), "a*b|c");
      ASSERT_TRUE(rf.write("停送日期", "订单", ""));
    }
    if (i == 150) {
      // Read again after the walk went on, and after a jump back and forth.
      EXPECT_EQ(rf.read(1), "ID150");
      ASSERT_TRUE(rf.goTo(3));
      EXPECT_EQ(rf.read(2), "NO3");
      ASSERT_TRUE(rf.goTo(150));
      expectOrder(rf, 150);
    }
    // Another table's position is its own.
    if (i == 200) {
      ASSERT_TRUE(rf.selectTable("停送"));
      EXPECT_EQ(rf.read(2), "7");
      ASSERT_TRUE(rf.selectTable("订单"));
      EXPECT_EQ(rf.position(), 200);
    }
    rf.next();
  }
  // Past the last record there is no current record.
  EXPECT_EQ(rf.position(), 0);
  EXPECT_EQ(rf.read(1), "");
  EXPECT_FALSE(rf.next());
  EXPECT_FALSE(rf.write("订单ID", "订单", "x"));

  // goTo in any order, and moving on from there.
  for (int i : {150, 1, 300, 129, 42}) {
    ASSERT_TRUE(rf.goTo(i));
    EXPECT_EQ(rf.read(1), "ID" + std::to_string(i));
  }
  ASSERT_TRUE(rf.goTo(299));
  ASSERT_TRUE(rf.next());
  EXPECT_EQ(rf.read(2), "NO300");
  EXPECT_FALSE(rf.next());
  for (long long outside : {0LL, -1LL, 301LL}) {
    EXPECT_FALSE(rf.goTo(outside));
    EXPECT_EQ(rf.read(1), "");
  }
}

TEST_F(RecordFileTest, ReadingWithConditionsHandsOverOnlyTheRecordsThatPass) {
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  // 订单ID, 状态, 员工ID, 结束日期 of each record; the rest as orderValues.
  const std::vector<std::vector<std::string>> rows = {
      {"a", "4", "10001", "1725465600"}, {"b", "13", "10001", "1725465600"},
      {"c", "", "10001", "1725465600"},  {"d", "4", "", "1725465599"},
      {"e", "4", "10002", "abc"},        {"f", "4", "10001", "9"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> v = orderValues(static_cast<int>(i));
    v[0] = rows[i][0];
    v[9] = rows[i][1];
    v[14] = rows[i][2];
    v[7] = rows[i][3];
    ASSERT_TRUE(rf.append(v));
  }
  using Op = RecordFile::Match::Op;
  struct Case {
    std::vector<RecordFile::Match> where;
    std::optional<RecordFile::AtLeast> byIndex;
    std::string passing;  // 订单IDs in file order
  } cases[] = {
      {{{"状态", Op::Differs, "13"}}, {}, "acdef"},
      {{{"状态", Op::Differs, ""}}, {}, "abdef"},
      {{{"员工ID", Op::Equals, "10001"}}, {}, "abcf"},
      {{{"员工ID", Op::Equals, ""}}, {}, "d"},
      {{{"员工ID", Op::Equals, "x' OR '1'='1"}}, {}, ""},
      // Byte for byte: "abc" and "9" are above any text starting with "1".
      {{{"结束日期", Op::AtLeast, "1725465600"}}, {}, "abcef"},
      {{{"结束日期", Op::AtLeast, ""}}, {}, "abcdef"},
      {{{"状态", Op::Differs, "13"},
        {"员工ID", Op::Equals, "10001"},
        {"结束日期", Op::AtLeast, "1725465600"}},
       {},
       "acf"},
      {{{"员工ID", Op::Equals, "10002"}}, RecordFile::AtLeast{"结束日期", "1725465600"}, "e"},
  };
  for (const Case& c : cases) {
    std::string passing;
    ASSERT_TRUE(rf.forEachRecord(
        {1, 10}, [&](const std::vector<std::string>& v) { passing += v[0]; }, c.byIndex, c.where));
    EXPECT_EQ(passing, c.passing) << c.where.front().fieldName << " " << c.where.front().value;
  }
  // Conditions only on text fields the table has.
  for (std::string_view field : {"数量", "没有"}) {
    EXPECT_FALSE(rf.forEachRecord({1}, [](const std::vector<std::string>&) {}, std::nullopt,
                                  {{field, Op::Equals, "1"}}));
  }
}

TEST_F(RecordFileTest, ValuesPresentAnswersEveryValueAcrossRunsOfTheQuery) {
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  // Order numbers N0, N3, N6, ... below 1200; N0 in two records.
  for (int i = 0; i < 1200; i += 3) {
    std::vector<std::string> v = orderValues(i);
    v[1] = "N" + std::to_string(i);
    ASSERT_TRUE(rf.append(v));
    if (i == 0) {
      ASSERT_TRUE(rf.append(v));
    }
  }
  // Over a thousand values (several runs of the query, the last one part
  // full), a value asked twice, and one longer than the field.
  std::vector<std::string> asked;
  for (int i = 0; i < 1300; ++i) asked.push_back("N" + std::to_string(i));
  asked.push_back("N3");
  asked.push_back("N3" + std::string(30, '0'));
  const auto present = rf.valuesPresent("订单编号", asked);
  ASSERT_TRUE(present);
  ASSERT_EQ(present->size(), asked.size());
  for (int i = 0; i < 1300; ++i) EXPECT_EQ((*present)[i], i < 1200 && i % 3 == 0) << asked[i];
  EXPECT_TRUE((*present)[1300]);
  EXPECT_FALSE((*present)[1301]);

  // Asked again with a few values: nothing of the earlier answer stays.
  EXPECT_EQ(rf.valuesPresent("订单编号", {"N4", "N6", "N1199"}),
            (std::vector<bool>{false, true, false}));
  EXPECT_EQ(rf.valuesPresent("订单编号", {}), std::vector<bool>{});
  EXPECT_FALSE(rf.valuesPresent("数量", {"1"}));
}

TEST_F(RecordFileTest, RemoveDeletesTheCurrentRecordAndTheNextTakesItsPlace) {
  // Enough records that the removed ones sit inside a walk and at its ends.
  const int n = 200;
  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    EXPECT_FALSE(rf.remove());  // no current record yet on an empty table
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(rf.append(orderValues(i)));
    rf.first();
    for (int i = 1; i < 130; ++i) {
      expectOrder(rf, i);  // the walk is on a record
      rf.next();
    }
    ASSERT_TRUE(rf.remove());  // record 130
    EXPECT_EQ(rf.position(), 130);
    expectOrder(rf, 131);
    ASSERT_TRUE(rf.goTo(1));
    ASSERT_TRUE(rf.remove());
    expectOrder(rf, 2);
    ASSERT_TRUE(rf.goTo(rf.count()));
    ASSERT_TRUE(rf.remove());  // the last one: no record after it
    EXPECT_EQ(rf.position(), 0);
    EXPECT_FALSE(rf.remove());
    EXPECT_EQ(rf.count(), n - 3);
  }
  // The deletes are in the file: a new object reads what is left, in order.
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  ASSERT_EQ(rf.count(), n - 3);
  rf.first();
  for (int i = 2; i < n; ++i) {
    if (i == 130) continue;
    expectOrder(rf, i);
    rf.next();
  }
  EXPECT_EQ(rf.position(), 0);
}

TEST_F(RecordFileTest, FindOnAnEmptyTableFailsAndTheWriteAfterItToo) {
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  rf.first();
  EXPECT_FALSE(rf.find("订单编号", "NO1"));
  EXPECT_EQ(rf.position(), 0);
  EXPECT_FALSE(rf.write("停送日期", "订单", "x*2019-09-03|2019-09-05"));
  EXPECT_FALSE(rf.find([](const RecordFile&) { return true; }));
}

TEST_F(RecordFileTest, FindMovesForwardToTheMatchAndTheWriteLandsThere) {
  const std::string stops = "申请*2019-09-03|2019-09-05";
  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(rf.append(orderValues(i)));
    ASSERT_TRUE(rf.append(orderValues(3)));  // a second record of order NO3

    rf.first();
    ASSERT_TRUE(rf.find("订单编号", "NO3"));
    EXPECT_EQ(rf.position(), 3);
    ASSERT_TRUE(rf.write("停送日期", "订单", stops));
    // The current record is tested first: the same search stays put.
    ASSERT_TRUE(rf.find("订单编号", "NO3"));
    EXPECT_EQ(rf.position(), 3);
    ASSERT_TRUE(rf.next());
    ASSERT_TRUE(rf.find("订单编号", "NO3"));
    EXPECT_EQ(rf.position(), 6);
    // Only forward: NO1 lies behind.
    EXPECT_FALSE(rf.find("订单编号", "NO1"));
    EXPECT_EQ(rf.position(), 0);
    EXPECT_FALSE(rf.write("停送日期", "订单", stops));
    // The stored, cut text is what is compared.
    rf.first();
    EXPECT_FALSE(rf.find("订单编号", "NO"));

    // Other field types and general conditions.
    rf.first();
    ASSERT_TRUE(rf.find("数量", "4"));
    EXPECT_EQ(rf.position(), 4);
    rf.first();
    ASSERT_TRUE(rf.find([](const RecordFile& r) { return r.read("员工ID") == "S2"; }));
    EXPECT_EQ(rf.position(), 2);
    rf.first();
    EXPECT_FALSE(rf.find("无此字段", "x"));
    EXPECT_EQ(rf.position(), 0);
  }
  RecordFile rf(dir.path());
  ASSERT_TRUE(rf.openTable("订单"));
  rf.first();
  for (int i = 1; i <= rf.count(); ++i, rf.next())
    EXPECT_EQ(rf.read("停送日期"), i == 3 ? stops : "") << i;
}

TEST_F(RecordFileTest, NoTableMeansEmptyReadsAndFailedWrites) {
  RecordFile rf(dir.path());
  EXPECT_EQ(rf.currentTable(), "");
  EXPECT_EQ(rf.count(), 0);
  EXPECT_FALSE(rf.first());
  EXPECT_FALSE(rf.append({"x"}));
  ASSERT_TRUE(rf.openTable("停送"));
  ASSERT_TRUE(rf.append({"2019-09-01", "7"}));
  // Selecting a table that is not open leaves none selected, never the
  // previous one.
  EXPECT_FALSE(rf.selectTable("订单"));
  EXPECT_EQ(rf.currentTable(), "");
  EXPECT_EQ(rf.read(2), "");
  EXPECT_FALSE(rf.write("停送日期", "订单", "x"));
  // Writes name their table, whichever is current.
  ASSERT_TRUE(rf.write("送奶员编号", "停送", "8"));
  ASSERT_TRUE(rf.selectTable("停送"));
  EXPECT_EQ(rf.read(2), "8");
}

TEST_F(RecordFileTest, FilesThatAreNotOursAreRefusedAndLeftAsTheyAre) {
  // A stop-day file of ours, to be offered under the orders' name.
  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("停送"));
    ASSERT_TRUE(rf.append({"2019-09-01", "7"}));
  }
  const std::string stopFile = readFileBytes(lxdz("tingsong.key"));

  // Another program's SQLite database.
  const fs::path foreignDb = dir.path() / "foreign.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreignDb.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;CREATE TABLE records(a);"
                           "INSERT INTO records VALUES(1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::string garbage(5000, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 31 + 7);

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"garbage", garbage},
      {"empty file", ""},
      {"short text", "订单"},
      {"foreign SQLite", readFileBytes(foreignDb)},
      {"another table's file", stopFile},
      {"SQLite header cut short", stopFile.substr(0, 4096)},
  };
  for (const Case& c : cases) {
    fs::remove(lxdz("dingdan.key"));
    writeFileBytes(lxdz("dingdan.key"), c.bytes);
    RecordFile rf(dir.path());
    EXPECT_FALSE(rf.openTable("订单")) << c.what;
    EXPECT_FALSE(rf.isOpen("订单")) << c.what;
    EXPECT_EQ(rf.count(), 0);
    EXPECT_EQ(readFileBytes(lxdz("dingdan.key")), c.bytes) << c.what;
  }

  // Under a name without a template, a file of ours opens with the fields
  // it carries.
  RecordFile rf(dir.path());
  writeFileBytes(rf.filePath("备份"), stopFile);
  ASSERT_TRUE(rf.openTable("备份"));
  EXPECT_EQ(rf.fields(), *RecordFile::templateOf("停送"));
  ASSERT_EQ(rf.count(), 1);
  EXPECT_EQ(rf.read(1), "2019年9月1日");
}

TEST_F(RecordFileTest, ReopeningNeverWritesTheTemplateOverRecords) {
  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(rf.append(orderValues(i)));
  }
  for (int round = 0; round < 2; ++round) {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    ASSERT_TRUE(rf.openTable("订单"));  // already open: the same table
    EXPECT_EQ(rf.count(), 3 + round);
    ASSERT_TRUE(rf.goTo(3));
    expectOrder(rf, 3);
    ASSERT_TRUE(rf.append(orderValues(4 + round)));
  }
}

// Killed at a random moment while it appends, again and again into the same
// file: the file opens each time with every record reported added, and every
// record in it whole.
TEST_F(RecordFileTest, AProcessKilledWhileAppendingLosesNoRecordItAdded) {
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("random seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    long long before = 0;
    {
      RecordFile rf(dir.path());
      ASSERT_TRUE(rf.openTable("订单"));
      before = rf.count();
    }
    const KilledWriter killed = killWhileWriting(
        [&](const ReportCommitted& report) {
          RecordFile rf(dir.path());
          if (!rf.openTable("订单")) ::_exit(2);
          for (int i = static_cast<int>(rf.count()) + 1;; ++i) {
            if (!rf.append(orderValues(i))) ::_exit(3);
            report(i);
          }
        },
        static_cast<int>(before) + 100, 20, random);
    ASSERT_EQ(killed.failure, "");

    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    // At most the one record the child added without living to report it.
    ASSERT_GE(rf.count(), killed.committed);
    ASSERT_LE(rf.count(), killed.committed + 1);
    rf.first();
    for (int i = 1; i <= rf.count(); ++i, rf.next()) ASSERT_NO_FATAL_FAILURE(expectOrder(rf, i));
    // The file goes on taking records after the crash.
    const int after = static_cast<int>(rf.count()) + 1;
    ASSERT_TRUE(rf.append(orderValues(after)));
    ASSERT_TRUE(rf.goTo(after));
    expectOrder(rf, after);
  }
}

TEST_F(RecordFileTest, ADeletedFileStartsAgainEmptyWhateverJournalItLeft) {
  // A crash leaves the journal of the orders file beside it, holding its
  // latest records ...
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordFile rf(dir.path());
    if (!rf.openTable("订单")) ::_exit(2);
    for (int i = 1; i <= 50; ++i)
      if (!rf.append(orderValues(i))) ::_exit(3);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_GT(fs::file_size(lxdz("dingdan.key-wal")), 0u);
  // ... and then the file itself is deleted to start the orders afresh.
  fs::remove(lxdz("dingdan.key"));

  {
    RecordFile rf(dir.path());
    ASSERT_TRUE(rf.openTable("订单"));
    EXPECT_EQ(rf.count(), 0);
    ASSERT_TRUE(rf.append(orderValues(7)));
  }
  RecordFile again(dir.path());
  ASSERT_TRUE(again.openTable("订单"));
  ASSERT_EQ(again.count(), 1);
  ASSERT_TRUE(again.goTo(1));
  expectOrder(again, 7);
}

}  // namespace
