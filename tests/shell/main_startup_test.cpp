// The main window's start-up work: notice, caches, order time window,
// picture prefetch, public address.
#include "shell/main_startup.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "shell/account_client.h"
#include "shell/session.h"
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
  StaffRow s = staffRowFrom("7*&*张三*&*配送员*&*0*&*139*&*城东*&*3200*&*abc*&*demo*&*2*&*88",
                            &complete);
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
  } cases[] = {{"*", "*", ""}, {"*|A1001", "*", "A1001"}, {"123|B7", "123", "B7"},
               {"55", "55", ""}};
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
  StaffCache staff;
  staff.replace({rowWithId<StaffRow>("old")});
  // Reads that fail, each in its own way, are never "no rows" and never a
  // row: the cache stays as it was.
  RelayClient dead(http, "http://127.0.0.1:1", cloudDeployment().relayKey);
  RelayClient wrongKey(http, cloudDeployment().relayBase, "not-the-key");  // answers "错误：…"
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
        "hrdb", "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, "
                "`pass`, `milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, '甲', '配送员', '0', "
                "'139', '东', " + sqlQuote(cer) + ", 'p', " + sqlQuote(account) + ", '1', '9'); "));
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
  ASSERT_TRUE(relay.insert("hrdb", "product",
                           "`name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, "
                           "`rice2`, `rice3`, `rice4`, `rice5`, `pym`, `bz`, `milkname`",
                           "'酸奶','1','瓶','1','2','0','0','1','1','1','1','1','sn','*'," +
                               sqlQuote(account)));
  ASSERT_EQ(loadProductCache(relay, account, products), CacheLoad::Loaded);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products.snapshot()->front().mallGoodsId, "*");
}

void fill(Session& s, const std::string& workhours) {
  s.workhours = "\"" + workhours + "\"";
  s.splitWorkhours();
  s.orderEntryAllowed = true;
}



TEST(OrderTimeWindow, StatusTextAndTheStrictComparison) {
  Session s;
  fill(s, "|835|1630|公司|||||");
  EXPECT_EQ(OrderTimeWindow(s).statusText(), "允许修改订单时间段：8点35分 至 16点30分");

  Session s2;
  fill(s2, "|800|1700|||||||");
  OrderTimeWindow w(s2);
  struct Case {
    int h, m;
    bool open;
  } cases[] = {{7, 59, false}, {8, 0, false}, {8, 1, true}, {16, 59, true}, {17, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(w.isOpenAt({2024, 5, 1, c.h, c.m, 30}), c.open) << c.h << ":" << c.m;
  }
  Session none;
  fill(none, "|||||||");
  EXPECT_FALSE(OrderTimeWindow(none).configured());
}

TEST(OrderTimeWatcher, ClearsTheFlagWhenTheClockLeavesTheWindow) {
  // 07:59 with the window 800-1700: cleared at once, since 479 is not > 480.
  {
    Session s;
    fill(s, "|800|1700|||||||");
    FakeClock clock({2024, 5, 1, 7, 59, 0});
    OrderTimeWatcher watcher(s, clock, [] {});
    watcher.start();
    watcher.stop();
    EXPECT_FALSE(s.orderEntryAllowed);
  }
  // 08:01: kept until the clock reaches 17:00.
  {
    Session s;
    fill(s, "|800|1700|||||||");
    FakeClock clock({2024, 5, 1, 8, 1, 0});
    std::atomic<int> checks{0};
    std::atomic<bool> allowedAt1659{false};
    OrderTimeWatcher watcher(s, clock, [&] {
      ++checks;
      if (clock.now().hour == 16 && clock.now().minute == 59) allowedAt1659 = s.orderEntryAllowed.load();
      clock.advanceSeconds(60);
    });
    watcher.start();
    while (watcher.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(allowedAt1659);
    EXPECT_FALSE(s.orderEntryAllowed);
    EXPECT_EQ(checks.load(), 17 * 60 - (8 * 60 + 1));
  }
  // No times set: nothing is watched.
  Session s;
  fill(s, "||||||||");
  FakeClock clock({2024, 5, 1, 3, 0, 0});
  OrderTimeWatcher watcher(s, clock, [] {});
  watcher.start();
  EXPECT_FALSE(watcher.running());
  EXPECT_TRUE(s.orderEntryAllowed);
}

TEST(PicturePrefetch, FetchesOnlyMissingPicturesAndWritesOnlyPictures) {
  LocalHttpServer site;
  site.server().Get("/uploads/lxdz/1.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\xFF\xD8jpegbytes", "image/jpeg");
  });
  // An error page whose headers happen to hold " 200" (its length).
  site.server().Get("/uploads/lxdz/5.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content(std::string(200, 'x'), "text/html");
  });
  ASSERT_TRUE(site.start());
  TempDir dir;
  std::filesystem::create_directories(dir / "image");
  writeFileBytes(dir / "image" / "3-1.jpg", "mine");
  Deployment d;
  d.staffSiteBase = site.url();
  ProductCache products;
  products.replace({rowWithId<ProductRow>("1"), rowWithId<ProductRow>("2"),
                    rowWithId<ProductRow>("3"), rowWithId<ProductRow>("../4"),
                    rowWithId<ProductRow>("5")});
  HttpAccess http;
  EXPECT_EQ(prefetchPictures(http, d, dir.str(), products), 1);
  EXPECT_EQ(readFileBytes(dir / "image" / "1-1.jpg"), "\xFF\xD8jpegbytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "image" / "2-1.jpg"));  // 404: no file
  EXPECT_FALSE(std::filesystem::exists(dir / "image" / "5-1.jpg"));  // 404 of 200 bytes
  EXPECT_EQ(readFileBytes(dir / "image" / "3-1.jpg"), "mine");        // not fetched again
  for (const auto& r : site.requests()) EXPECT_NE(r.path, "/uploads/lxdz/3.jpg");
}

