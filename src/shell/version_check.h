// The version check the sign-in window runs when it is created: it asks the
// account service ("ini") for the current version and offers an update. It
// is also the network test of the start: without an answer the program ends.
//
// Accepting an update writes the instructions for the updater into
// config.ini (section "temp": "版本号" and "下载地址"), writes the updater the
// program carries to the station folder as "update.exe" and starts it
// without waiting; the program then ends. The versions are compared only as
// texts, so any difference (an older version too) counts as an update.
#pragma once

#include <functional>
#include <string>

class AccountClient;
class Prompts;
class Settings;

// Writing and starting the updater, apart so tests can watch them.
struct UpdaterLauncher {
  // Writes the updater to the path; true when the file was written.
  std::function<bool(const std::string& path)> write;
  // Starts the written updater without waiting; true when it started.
  std::function<bool(const std::string& path)> start;
};

struct VersionCheckResult {
  bool exitProgram = false;  // end the program (no answer, or the updater took over)
  std::string version;       // the service's current version ("2.1.1"); empty without answer
};

// The running version: the caption's text after "_" ("禾岚_2.1.1" gives
// "2.1.1"), i.e. piece 2 of the caption split at "_".
std::string runningVersion(const std::string& caption);

// Runs the check. `caption` is the sign-in window's caption; the updater goes
// to the settings' station folder + "/update.exe". When writing or starting
// the updater fails the sign-in goes on as if the update had been declined.
VersionCheckResult checkVersion(AccountClient& account, Settings& settings, Prompts& prompts,
                                const std::string& caption, const UpdaterLauncher& launcher);

// The launcher of the running program: writes `updaterBytes()` (mode 0700;
// no bytes counts as a failed write) and starts it detached with
// "--home <station folder> --program <program> --wait-pid <this process>".
UpdaterLauncher programUpdaterLauncher(std::function<std::string()> updaterBytes,
                                       std::string stationFolder, std::string program);

// The path of the running program's file (from /proc/self/exe).
std::string runningProgramPath();
