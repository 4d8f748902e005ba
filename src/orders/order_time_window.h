// The order time window: order entry is allowed between the two times the
// company page keeps in `workhours`, and a watcher ends it when the clock
// leaves the window.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "data/clock.h"

struct Session;

// The order time window of `workhours`: pieces 2 and 3 ("835" is 8:35).
// Order entry stays allowed while start < now < end, in minutes of the day.
class OrderTimeWindow {
 public:
  explicit OrderTimeWindow(const Session& session);

  bool configured() const { return configured_; }
  int startMinute() const { return start_; }
  int endMinute() const { return end_; }
  // "允许修改订单时间段：8点35分 至 16点30分".
  std::string statusText() const { return status_; }
  // The service window's "允许修改数据时间段：8:35至16:30".
  std::string entryWindowText() const { return entry_; }
  bool isOpenAt(const LocalDateTime& now) const;

 private:
  bool configured_ = false;
  int start_ = 0, end_ = 0;
  std::string status_;
  std::string entry_;
};

// Checks the time window once a second on its own thread; when the clock
// leaves it, clears Session::orderEntryAllowed and stops (the flag is not set
// again before the next sign-in). A window that is not configured leaves the
// flag alone. The wait between checks is injectable for tests.
class OrderTimeWatcher {
 public:
  using Wait = std::function<void()>;
  OrderTimeWatcher(Session& session, const Clock& clock, Wait wait = {});
  ~OrderTimeWatcher();

  void start();
  void stop();
  bool running() const { return running_; }
  // One check; false once the flag has been cleared.
  bool checkOnce();

 private:
  Session& session_;
  const Clock& clock_;
  OrderTimeWindow window_;
  Wait wait_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};
