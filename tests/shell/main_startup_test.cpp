// The main window's start-up work: notice, public address, system name.
#include "shell/main_startup.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/account_client.h"
#include "support/cloud_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

// The lookup page holds only an iframe. publicAddress is expected to follow its src on the same
// base and read the inner page. The address is the title text after "：", brackets kept. The place
// is the text after "来自：", with its trailing CRLF dropped.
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

  // An unreachable lookup base is no error. Both fields simply come back empty.
  d.ipLookupBase = "http://127.0.0.1:1";
  a = publicAddress(http, d);
  EXPECT_TRUE(a.ip.empty());
  EXPECT_TRUE(a.place.empty());
}

// noticeText puts a fixed greeting before the configured notice. When the account service cannot
// be reached, only the greeting is left.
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

// Only the shape is checked: a name longer than four bytes that ends in " x64" or " x86".
TEST(OperatingSystemName, NamesTheSystemAndItsWordSize) {
  const std::string name = operatingSystemName();
  EXPECT_GT(name.size(), 4u);
  EXPECT_TRUE(name.ends_with(" x64") || name.ends_with(" x86")) << name;
}

}  // namespace
