/*
 * Turns receipt text into ESC/POS bytes and delivers them, either by writing a device file or by
 * piping them into the CUPS lp command. Both paths share writeAll, which writes without blocking
 * and polls, so a printer that stops taking bytes fails after kWaitMs instead of freezing the
 * till. Failures return false, with a cashier-readable message in *error; system errors are worded
 * by syserr::report.
 */
#include "retail/escpos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "data/system_error.h"
#include "data/text.h"
#include "retail/receipt.h"

extern char** environ;

namespace escpos {
namespace {

// writeAll's poll timeout; twice this value bounds the wait for lp to exit.
constexpr int kWaitMs = 5000;

// The failure just reported in errno, in the cashier's words (the system's
// own text goes to the log).
std::string errnoText(const std::string& what, syserr::Object object = syserr::Object::Device) {
  return syserr::report(what, errno, object);
}

// Writes everything to a descriptor opened non-blocking, waiting at most
// kWaitMs for the other side to take more.
bool writeAll(int fd, const std::string& bytes, std::string* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (error) *error = errnoText("写入打印机失败");
      return false;
    }
    // Reached on EAGAIN or on a zero-byte write: wait until the descriptor can take more, then try
    // again.
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, kWaitMs);
    if (ready == 0) {
      if (error) *error = "打印机没有响应（是否关机或缺纸？）";
      return false;
    }
    // An interrupted poll, or a ready descriptor, goes back round to write.
    if (ready < 0 && errno != EINTR) {
      if (error) *error = errnoText("等待打印机失败");
      return false;
    }
  }
  return true;
}

bool sendToDevice(const std::string& bytes, const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "没有设置小票机设备";
    return false;
  }
  // No O_CREAT: a printer that is not there is an error, not a new file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = errnoText("打不开小票机设备 " + path);
    return false;
  }
  const bool ok = writeAll(fd, bytes, error);
  // A close failure is reported only when the writes succeeded, so the first error is the one
  // kept.
  if (::close(fd) != 0 && ok) {
    if (error) *error = errnoText("写入打印机失败");
    return false;
  }
  return ok;
}

bool sendToCups(const std::string& bytes, const std::string& queue, const std::string& lp,
                std::string* error) {
  // Checked before anything is spawned, so a malformed name never reaches lp.
  if (!isQueueName(queue)) {
    if (error) *error = "打印队列名称不对：" + queue;
    return false;
  }
  int pipeFds[2];
  // Both ends are close-on-exec; the child keeps only the read end, which dup2 makes its standard
  // input.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (error) *error = errnoText("无法启动打印", syserr::Object::File);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The queue is one argument: no shell ever sees it.
  std::vector<std::string> args = {lp, "-d", queue, "-o", "raw"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, lp.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (rc != 0) {
    ::close(pipeFds[1]);
    if (error) *error = syserr::report("无法启动打印命令 " + lp, rc, syserr::Object::Program);
    return false;
  }
  // A reader that went away must not end the program.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const int flags = ::fcntl(pipeFds[1], F_GETFL);
  ::fcntl(pipeFds[1], F_SETFL, flags | O_NONBLOCK);
  std::string writeError;
  const bool written = writeAll(pipeFds[1], bytes, &writeError);
  ::close(pipeFds[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  // lp gets 10 seconds (kWaitMs * 2) to exit, checked every 10 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs * 2);
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
  }
  // An lp still running at the deadline is killed and then reaped, so it leaves no zombie.
  if (waited == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (error) *error = "打印命令没有结束：" + lp;
    return false;
  }
  // A write failure is reported ahead of lp's exit status.
  if (!written) {
    if (error) *error = writeError;
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error)
      *error = "打印队列 " + queue + " 没有接受小票（lp 返回 " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "）";
    return false;
  }
  return true;
}

std::string rightTrimmed(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

std::string encode(const std::string& receiptText, const Options& options) {
  std::string out = "\x1B\x40";
  if (options.openDrawer) out += std::string("\x1B\x70\x00\x19\xFA", 5);
  out += "\x1C\x26";
  // A column count of zero or less falls back to 32.
  const int columns = options.columns > 0 ? options.columns : 32;
  std::vector<std::string> lines = text::splitKeepEmpty(receiptText, "\n");
  // The text's last line end leaves one empty piece behind it.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& raw : lines) {
    // Each wrapped piece is trimmed again, since a break can leave blanks at the end of a piece.
    for (const std::string& part : receipt::wrap(rightTrimmed(raw), columns)) {
      out += text::toGbk(rightTrimmed(part));
      out += '\n';
    }
  }
  out += "\x1C\x2E";
  out += "\x1B\x64\x04";
  out += "\x1D\x56\x01";
  return out;
}

bool isQueueName(const std::string& name) {
  // Rejecting a leading "-" keeps the name from being read as an lp option.
  if (name.empty() || name.size() > 127) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return name.front() != '-';
}

bool send(const std::string& bytes, const Target& target, std::string* error,
          const std::string& lpProgram) {
  // Any port other than Cups is written to the device path.
  return target.port == Port::Cups ? sendToCups(bytes, target.queue, lpProgram, error)
                                   : sendToDevice(bytes, target.device, error);
}

}  // namespace escpos
