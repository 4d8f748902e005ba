// Loading the staff and product caches through the relay: the rows, their
// fields and what a failed or empty read leaves.
#include "station/cache_loaders.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/session.h"
#include "support/cloud_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

template <typename Row>
Row rowWithId(const std::string& id) {
  Row r;
  r.id = id;
  return r;
}

TEST(CacheRows, FieldCountsAndTheBzPieces) {
  bool complete = false;
  StaffRow s =
      staffRowFrom("7*&*张三*&*配送员*&*0*&*139*&*城东*&*3200*&*abc*&*demo*&*2*&*88", &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(s.id, "7");
  EXPECT_EQ(s.pass, "abc");
  EXPECT_EQ(s.vip, "2");  // the owning account (field 9) is skipped
  EXPECT_EQ(s.shop_staff_id, "88");
  // An empty column stays an empty text (no identity number, no mall id).
  s = staffRowFrom("7*&*张三*&*配送员*&*0*&*139*&*城东*&**&*abc*&*demo*&*2*&*", &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(s.id, "7");
  EXPECT_EQ(s.cer, "");
  EXPECT_EQ(s.shop_staff_id, "");
  // A row that doesn't have the eleven fields is an empty entry.
  s = staffRowFrom("7*&*张三*&*配送员", &complete);
  EXPECT_FALSE(complete);
  EXPECT_TRUE(s.id.empty());

  struct Case {
    const char* bz;
    const char* mallId;
    const char* code;
  } cases[] = {
      {"*", "*", ""}, {"*|A1001", "*", "A1001"}, {"123|B7", "123", "B7"}, {"55", "55", ""}};
  for (const Case& c : cases) {
    ProductRow p = productRowFrom(
        std::string("1*&*鲜牛奶*&*250ml*&*袋*&*1.2*&*2*&*0*&*0*&*1.9*&*1.8*&*1.7*&*1.6*&*1.5*&*") +
            c.bz,
        &complete);
    EXPECT_TRUE(complete) << c.bz;
    EXPECT_EQ(p.mallGoodsId, c.mallId) << c.bz;
    EXPECT_EQ(p.manufacturerCode, c.code) << c.bz;
    EXPECT_EQ(p.rice5, "1.5");
  }
}

TEST(CacheLoad, OneEntryPerRowAFailedReadChangesNothing) {
  REQUIRE_CLOUD();
  const std::string account = makeTestAccount();
  HttpAccess http;
  RelayClient relay(http, cloudDeployment().relayBase, cloudDeployment().relayKey);
  signRelayIn(relay, account, "secret1");
  StaffCache staff;
  staff.replace({rowWithId<StaffRow>("old")});
  // Reads that fail, each in its own way, are never "no rows" and never a
  // row: the cache stays as it was.
  RelayClient dead(http, "http://127.0.0.1:1", cloudDeployment().relayKey);
  RelayClient wrongKey(http, cloudDeployment().relayBase, "not-the-key");  // answers "错误：…"
  wrongKey.setStationToken(relay.stationToken());
  RelayClient notFound(http, cloudDeployment().relayBase + "/nowhere", cloudDeployment().relayKey);
  for (RelayClient* failing : {&dead, &wrongKey, &notFound}) {
    EXPECT_EQ(loadStaffCache(*failing, account, staff), CacheLoad::Failed);
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff.snapshot()->front().id, "old");
  }
  // The station really has no staff yet: the cache says so.
  EXPECT_EQ(loadStaffCache(relay, account, staff), CacheLoad::Empty);
  EXPECT_EQ(staff.size(), 0u);

  for (const char* cer : {"3201", "", "3203"}) {
    ASSERT_TRUE(relay.execute(
        "hrdb",
        "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, "
        "`pass`, `milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, '甲', '配送员', '0', "
        "'139', '东', " +
            sqlQuote(cer) + ", 'p', " + sqlQuote(account) + ", '1', '9'); "));
  }
  std::vector<long> seen;
  ASSERT_EQ(loadStaffCache(relay, account, staff,
                           [&](long done, long total, const std::string& caption) {
                             EXPECT_EQ(total, 3);
                             EXPECT_EQ(caption, "正在加载员工信息");
                             seen.push_back(done);
                           }),
            CacheLoad::Loaded);
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
  auto list = staff.snapshot();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].cer, "3201");
  EXPECT_FALSE((*list)[1].id.empty());  // a row with an empty column is kept whole
  EXPECT_EQ((*list)[1].cer, "");
  EXPECT_EQ((*list)[2].cer, "3203");

  // A relay that can't be reached leaves the loaded cache alone.
  EXPECT_EQ(loadStaffCache(dead, account, staff), CacheLoad::Failed);
  EXPECT_EQ(staff.size(), 3u);

  ProductCache products;
  ASSERT_TRUE(relay.insert(
      "hrdb", "product",
      "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, "
      "`rice2`, `rice3`, `rice4`, `rice5`, `pym`, `bz`, `milkname`",
      "'酸奶','1','瓶','1','2','0','0','1','1','1','1','1','sn','*'," + sqlQuote(account)));
  ASSERT_EQ(loadProductCache(relay, account, products), CacheLoad::Loaded);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products.snapshot()->front().mallGoodsId, "*");
}

}  // namespace