TEST(PublicAddress, FollowsTheIframeAndReadsAddressAndPlace) {
  LocalHttpServer site;
  site.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<html><body><iframe src=\"/ip/inner.html\" rel=\"nofollow\" width=\"100%\"></iframe>",
        "text/html; charset=utf-8");
  });
  site.server().Get("/ip/inner.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<title>您的IP地址是：[10.1.2.3]</title><p>来自：江苏省无锡市 电信\r\n</p>",
                    "text/html; charset=utf-8");
  });
  ASSERT_TRUE(site.start());
  Deployment d;
  d.ipLookupBase = site.url();
  HttpAccess http;
  PublicAddress a = publicAddress(http, d);
  EXPECT_EQ(a.ip, "[10.1.2.3]");
  EXPECT_EQ(a.place, "江苏省无锡市 电信");

  d.ipLookupBase = "http://127.0.0.1:1";
  a = publicAddress(http, d);
  EXPECT_TRUE(a.ip.empty());
  EXPECT_TRUE(a.place.empty());
}

TEST(Notice, GreetingAndTheNoticeContent) {
  REQUIRE_CLOUD();
  HttpAccess http;
  SystemClock clock;
  AccountClient account(http, cloudDeployment(), clock);
  EXPECT_EQ(noticeText(account), "欢迎使用澜汐禾岚！" + cloudConfig().notice);
  Deployment dead = cloudDeployment();
  dead.accountBase = "http://127.0.0.1:1";
  AccountClient none(http, dead, clock);
  EXPECT_EQ(noticeText(none), "欢迎使用澜汐禾岚！");
}

TEST(OperatingSystemName, NamesTheSystemAndItsWordSize) {
  const std::string name = operatingSystemName();
  EXPECT_GT(name.size(), 4u);
  EXPECT_TRUE(name.ends_with(" x64") || name.ends_with(" x86")) << name;
}

}  // namespace
