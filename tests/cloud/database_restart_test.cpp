// A restart of MariaDB under a running station-cloud costs no failed command,
// neither of the relay nor of the mall's stores (both use the one pool of
// connections). The test restarts a database server, so it brings its own: a private
// MariaDB (scripts/mariadb.sh, data in the test's folder) and a station-cloud
// process in front of it, on ports of their own, so tests running beside it
// keep theirs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

bool listening(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A MariaDB server and a station-cloud of the test's own, stopped again
// when it ends, also when the test fails half-way.
class OwnCloud {
 public:
  ~OwnCloud() {
    if (cloudPid_ > 0) {
      ::kill(cloudPid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && ::waitpid(cloudPid_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (::waitpid(cloudPid_, &status, WNOHANG) == 0) {
        ::kill(cloudPid_, SIGKILL);
        ::waitpid(cloudPid_, &status, 0);
      }
    }
    if (dbStarted_) database("stop");
  }

  bool start() {
    dbPort_ = unusedLocalPort();
    if (!database("start")) return false;
    dbStarted_ = true;
    cloudPort_ = unusedLocalPort();
    config_ = (dir_ / "deployment.ini").string();
    writeFileBytes(
        config_, "[deployment]\nrelay_base=" + url() + "\nrelay_key=" + relayKey() +
                     "\ndb_host=127.0.0.1\ndb_port=" + std::to_string(dbPort_) +
                     "\n[cloud]\nbind_address=127.0.0.1\nport=" + std::to_string(cloudPort_) +
                     "\ndb_host=127.0.0.1\ndb_port=" + std::to_string(dbPort_) +
                     "\ndb_admin_user=cloudadmin\ndb_admin_password_file=" +
                     (dir_ / "mariadb-restart" / "admin-password").string() +
                     "\nrelay_db_user=relay\nrelay_db_password=r3lay" + std::to_string(::getpid()) +
                     "\nadmin_token=" + adminToken() + "\npbkdf2_iterations=1000\n");
    ::chmod(config_.c_str(), 0600);
    const std::string passwordFile = (dir_ / "station-password").string();
    writeFileBytes(passwordFile, "pw\n");
    if (!cloud({"add-account", "--config", config_, "--user", "rst", "--password-file",
                passwordFile})) {
      return false;
    }
    return serve();
  }

  bool restartDatabase() { return database("stop") && database("start"); }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(cloudPort_); }
  static std::string relayKey() { return "#201909010835#"; }
  static std::string adminToken() { return "own-cloud-token"; }
  std::string log() const { return readFileBytes(dir_ / "cloud.log"); }

 private:
  // scripts/mariadb.sh with its data in the test's folder.
  bool database(const std::string& action) {
    std::string cmd = "VAR_DIR='" + dir_.str() + "' bash '" MS_SOURCE_DIR "/scripts/mariadb.sh' " +
                      action + " restart";
    if (action == "start") cmd += " " + std::to_string(dbPort_);
    cmd += " >>'" + (dir_ / "mariadb.log").string() + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  // Runs station-cloud with the arguments; with wait, until it ends.
  bool cloud(std::vector<std::string> args, bool wait = true) {
    args.insert(args.begin(), STATION_CLOUD_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string logPath = (dir_ / "cloud.log").string();
    posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    if (!wait) {
      cloudPid_ = pid;
      return true;
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  bool serve() {
    if (!cloud({"serve", "--config", config_}, false)) return false;
    for (int i = 0; i < 200; ++i) {
      if (listening(cloudPort_)) return true;
      int status = 0;
      if (::waitpid(cloudPid_, &status, WNOHANG) == cloudPid_) {
        cloudPid_ = 0;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TempDir dir_;
  std::string config_;
  int dbPort_ = 0;
  int cloudPort_ = 0;
  bool dbStarted_ = false;
  pid_t cloudPid_ = 0;
};

TEST(DatabaseRestart, FirstCommandsAfterwardsSucceed) {
  OwnCloud own;
  ASSERT_TRUE(own.start()) << own.log();
  HttpAccess http;
  RelayClient relay(http, own.url(), OwnCloud::relayKey());
  const std::string db = "lx_rst", table = "rst_milk";

  // Several commands at once leave several connections in the pool.
  auto burst = [&](int tag) {
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        HttpAccess threadHttp;
        RelayClient r(threadHttp, own.url(), OwnCloud::relayKey());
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
