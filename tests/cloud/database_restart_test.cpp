// A restart of MariaDB under a running station-cloud costs no failed command,
// neither of the relay nor of the mall's stores (both use the one pool of
// connections). The test restarts a database server, so it brings its own: a private
// MariaDB (scripts/mariadb.sh, data in the test's folder) and a station-cloud
// process in front of it (support/own_cloud.h).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "support/cloud_env.h"
#include "support/own_cloud.h"

namespace {

TEST(DatabaseRestart, FirstCommandsAfterwardsSucceed) {
  OwnCloud own;
  ASSERT_TRUE(own.start()) << own.log();
  HttpAccess http;
  RelayClient relay(http, own.url(), OwnCloud::relayKey());
  const std::string token = stationTokenFor(own.deployment(), "rst", "pw");
  relay.setStationToken(token);
  const std::string db = "lx_rst", table = "rst_milk";

  // Several commands at once leave several connections in the pool.
  auto burst = [&](int tag) {
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        HttpAccess threadHttp;
        RelayClient r(threadHttp, own.url(), OwnCloud::relayKey());
        r.setStationToken(token);
        for (int i = 0; i < 3; ++i) {
          if (r.insert(db, table, "`staff`,`number`",
                       "'" + std::to_string(tag) + "','" + std::to_string(t) + "'")) {
            ++ok;
          }
        }
      });
    }
    for (auto& th : threads) th.join();
    return ok.load();
  };
  ASSERT_EQ(burst(1), 12);
  // The mall's stores borrow from the same pool (as the administrator).
  httplib::Client mall(own.url());
  const httplib::Headers admin = {{"X-Admin-Token", OwnCloud::adminToken()}};
  auto registerMember = [&](const std::string& mobile) {
    auto res = mall.Post("/admin/mall/member", admin,
                         httplib::Params{{"username", mobile}, {"nickname", "张三"}});
    return res ? res->status : -1;
  };
  ASSERT_EQ(registerMember("13900000001"), 200);

  ASSERT_TRUE(own.restartDatabase());
  EXPECT_EQ(registerMember("13900000002"), 200);
  // The very first command after the restart, then more at once (each may
  // take one of the pooled connections the restart cut).
  EXPECT_TRUE(relay.insert(db, table, "`staff`", "'2'"));
  EXPECT_EQ(relay.query(db, table, "`staff`", "`staff`='2'").text, "2");
  EXPECT_EQ(burst(3), 12);
  EXPECT_EQ(RelayClient::rows(relay.query(db, table, "`id`", "`staff`='3'").text, 1).size(), 12u);
}

}  // namespace
