// The QR sign-in's long polls each hold a worker of the main listener while
// they wait. Anyone can open them, so they are bounded per address and in
// all: a flood of them is answered at once with 429 and the relay and the
// account service go on answering. The flood runs against a station-cloud of
// the test's own (on the shared database), so other tests' polls are not
// turned away meanwhile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "support/cloud_env.h"
#include "support/local_http_server.h"
#include "support/own_cloud.h"
#include "support/temp_dir.h"

namespace {

// A service of its own beside the shared one: only its main listener;
// polls wait up to a minute unless a scan ends them.
bool startOwn(OwnCloud& own) {
  return own.startBeside(cloudConfig().path, OwnCloud::mainListenerOnly(60));
}

// A GET from the loopback address 127.0.0.<host>; the reply's status code
// (0 when there is none).
int getFrom(int host, int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl((127u << 24) | static_cast<unsigned>(host));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  std::string reply;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string req =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[2048];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        reply.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(reply.substr(9, 3).c_str());
}

// Polls sent together from threads of their own, and what became of them.
class PollCrowd {
 public:
  ~PollCrowd() { join(); }

  void send(int host, int port, const std::string& target) {
    std::lock_guard lock(mutex_);
    ++sent_;
    threads_.emplace_back([=, this] {
      const int status = getFrom(host, port, target);
      std::lock_guard lock(mutex_);
      statuses_.push_back(status);
      changed_.notify_all();
    });
  }
  // Waits until `refused` polls were answered 429, or all have been
  // answered; the number answered 429.
  int waitForRefusals(int refused) {
    std::unique_lock lock(mutex_);
    changed_.wait(
        lock, [&] { return count(429) >= refused || static_cast<int>(statuses_.size()) == sent_; });
    return count(429);
  }
  void join() {
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  int answered(int status) {
    std::lock_guard lock(mutex_);
    return count(status);
  }

 private:
  int count(int status) const {
    return static_cast<int>(std::count(statuses_.begin(), statuses_.end(), status));
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
  std::vector<int> statuses_;
  int sent_ = 0;
};

TEST(WxPollBound, AFloodOfPollsIsTurnedAwayAndTheRelayGoesOnAnswering) {
  REQUIRE_CLOUD();
  OwnCloud own;
  ASSERT_TRUE(startOwn(own)) << own.log();
  const Deployment& d = cloudDeployment();
  httplib::Client client("127.0.0.1", own.port());
  auto page = client.Get("/connect/qrconnect?appid=" + d.wxAppId +
                         "&redirect_uri=x&response_type=code&scope=snsapi_login&state=77");
  ASSERT_TRUE(page);
  const std::string uuid =
      text::textBetween(page->body, "src=#引号/connect/qrcode/", "#引号 /></div>");
  ASSERT_FALSE(uuid.empty()) << page->body;
  const std::string pollTarget = "/connect/l/qrconnect?uuid=" + uuid;

  // One address: four polls wait, the other two are turned away at once.
  PollCrowd crowd;
  for (int i = 0; i < 6; ++i) crowd.send(2, own.port(), pollTarget);
  EXPECT_EQ(crowd.waitForRefusals(2), 2);
  // Many addresses, four each: sixteen wait in all.
  for (int host = 3; host < 23; ++host) {
    for (int i = 0; i < 4; ++i) crowd.send(host, own.port(), pollTarget);
  }
  EXPECT_EQ(crowd.waitForRefusals(2 + 80 - 12), 2 + 80 - 12);

  // Meanwhile the relay and the account service answer.
  HttpAccess http;
  RelayClient relay(http, own.url(), d.relayKey);
  signRelayIn(relay, makeTestAccount("pw1"), "pw1");
  EXPECT_TRUE(relay.query("hrdb", "staff", "`id`", "`id`=0"));
  auto ini = client.Post("/api.php?action=ini", "appid=0", "application/x-www-form-urlencoded");
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->status, 200);

  // A scan ends the waiting polls: each of them was waiting, none expired.
  httplib::Headers headers{{"X-Admin-Token", cloudConfig().adminToken}};
  auto confirmed = client.Post("/admin/wx/confirm", headers,
                               httplib::Params{{"openid", "o_bound"}, {"state", "77"}});
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->status, 200);
  crowd.join();
  EXPECT_EQ(crowd.answered(200), 16);
  EXPECT_EQ(crowd.answered(429), 2 + 80 - 12);
}

}  // namespace
