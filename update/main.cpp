// station-update: the updater the station program writes out as
// "update.exe" in the station folder and starts when the user accepts an
// update.
//
//   station-update --home DIR --program FILE [--wait-pid PID]
//                  [--wait-seconds N] [--quiet]
//
// What happened is printed, appended to DIR/update.log and, unless --quiet
// or without a display, shown in a small message box.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/http_access.h"
#include "updater.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: station-update --home DIR --program FILE [--wait-pid PID] "
               "[--wait-seconds N] [--quiet]\n");
  return 2;
}

bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  UpdateOptions options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--home") {
      options.home = value;
    } else if (arg == "--program") {
      options.program = value;
    } else if (arg == "--wait-pid" && allDigits(value)) {
      options.waitPid = std::stol(value);
    } else if (arg == "--wait-seconds" && allDigits(value)) {
      options.waitSeconds = std::stoi(value);
    } else {
      return usage();
    }
  }
  if (options.home.empty() || options.program.empty()) return usage();

  HttpAccess http;
  const UpdateResult result = runUpdate(options, http);
  appendUpdateLog(options.home, result.message);
  std::printf("%s\n", result.message.c_str());
  std::fflush(stdout);

  if (!quiet && hasDisplay()) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("软件更新"),
                             QString::fromStdString(result.message));
  }
  return result.updated ? 0 : 1;
}
