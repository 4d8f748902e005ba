/*
 * Runs a writer in a forked child that reports its commit counts as raw ints over a pipe. The
 * parent reads the counts until enough are reported, waits a random delay, kills the child with
 * SIGKILL, drains what is left in the pipe and reaps the child.
 */
#include "support/kill_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Reads one whole number from the pipe; false at the end or on a failure.
bool readNumber(int fd, int& n) {
  // The int is filled piece by piece because a read may return fewer bytes than asked; end of file
  // or an error other than EINTR ends it.
  char* p = reinterpret_cast<char*>(&n);
  std::size_t got = 0;
  while (got < sizeof n) {
    const ssize_t r = ::read(fd, p + got, sizeof n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

KilledWriter killWhileWriting(const std::function<void(const ReportCommitted&)>& writer,
                              int atLeast, int maxDelayMs, std::mt19937& random) {
  KilledWriter result;
  int fds[2];
  if (::pipe(fds) != 0) {
    result.failure = "no pipe";
    return result;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    result.failure = "no fork";
    return result;
  }
  if (child == 0) {
    ::close(fds[0]);
    const int out = fds[1];
    writer([out](int n) {
      // A failed or short write ends the child with code 90, which the parent reports as a writer
      // that ended by itself.
      if (::write(out, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(90);
    });
    ::_exit(91);  // a writer never ends by itself
  }
  ::close(fds[1]);

  // The parent has closed its write end, so reads hit end of file once the child dies. Example:
  // atLeast 5 stops this loop after the report of 5; after the delay and the kill, draining may
  // raise committed to 8.
  int n = 0;
  while (result.committed < atLeast && readNumber(fds[0], n)) result.committed = n;
  const bool reachedStart = result.committed >= atLeast;
  if (reachedStart) {
    const int delay = std::uniform_int_distribution<int>(0, maxDelayMs)(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  ::kill(child, SIGKILL);
  // What the child reported before it died is in the pipe still.
  while (readNumber(fds[0], n)) result.committed = n;
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Any status other than death by SIGKILL is a failure, and so is a kill that came only after the
  // child had already stopped short of atLeast.
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    result.failure = "the writer ended by itself (exit code " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  } else if (!reachedStart) {
    result.failure = "the writer died before committing " + std::to_string(atLeast) + " records";
  }
  return result;
}
