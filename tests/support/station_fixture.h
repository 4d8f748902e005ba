// A station of its own on the test run's station-cloud for the staff and
// product tests: a fresh account, a context signed in as its holder, and
// direct reads of the cloud rows to check what was stored.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/relay_client.h"
#include "mall/mall_hooks.h"
#include "mall/mall_sign_in.h"
#include "mall/shop_application.h"
#include "station/app_context.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace stationtest {

// A mobile number no other test of this run uses.
inline std::string uniqueMobile() {
  static std::atomic<int> counter{0};
  const long n = (static_cast<long>(::getpid()) * 1000 + counter++) % 100000000;
  std::string digits = std::to_string(n);
  return "136" + std::string(8 - digits.size(), '0') + digits;
}

// The id of a station account (its row in "wz"."eruyi_user"), read by the
// cloud's administrator (a station's relay sees no other account's row);
// throws when there is none.
inline std::string accountUid(AppContext&, const std::string& user) {
  auto admin = cloudAdmin().adminConnection("wz");
  std::vector<MysqlConnection::Row> rows;
  if (!admin->run("SELECT `uid` FROM `eruyi_user` WHERE `username`=" + sqlQuote(user), &rows) ||
      rows.empty() || !rows[0][0]) {
    throw std::runtime_error("no account " + user);
  }
  return *rows[0][0];
}

// An admin action of station-cloud (the mall operator's work); HTTP status.
inline int adminPost(const std::string& path, const httplib::Params& params) {
  httplib::Client client(cloudDeployment().mallBase);
  auto res = client.Post(path, {{"X-Admin-Token", cloudConfig().adminToken}}, params);
  return res ? res->status : -1;
}

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    user_ = makeTestAccount(password_, "|800|1700|城南奶站|0510-1|a@b.c|城南|||");
    token_ = stationTokenFor(user_, password_);
    app_ = context("超级管理员");
    uid_ = accountUid(*app_, user_);
    app_->session().uid = uid_;
  }

  // A context of the station signed in with `role`, with the test run's
  // deployment and the scripted prompts unless given others.
  std::unique_ptr<AppContext> context(const std::string& role,
                                      const Deployment* deployment = nullptr,
                                      Prompts* prompts = nullptr) {
    auto app =
        std::make_unique<AppContext>(dir_.str(), deployment ? *deployment : cloudDeployment(),
                                     clock_, prompts ? *prompts : prompts_);
    Session& s = app->session();
    s.uid = uid_;
    s.user = user_;
    s.password = password_;
    s.token = token_;
    app->relay().setStationToken(token_);
    s.role = role;
    s.workhours = "\"|800|1700|城南奶站|0510-1|a@b.c|城南|||\"";
    s.splitWorkhours();
    return app;
  }

  // Another workstation's context (its own folder, prompts or deployment)
  // signed in as the test's station is.
  void signInLikeTheTest(AppContext& other) {
    other.session().assign(app_->session());
    other.relay().setStationToken(token_);
  }

  // The station's rows of a cloud table, with the given fields (none of them
  // may be empty in a row that is to be seen).
  std::vector<std::vector<std::string>> rows(const std::string& table, const std::string& fields,
                                             std::size_t count, const std::string& extra = "") {
    const std::string owner = table == "staff" ? "`milkuser`" : "`milkname`";
    return RelayClient::rows(
        app_->relay().query("hrdb", table, fields, owner + "=" + sqlQuote(user_) + extra).text,
        count);
  }

  // Opens the station's mall shop and signs the context in to the mall.
  void openShopAndSignIn() {
    MallHooks hooks;
    hooks.openSignInWindow = [] {};
    ShopApplication application(*app_, hooks);
    ShopApplicationForm form = application.initialForm();
    form.mobile = "13900000001";
    ASSERT_EQ(application.submit(form), ShopApplication::Outcome::Submitted);
    ASSERT_EQ(adminPost("/admin/shop/approve", {{"login", user_}}), 200);
    ASSERT_TRUE(MallSignIn(*app_).signIn(user_, password_));
    ASSERT_TRUE(app_->mall().shopIdValid());
    prompts_.clear();
  }

  TempDir dir_;
  FakeClock clock_{LocalDateTime{2024, 6, 1, 9, 30, 0, 0}};
  FakePrompts prompts_;
  std::string password_ = "People-pw7";
  std::string user_;
  std::string token_;  // the station token of a sign-in as user_
  std::string uid_;    // the account's id in "wz"."eruyi_user"
  std::unique_ptr<AppContext> app_;
};

}  // namespace stationtest
