// A MariaDB server and a station-cloud of a test's own, for tests that
// restart the database or need a database of their own (a schema to
// migrate): the server from scripts/mariadb.sh with its data in the test's
// folder, station-cloud in front of it, on ports of their own, so tests
// running beside it keep theirs. Both are stopped when it ends, also when
// the test fails half-way. Only targets that define STATION_CLOUD_PROGRAM and
// MS_SOURCE_DIR include it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/deployment.h"
#include "data/mysql_connection.h"
#include "data/text.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

extern char** environ;

class OwnCloud {
 public:
  ~OwnCloud() {
    stopCloud();
    if (dbStarted_) database("stop");
  }

  // The database, the settings (with `extraCloudSettings` lines in
  // "[cloud]") and, unless told not to, one station account "rst" (password
  // "pw") and the service.
  bool start(bool withAccountAndService = true, const std::string& extraCloudSettings = {}) {
    dbPort_ = unusedLocalPort();
    if (!database("start")) return false;
    dbStarted_ = true;
    cloudPort_ = unusedLocalPort();
    config_ = (dir_ / "deployment.ini").string();
    writeFileBytes(
        config_, "[deployment]\nrelay_base=" + url() + "\naccount_base=" + url() + "\nrelay_key=" +
                     relayKey() + "\ndb_host=127.0.0.1\ndb_port=" + std::to_string(dbPort_) +
                     "\n[cloud]\nbind_address=127.0.0.1\nport=" + std::to_string(cloudPort_) +
                     "\ndb_host=127.0.0.1\ndb_port=" + std::to_string(dbPort_) +
                     "\ndb_admin_user=cloudadmin\ndb_admin_password_file=" + adminPasswordFile() +
                     "\nrelay_db_user=relay\nrelay_db_password=r3lay" + std::to_string(::getpid()) +
                     "\nadmin_token=" + adminToken() + "\npbkdf2_iterations=1000\n" +
                     extraCloudSettings);
    ::chmod(config_.c_str(), 0600);
    if (!withAccountAndService) return true;
    const std::string passwordFile = (dir_ / "station-password").string();
    writeFileBytes(passwordFile, "pw\n");
    return cloud({"add-account", "--config", config_, "--user", "rst", "--password-file",
                  passwordFile}) &&
           serve();
  }

  // Only a service of its own, in front of the test run's shared database:
  // the shared settings as `settings` rewrites them (line by line; the port
  // is the own one).
  bool startBeside(const std::string& sharedConfig,
                   const std::function<std::string(const std::string& line)>& settings) {
    cloudPort_ = unusedLocalPort();
    std::string text;
    for (const std::string& line : text::splitKeepEmpty(readFileBytes(sharedConfig), "\n")) {
      text += settings(line);
    }
    config_ = (dir_ / "deployment.ini").string();
    writeFileBytes(config_, text);
    ::chmod(config_.c_str(), 0600);
    return serve({"--port", std::to_string(cloudPort_)});
  }

  // For startBeside: the shared settings with only the main listener (no
  // HTTPS, QR-image or staff-site listener of its own) and WeChat QR polls
  // that wait up to `pollSeconds` unless a scan ends them.
  static std::function<std::string(const std::string&)> mainListenerOnly(int pollSeconds) {
    return [pollSeconds](const std::string& line) -> std::string {
      const std::string key = line.substr(0, line.find('='));
      if (key == "tls_port" || key == "qr_port" || key == "staff_site_port") return key + "=0\n";
      if (key == "wx_poll_seconds") return {};
      return line == "[cloud]" ? line + "\nwx_poll_seconds=" + std::to_string(pollSeconds) + "\n"
                               : line + "\n";
    };
  }

  bool restartDatabase() { return database("stop") && database("start"); }

  // Runs station-cloud with the arguments and waits until it ends; true when
  // it ended well. The settings file is the own one: pass config().
  bool cloud(std::vector<std::string> args) { return spawn(std::move(args), true); }
  // Starts "station-cloud serve" and waits until it listens.
  bool serve(const std::vector<std::string>& extraArgs = {}) {
    std::vector<std::string> args = {"serve", "--config", config_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!spawn(std::move(args), false)) return false;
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

  // A connection of the database's administrator (no default database).
  bool connectAdmin(MysqlConnection& conn) const {
    MysqlParams p;
    p.port = dbPort_;
    p.user = "cloudadmin";
    p.password = text::trim(readFileBytes(adminPasswordFile()));
    return conn.connect(p);
  }

  const std::string& config() const { return config_; }
  Deployment deployment() const {
    Deployment d;
    d.load(config_);
    return d;
  }
  int port() const { return cloudPort_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(cloudPort_); }
  static std::string relayKey() { return "#201909010835#"; }
  static std::string adminToken() { return "own-cloud-token"; }
  std::string log() const { return readFileBytes(dir_ / "cloud.log"); }

 private:
  static bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  std::string adminPasswordFile() const {
    return (dir_ / "mariadb-own" / "admin-password").string();
  }

  // scripts/mariadb.sh with its data in the test's folder.
  bool database(const std::string& action) {
    std::string cmd = "VAR_DIR='" + dir_.str() + "' bash '" MS_SOURCE_DIR "/scripts/mariadb.sh' " +
                      action + " own";
    if (action == "start") cmd += " " + std::to_string(dbPort_);
    cmd += " >>'" + (dir_ / "mariadb.log").string() + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  bool spawn(std::vector<std::string> args, bool wait) {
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

  void stopCloud() {
    if (cloudPid_ <= 0) return;
    ::kill(cloudPid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(cloudPid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (::waitpid(cloudPid_, &status, WNOHANG) == 0) {
      ::kill(cloudPid_, SIGKILL);
      ::waitpid(cloudPid_, &status, 0);
    }
    cloudPid_ = 0;
  }

  TempDir dir_;
  std::string config_;
  int dbPort_ = 0;
  int cloudPort_ = 0;
  bool dbStarted_ = false;
  pid_t cloudPid_ = 0;
};
