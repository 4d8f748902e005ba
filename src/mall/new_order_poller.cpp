#include "mall/new_order_poller.h"

#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "station/app_context.h"

NewOrderPoller::NewOrderPoller(AppContext& app, Post post, Events events,
                               std::chrono::milliseconds interval)
    : app_(app), post_(std::move(post)), events_(std::move(events)), interval_(interval) {}

NewOrderPoller::~NewOrderPoller() { stop(); }

void NewOrderPoller::start() {
  stop();
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void NewOrderPoller::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

bool NewOrderPoller::pass() {
  ++passes_;
  NewOrderWatch& watch = app_.newOrderWatch();
  if (watch.flag() != 0) return false;
  // The poller reads the session's cookie from the settings file, where the
  // mall sign-in leaves it, so a new sign-in reaches it at the next pass.
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a =
      client.latestOrderNo(app_.mall().shopId(), app_.settings().get(setting::kMallCookie), &stop_);
  if (stop_) return false;
  if (a.signInPage) {
    if (!expiredTold_ && events_.sessionExpired) post_(events_.sessionExpired);
    expiredTold_ = true;
    return true;
  }
  if (!a.ok) return true;  // no answer this time: ask again next minute
  expiredTold_ = false;
  const std::string latest = text::trim(a.text);
  const std::string saved = app_.settings().get(setting::kMallLastOrderNo);
  if (!isDigits(latest) || latest == saved) return true;
  watch.raise(latest, saved);
  if (events_.newOrder) post_(events_.newOrder);
  return true;
}

void NewOrderPoller::run() {
  while (!stop_) {
    const bool goOn = pass();
    // The wait comes after a raising pass too, as the watch always waited
    // its minute before looking at the flag again.
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, interval_, [this] { return stop_.load(); });
    if (!goOn || stop_) break;
    if (app_.newOrderWatch().flag() != 0) break;
  }
  running_ = false;
}
