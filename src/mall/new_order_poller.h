// The new-order watch: a thread that asks the mall once a minute for the
// shop's latest order number and raises the flag of NewOrderWatch when it
// differs from the number current at the last save ("b2b"/"order_no").
//
// - Only an answer of digits is an order number. The sign-in page that an
//   expired session gets raises nothing: the window hears of it once (until
//   the session works again) and the polling goes on.
// - A raised flag ends the thread after its pass; a complete save lowers
//   the flag and starts the watch again.
// - Whatever the window must do (ring, list, offer "配送", tell of the
//   expired session) is handed to `post`, which runs it on the window
//   thread; the thread itself touches nothing of the window.
// - start() while a poller runs stops that one first (its wait and any
//   request in flight end at once), so there are never two.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class AppContext;

class NewOrderPoller {
 public:
  using Post = std::function<void(std::function<void()>)>;
  struct Events {
    // A new order was seen (the flag is up).
    std::function<void()> newOrder;
    // The mall answered its sign-in page: the stored session has run out.
    std::function<void()> sessionExpired;
  };

  NewOrderPoller(AppContext& app, Post post, Events events,
                 std::chrono::milliseconds interval = std::chrono::minutes(1));
  ~NewOrderPoller();
  NewOrderPoller(const NewOrderPoller&) = delete;
  NewOrderPoller& operator=(const NewOrderPoller&) = delete;

  void start();
  void stop();
  bool running() const { return running_; }
  // Passes made since the object was made (for tests and the status line).
  int passes() const { return passes_; }

  // One pass, on the calling thread: true when the watch goes on.
  bool pass();

 private:
  void run();

  AppContext& app_;
  Post post_;
  Events events_;
  std::chrono::milliseconds interval_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<int> passes_{0};
  bool expiredTold_ = false;
};
