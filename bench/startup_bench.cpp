// Time from process start to the main window shown, signed in to the demo
// station (seeded when missing), measured in fresh processes; prints each
// run and the median. The sign-in is made by the program's own SignIn with
// the demo account instead of typing it, and the mall sign-in window is kept
// from opening ("jmpz"/"ewm" ticked), so nothing waits for a person.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demo_seed.h"
#include "shell/sign_in.h"
#include "shell/ui/main_pages.h"
#include "shell/ui/main_window.h"
#include "shell/ui/main_window_startup.h"
#include "station/app_context.h"
#include "station/settings.h"
#include "station/station_folder.h"
#include "station/ui/qt_prompts.h"
#include "support/bench_support.h"

extern char** environ;

namespace {

// Milliseconds since this process started, from the kernel's start time.
double millisecondsSinceStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string f;
  unsigned long long start = 0;
  for (int i = 3; i <= 22 && fields >> f; ++i) {
    if (i == 22) start = std::stoull(f);
  }
  std::ifstream uptimeFile("/proc/uptime");
  double uptime = 0;
  uptimeFile >> uptime;
  return (uptime - static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

int child(int argc, char** argv, const std::string& home) {
  QApplication qtApp(argc, argv);
  std::string error;
  station::enterStationFolder(home, &error);
  SystemClock clock;
  QtPrompts prompts;
  AppContext app(home, clock, prompts);
  app.settings().writeSetting("jmpz", "ewm", "真");
  SignIn signIn(app);
  std::unique_ptr<MainWindow> window;
  signIn.onSignedIn = [&] {
    window = std::make_unique<MainWindow>(app, createDefaultPages(app));
    window->show();
    auto* startup = new MainWindowStartup(app, *window, MallHooks{{}, {}, {}});
    startup->run();
    QApplication::processEvents();
  };
  DemoAccount demo;
  if (!signIn.accountSignIn(demo.user, demo.password) || !window || !window->isVisible()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  std::printf("%.1f\n", millisecondsSinceStart());
  window->close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child") return child(argc, argv, argv[2]);

  DemoAccount demo;
  std::string error;
  if (!seedDemo(benchCloud(), demo, &error)) {
    std::fprintf(stderr, "cannot seed the demo station: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  // The services' deployment settings are the station's.
  std::filesystem::copy_file(std::getenv("MS_DEPLOYMENT"), home / "deployment.ini",
                             std::filesystem::copy_options::overwrite_existing);

  std::vector<double> runs;
  for (int i = 0; i < 7; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string homeText = home.string();
    char* args[] = {argv[0], const_cast<char*>("--child"), homeText.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, args, environ) != 0) return 1;
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (out.empty()) continue;
    runs.push_back(std::stod(out));
    std::printf("run %d: %.1f ms\n", i + 1, runs.back());
  }
  std::filesystem::remove_all(home);
  if (runs.empty()) return 1;
  std::sort(runs.begin(), runs.end());
  std::printf("process start to main window shown, median of %zu: %.1f ms\n", runs.size(),
              runs[runs.size() / 2]);
  return 0;
}
