/*
 * Turns pieces 2 and 3 of the session's workhours into an order-entry window in minutes of the
 * day, with its two captions, and watches it on a thread of its own. The watcher's thread calls
 * checkOnce at once and again after each wait, clearing orderEntryAllowed and ending the first
 * time the clock is outside the window. stop, which the destructor also runs, sets the shared stop
 * flag and joins the thread.
 */
#include "orders/order_time_window.h"

#include <chrono>

#include "data/numbers.h"
#include "station/session.h"

namespace {

// "835" → hours "8", minutes "35": the last two characters are the minutes.
void splitTime(const std::string& t, std::string& hours, std::string& minutes) {
  hours = t.size() > 2 ? t.substr(0, t.size() - 2) : std::string();
  minutes = t.size() > 2 ? t.substr(t.size() - 2) : t;
}

}  // namespace

OrderTimeWindow::OrderTimeWindow(const Session& session) {
  const std::string startPiece = session.workhoursPiece(2);
  const std::string endPiece = session.workhoursPiece(3);
  // Without both times there is no window to watch (the quotes of the value
  // would otherwise be taken for times).
  configured_ = num::isNumber(startPiece) && num::isNumber(endPiece);
  if (!configured_) {
    status_ = "允许修改订单时间段：未设置";
    entry_ = "允许修改数据时间段：未设置";
    return;
  }
  std::string sh, sm, eh, em;
  splitTime(startPiece, sh, sm);
  splitTime(endPiece, eh, em);
  status_ = "允许修改订单时间段：" + sh + "点" + sm + "分 至 " + eh + "点" + em + "分";
  entry_ = "允许修改数据时间段：" + sh + ":" + sm + "至" + eh + ":" + em;
  // Example: "835" splits into "8" and "35", which gives 8*60+35 = 515.
  start_ = static_cast<int>(num::readWhole(sh) * 60 + num::readWhole(sm));
  end_ = static_cast<int>(num::readWhole(eh) * 60 + num::readWhole(em));
}

bool OrderTimeWindow::isOpenAt(const LocalDateTime& now) const {
  if (!configured_) return true;
  const int m = now.hour * 60 + now.minute;
  // Both ends are excluded: with a start of 515, 8:35 itself is closed and 8:36 is open.
  return start_ < m && m < end_;
}

OrderTimeWatcher::OrderTimeWatcher(Session& session, const Clock& clock, Wait wait)
    : session_(session), clock_(clock), window_(session), wait_(std::move(wait)) {}

OrderTimeWatcher::~OrderTimeWatcher() { stop(); }

bool OrderTimeWatcher::checkOnce() {
  if (window_.isOpenAt(clock_.now())) return true;
  session_.orderEntryAllowed = false;
  return false;
}

void OrderTimeWatcher::start() {
  if (!window_.configured() || running_) return;
  running_ = true;
  thread_ = std::thread([this] {
    // The first check happens at once, whatever comes after.
    while (checkOnce() && !stop_) {
      if (wait_) {
        wait_();
      } else {
        // Ten 100 ms sleeps make about a second between checks and still let stop end the wait
        // within about 100 ms. An injected wait is not interrupted, so stop waits for it to
        // return.
        for (int i = 0; i < 10 && !stop_; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    }
    running_ = false;
  });
}

void OrderTimeWatcher::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}
