#include "updater.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "data/atomic_file.h"
#include "data/clock.h"
#include "data/deployment.h"
#include "data/http_access.h"
#include "data/release_signature.h"
#include "data/text.h"
#include "station/settings.h"

namespace {

constexpr const char* kUnchanged = "程序未更改。";

bool isHttps(const std::string& url) { return text::toLowerAscii(url.substr(0, 8)) == "https://"; }

// The "host:port" of an https:// address, in lower case; empty when the
// address names a user ("user@host"), which could hide the real host.
std::string hostOf(const std::string& url) {
  const std::string rest = url.substr(8);
  const std::string authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (authority.find('@') != std::string::npos) return {};
  return text::toLowerAscii(authority);
}

// One verified download: the body of a 200 answer, or nothing with *why set.
std::optional<std::string> download(HttpAccess& http, const std::string& url, std::string* why) {
  HttpRequest req;
  req.url = url;
  // A redirect could lead to a plain http:// address or another host; the
  // published address itself must serve the file.
  req.noRedirect = true;
  req.timeout = 30;                        // seconds without progress
  req.maxReplyBytes = 512u * 1024 * 1024;  // a whole program package
  HttpReply reply;
  http.fetchWithStatus(req, &reply);
  if (reply.statusCode != 200) {
    *why = reply.status.empty() ? "没有回答" : reply.status;
    return std::nullopt;
  }
  return reply.bytes;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The permission bits the new program gets: those of the old one, and
// always executable by its owner.
mode_t programMode(const std::string& program) {
  struct stat st {};
  mode_t mode = ::stat(program.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  return mode | S_IRUSR | S_IWUSR | S_IXUSR;
}

// Waits until the process has ended, at most `seconds`; true when it ended.
bool waitForEnd(long pid, int seconds) {
  if (pid <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!processEnded(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace

bool processEnded(long pid) {
  if (pid <= 0) return true;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // A process that has exited but was not reaped yet still answers kill();
  // its state in /proc is "Z".
  auto stat = files::readWhole("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::size_t close = stat->rfind(')');
  return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z';
}

bool startDetachedProgram(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list);
}

void appendUpdateLog(const std::string& home, const std::string& message) {
  const LocalDateTime t = SystemClock().now();
  const std::string line = std::to_string(t.year) + "-" + twoDigits(t.month) + "-" +
                           twoDigits(t.day) + " " + twoDigits(t.hour) + ":" + twoDigits(t.minute) +
                           ":" + twoDigits(t.second) + "  " + message + "\n";
  const int fd =
      ::open((home + "/update.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;  // the log is a courtesy; the message is also printed
  ::close(fd);
}

UpdateResult runUpdate(const UpdateOptions& options, HttpAccess& http) {
  UpdateResult result;
  const std::vector<std::string> homeArgs{"--home", options.home};

  // Every refusal: wait until the old program has closed, then bring it back
  // so the station is not left without its program.
  std::error_code ec;
  auto refuse = [&](const std::string& why) {
    result.message = why + kUnchanged;
    if (!options.program.empty() && waitForEnd(options.waitPid, options.waitSeconds) &&
        std::filesystem::exists(options.program, ec)) {
      result.started = startDetachedProgram(options.program, homeArgs);
    }
    return result;
  };

  if (options.program.empty()) {
    result.message = "没有给出要更新的程序。";
    return result;
  }
  Settings settings(options.home);
  const std::string version = text::trim(settings.readSetting("temp", "版本号"));
  const std::string address = text::trim(settings.readSetting("temp", "下载地址"));
  if (address.empty()) return refuse("没有下载地址，无法更新。");
  if (!isHttps(address)) return refuse("下载地址不是 HTTPS，无法校验，已拒绝更新。");

  Deployment deployment;
  deployment.load(options.home + "/deployment.ini");
  const std::string host = hostOf(address);
  if (host.empty() || host != text::toLowerAscii(text::trim(deployment.updateHost))) {
    return refuse("下载地址不是本站的更新服务器，已拒绝更新。");
  }
  if (text::trim(deployment.updatePublicKey).empty()) {
    return refuse("没有配置更新签名公钥，无法校验，已拒绝更新。");
  }
  if (!deployment.extraCaFile.empty()) http.setExtraCaFile(deployment.extraCaFile);

  std::string why;
  const auto package = download(http, address, &why);
  if (!package) return refuse("下载新版本失败（" + why + "），");
  const auto signature = download(http, address + ".sig", &why);
  if (!signature) return refuse("下载签名失败（" + why + "），已拒绝安装，");
  if (!release::signatureValid(text::trim(deployment.updatePublicKey), *package,
                               text::trim(*signature))) {
    return refuse("新版本签名校验失败，已拒绝安装，");
  }

  // The verified bytes go next to the old program first, so the final step
  // is a single rename on the same file system.
  const std::string fresh = options.program + ".new";
  if (!files::writeAtomically(fresh, *package, programMode(options.program))) {
    std::filesystem::remove(fresh, ec);
    return refuse("无法写入新程序，");
  }
  if (!waitForEnd(options.waitPid, options.waitSeconds)) {
    std::filesystem::remove(fresh, ec);
    result.message = std::string("旧程序仍在运行，更新已放弃，") + kUnchanged;
    return result;
  }
  if (::rename(fresh.c_str(), options.program.c_str()) != 0) {
    std::filesystem::remove(fresh, ec);
    return refuse("无法替换旧程序，");
  }
  result.updated = true;
  result.started = startDetachedProgram(options.program, homeArgs);
  result.message = "已更新到版本 " + (version.empty() ? std::string("（未知）") : version) + "。";
  if (!result.started) result.message += "新程序未能启动，请手动启动。";
  return result;
}
