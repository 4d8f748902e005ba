// What the new-order watch knows, shared by the poller thread and the window
// thread: whether a new mall order has been seen and not yet saved (the
// flag), the order number the mall reported then, and the number current at
// the last save. Every access copies under a lock.
#pragma once

#include <mutex>
#include <string>

class NewOrderWatch {
 public:
  struct State {
    int flag = 0;  // 1: a new order was seen and is not saved yet
    std::string latestOrderNo;
    std::string savedOrderNo;
  };

  State state() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  int flag() const {
    std::lock_guard lock(mutex_);
    return state_.flag;
  }
  // A new order: the flag goes up with the two numbers of that moment.
  void raise(std::string latest, std::string saved) {
    std::lock_guard lock(mutex_);
    state_ = State{1, std::move(latest), std::move(saved)};
  }
  // A complete save.
  void lower() {
    std::lock_guard lock(mutex_);
    state_.flag = 0;
  }

 private:
  mutable std::mutex mutex_;
  State state_;
};
