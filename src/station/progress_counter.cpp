/*
 * Keeps a stack of step frames under one mutex. start pushes the running frame onto outer_ before
 * replacing it. finish pops that frame back, or, for the outermost step, clears running_. Every
 * change then reports an event to the watcher.
 */
#include "station/progress_counter.h"

void ProgressCounter::tell(Event event) const {
  Watcher watcher;
  {
    std::lock_guard lock(mutex_);
    // Events from other threads, or with no watcher installed, are dropped. The watcher is copied
    // and called outside the lock, so it can read the counter back without deadlocking.
    if (!watcher_ || watcherThread_ != std::this_thread::get_id()) return;
    watcher = watcher_;
  }
  watcher(event);
}

void ProgressCounter::start(long total, std::string what, bool stoppable) {
  bool first;
  {
    std::lock_guard lock(mutex_);
    first = !running_;
    if (running_) {
      outer_.push_back(current_);
    } else {
      // Only the outermost start clears a pending stop, so an inner step cannot cancel a stop that
      // was requested for its outer step.
      stopRequested_ = false;
    }
    running_ = true;
    current_ = Frame{total, 0, std::move(what), stoppable};
  }
  tell(first ? Event::Started : Event::Advanced);
}

void ProgressCounter::advance(long by) {
  {
    std::lock_guard lock(mutex_);
    current_.done += by;
  }
  tell(Event::Advanced);
}

void ProgressCounter::set(long done) {
  {
    std::lock_guard lock(mutex_);
    current_.done = done;
  }
  tell(Event::Advanced);
}

void ProgressCounter::set(long done, std::string what) {
  {
    std::lock_guard lock(mutex_);
    current_.done = done;
    current_.what = std::move(what);
  }
  tell(Event::Advanced);
}

void ProgressCounter::finish() {
  bool last;
  {
    std::lock_guard lock(mutex_);
    // A finish with no running step does nothing and tells nobody.
    if (!running_) return;
    last = outer_.empty();
    if (last) {
      // The counts stay readable after the end.
      running_ = false;
    } else {
      // The outer step's counts come back exactly as they were when the inner step started.
      current_ = outer_.back();
      outer_.pop_back();
    }
  }
  tell(last ? Event::Finished : Event::Advanced);
}

long ProgressCounter::total() const {
  std::lock_guard lock(mutex_);
  return current_.total;
}

long ProgressCounter::done() const {
  std::lock_guard lock(mutex_);
  return current_.done;
}

std::string ProgressCounter::what() const {
  std::lock_guard lock(mutex_);
  return current_.what;
}

bool ProgressCounter::stoppable() const {
  std::lock_guard lock(mutex_);
  return running_ && current_.stoppable;
}

bool ProgressCounter::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void ProgressCounter::requestStop() {
  std::lock_guard lock(mutex_);
  if (running_) stopRequested_ = true;
}

bool ProgressCounter::stopRequested() const {
  std::lock_guard lock(mutex_);
  return stopRequested_;
}

void ProgressCounter::setWatcher(Watcher watcher) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(watcher);
  watcherThread_ = std::this_thread::get_id();
}
