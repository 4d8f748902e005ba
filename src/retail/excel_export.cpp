/*
 * Chooses where a spreadsheet export is written: a per-user folder under the system temporary
 * folder, accepted only as a real folder owned by this user with mode 0700, and inside it a file
 * named by the cleaned title and the time to the second. exportWorkbookPath relies on
 * privateExportFolder and is empty whenever that is, and exportFailedText turns such an empty path
 * into the no-folder message.
 */
#include "retail/excel_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/text.h"
#include "station/report.h"

namespace fs = std::filesystem;

std::string privateExportFolder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  // When the temporary folder cannot be found, "/tmp" is used instead.
  if (ec) folder = "/tmp";
  folder /= "milkstation-" + std::to_string(::getuid());
  // Created here, it is ours and private from the start; an existing one
  // must be a folder (not a link planted by someone else) that we own.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat rather than stat, so a symbolic link is seen as a link and refused rather than followed.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return {};
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return {};
  return folder.string();
}

std::string exportWorkbookPath(const std::string& title, const LocalDateTime& now) {
  std::error_code ec;
  const std::string privateFolder = privateExportFolder();
  if (privateFolder.empty()) return {};
  const fs::path folder = privateFolder;
  std::string name = report::fileSafeName(title);
  if (name.empty()) name = "export";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  fs::path path = folder / (name + "-" + stamp + ".xlsx");
  // If "name-stamp.xlsx" exists, "-2", "-3" and so on are tried; an error from exists counts as
  // absent and ends the loop.
  for (int n = 2; fs::exists(path, ec); ++n)
    path = folder / (name + "-" + stamp + "-" + std::to_string(n) + ".xlsx");
  return path.string();
}

std::string exportFailedText(const std::string& path) {
  return path.empty() ? std::string(kExportNoFolder) : "导出失败：无法写入文件 " + path;
}
