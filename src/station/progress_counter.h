// The shared progress counter of long-running steps. A step that may take
// more than a moment says what it does and how many parts it has (start),
// advances as it goes (set, advance) and ends (finish; a Run ends it on
// every path). The progress window follows it: it opens once a step has run
// a moment, shows "n / m" and what the step is doing, and offers "停止" when
// the step said stopping between two of its parts is safe. Such a step asks
// stopRequested() between its parts and, when asked, ends cleanly and says
// what was done.
//
// A step inside a step (the bulk insert of a renewal) shows its own counts
// while it runs; when it finishes the outer step's counts come back.
//
// The counts may be advanced on any thread. The watcher (the window side) is
// told on the thread that installed it only, so that it can keep the windows
// painted while a step computes without waiting on the network.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ProgressCounter {
 public:
  enum class Event { Started, Advanced, Finished };
  using Watcher = std::function<void(Event)>;

  // A step begins: `total` parts, `what` it is doing ("正在保存商城订单"),
  // and whether the user may stop it between two parts.
  void start(long total, std::string what = {}, bool stoppable = false);
  void advance(long by = 1);
  void set(long done);
  // The count and what the step is doing now ("正在上传：鲜牛奶").
  void set(long done, std::string what);
  // The step ended (done, failed or stopped).
  void finish();

  long total() const;
  long done() const;
  std::string what() const;
  bool stoppable() const;
  bool running() const;

  // "停止" in the progress window: the running step ends after its current
  // part. Cleared when the next outermost step starts.
  void requestStop();
  bool stopRequested() const;

  // The window side; told on the calling thread only.
  void setWatcher(Watcher watcher);

  // A step from construction to destruction.
  class Run {
   public:
    Run(ProgressCounter& counter, long total, std::string what = {}, bool stoppable = false)
        : counter_(counter) {
      counter_.start(total, std::move(what), stoppable);
    }
    ~Run() { counter_.finish(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    ProgressCounter& counter_;
  };

 private:
  struct Frame {
    long total = 0;
    long done = 0;
    std::string what;
    bool stoppable = false;
  };
  void tell(Event event) const;

  mutable std::mutex mutex_;
  Frame current_;
  std::vector<Frame> outer_;  // the steps the current one runs inside
  bool running_ = false;
  bool stopRequested_ = false;
  Watcher watcher_;
  std::thread::id watcherThread_;
};
