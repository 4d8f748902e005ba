// What the main window does when it opens, in the order the station expects:
// notice, mall session, record files, the order time-window watcher, the
// mascot, the staff and product caches (each loaded on its own thread with
// its progress bar), the staff site's QR code, the home page's animation,
// address, system and version. Also connects the tools page's menu items to
// their features. Owns the worker threads and stops them when the program
// ends.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

#include "mall/mall_hooks.h"

class AppContext;
class MainWindow;
class MallActions;
class MallStartup;
class OrderTimeWatcher;
class ProgressCanvas;

class MainWindowStartup : public QObject {
  Q_OBJECT

 public:
  MainWindowStartup(AppContext& app, MainWindow& window, MallHooks hooks);
  // The staff bar's text when the station has no staff yet.
  static constexpr const char* kNoStaffText = "还没有员工，请在 员工录入 中添加";
  ~MainWindowStartup() override;

  // Runs the creation steps; the window is shown by the caller.
  void run();
  // Stops the workers (joins them); safe to call twice.
  void stop();

  MallActions& mallActions() { return *actions_; }

 private:
  void connectMenus();
  // Opens the retail database the first time it is needed; a damaged one is
  // replaced by the installed copy and the program ends.
  bool ensureRetailDatabase();
  void startCacheLoaders();
  // The order time window of the session's workhours: the status line's text
  // and a watcher of its own. Run at start and again whenever the company
  // settings were saved.
  void watchOrderWindow();
  // The new-order watch, "开通商城" and the menu items that need a shop, as
  // the mall session stands now.
  void applyMallMenus();
  // Redraws a bar from a worker thread: queued to the window thread, and
  // only when the percentage changes.
  void progressFromWorker(ProgressCanvas* canvas, unsigned long colour, long done, long total,
                          const std::string& caption, int& lastPercent);

  AppContext& app_;
  MainWindow& window_;
  MallHooks hooks_;
  std::unique_ptr<MallStartup> mall_;
  std::unique_ptr<MallActions> actions_;
  std::unique_ptr<OrderTimeWatcher> watcher_;
  int workhoursListener_ = 0;
  int mallListener_ = 0;
  int staffListener_ = 0;
  std::atomic<bool> stop_{false};
  std::thread staffLoader_;
  std::thread productLoader_;
};
