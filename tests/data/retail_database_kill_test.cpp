// A program killed while it writes the retail database leaves a database that
// opens, with every committed write in it and no half of a transaction.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/retail_database.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"

namespace {

std::string receiptOf(int i) { return "LX" + std::to_string(1709600000 + i); }

// One sale as the counter writes it: the receipt and its lines in one
// transaction; then one goods row on its own, as the goods window saves it.
bool writeSale(RetailDatabase& db, int i) {
  if (!db.execute("BEGIN")) return false;
  bool ok = db.execute(
      "insert into 单据表(单据编号,付款,找零,总金额,优惠,GZSJ,备注) values(?,?,?,?,?,?,?)",
      {receiptOf(i), 20.0, 2.5, 17.5, 0.0, "2024-3-5 9:8:7", ""});
  for (int line = 1; ok && line <= 3; ++line)
    ok = db.execute(
        "insert into 销售表(商品名称,规格,数量,单价,XSSJ,单据编号,单位,供货商) "
        "values(?,?,?,?,?,?,?,?)",
        {"鲜牛奶" + std::to_string(line), "250ml", line, 2.5, "2024-3-5 9:8:7", receiptOf(i), "袋",
         "供货商"});
  if (!ok || !db.execute("COMMIT")) return false;
  return db.execute(
      "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) "
      "values(?,?,?,?,?,?,?)",
      {"商品" + std::to_string(i), "瓶", "瓶", 3.0, "SP", "", "供货商"});
}

int count(RetailDatabase& db, const std::string& sql, const std::vector<SqlValue>& values = {}) {
  RecordSet rs = db.query(sql, values);
  return rs.eof() ? -1 : std::stoi(rs.text("n"));
}

TEST(RetailDatabaseKill, AWriterKilledMidWriteLeavesEveryCommittedSale) {
  TempDir dir;
  const std::string path = RetailDatabase::pathIn(dir.str());
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("random seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  std::vector<int> confirmed;  // sales reported committed, over all rounds
  int next = 1;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int first = next;
    const KilledWriter killed = killWhileWriting(
        [&](const ReportCommitted& report) {
          RetailDatabase db(path);
          if (!db.open()) ::_exit(2);
          for (int i = first;; ++i) {
            if (!writeSale(db, i)) ::_exit(3);
            report(i);
          }
        },
        first + 10, 40, random);
    ASSERT_EQ(killed.failure, "");
    for (int i = first; i <= killed.committed; ++i) confirmed.push_back(i);

    RetailDatabase db(path);
    ASSERT_TRUE(db.open()) << db.lastError();
    for (int i : confirmed) {
      ASSERT_EQ(count(db, "select count(*) as n from 单据表 where 单据编号=?", {receiptOf(i)}), 1)
          << "sale " << i;
      ASSERT_EQ(count(db, "select count(*) as n from 商品资料 where 名称=?",
                      {"商品" + std::to_string(i)}),
                1)
          << "sale " << i;
    }
    // Every receipt has all its lines: a transaction cut short left nothing.
    EXPECT_EQ(count(db,
                    "select count(*) as n from 单据表 r where (select count(*) from 销售表 s "
                    "where s.单据编号=r.单据编号)<>3"),
              0);
    // Besides the reported sales, at most the one of each round the child
    // finished without living to report it.
    const int receipts = count(db, "select count(*) as n from 单据表");
    EXPECT_GE(receipts, static_cast<int>(confirmed.size()));
    EXPECT_LE(receipts, static_cast<int>(confirmed.size()) + round + 1);
    // The database goes on taking sales after the crash.
    next = killed.committed + 2;
    ASSERT_TRUE(writeSale(db, next)) << db.lastError();
    confirmed.push_back(next);
    ++next;
  }
}

}  // namespace
