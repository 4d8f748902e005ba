// How a long step of the data layer (building the sales summary of an older
// retail database, copying a database, restoring a copy over it) tells its
// progress to whoever shows it; the station's progress counter, through
// AppContext. A step says how many parts it has, what it is doing and
// whether stopping between two parts is safe; after each part it hears
// whether the user asked it to stop, and a stopped step ends with nothing
// changed.
#pragma once

#include <functional>
#include <string>

struct StepProgress {
  std::function<void(long total, const std::string& what, bool stoppable)> begin;
  // After a part: false when the user asked to stop.
  std::function<bool(long done)> part;
  std::function<void()> end;
};

// One step, begun on construction and ended on every path. Without a
// StepProgress (or an empty one) it reports nothing and is never stopped.
class StepReport {
 public:
  StepReport(const StepProgress* progress, long total, const std::string& what, bool stoppable)
      : progress_(progress && progress->begin ? progress : nullptr) {
    if (progress_) progress_->begin(total, what, stoppable);
  }
  ~StepReport() {
    if (progress_ && progress_->end) progress_->end();
  }
  StepReport(const StepReport&) = delete;
  StepReport& operator=(const StepReport&) = delete;

  // `done` parts are done; false when the user asked to stop.
  bool part(long done) { return !progress_ || !progress_->part || progress_->part(done); }

 private:
  const StepProgress* progress_;
};
