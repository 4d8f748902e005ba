/*
 * Implements whole-file reads and replace-by-rename writes with POSIX calls. readWhole reads in 64
 * KiB chunks until end of file, retrying reads interrupted by a signal. writeAtomically creates a
 * unique temporary beside the target, writes it fully through writeAll, sets its mode, flushes and
 * closes it, renames it over the target, then flushes the containing folder.
 */
#include "data/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace files {
namespace {

// Parent folder used for the folder fsync: "a.ini" gives ".", "/a.ini" gives "/", and "x/a.ini"
// gives "x".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// write may accept fewer bytes than asked, so the loop moves past what was written until nothing
// remains.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> readWhole(const std::string& path, bool* missing) {
  if (missing) *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

bool writeAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  const std::string folder = folderOf(path);
  std::string name = path + ".tmpXXXXXX";
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  // mkstemp creates the file 0600, so no other user can open it meanwhile.
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string tmp(templ.data());
  bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close runs even when an earlier step failed, so the descriptor is never leaked, and a failed
  // close also fails the write.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace files
