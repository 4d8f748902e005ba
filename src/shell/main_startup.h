// The main window's own start-up work that is not a window: the notice, the
// staff and product caches, the order time window, the picture prefetch, the
// public address and the system's name.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "data/clock.h"
#include "shell/caches.h"

class AccountClient;
class HttpAccess;
class RelayClient;
struct Deployment;
struct Session;

// "欢迎使用澜汐禾岚！" followed by the plain text of the notice's
// "msg[0].content"; only the greeting when the notice can't be had.
std::string noticeText(AccountClient& account);

// Progress of a cache load: (done, total, caption).
using LoadProgress = std::function<void(long done, long total, const std::string& caption)>;

// Loads the station's staff (11 fields per row) or products (14 fields per
// row) through the relay. One entry per reply row, empty columns kept as
// empty texts; a row with a different field count stays an empty entry.
CacheLoad loadStaffCache(RelayClient& relay, const std::string& account, StaffCache& cache,
                         const LoadProgress& progress = {});
CacheLoad loadProductCache(RelayClient& relay, const std::string& account, ProductCache& cache,
                           const LoadProgress& progress = {});
// The row rules on their own (rows already converted from the reply).
StaffRow staffRowFrom(const std::string& row, bool* complete = nullptr);
ProductRow productRowFrom(const std::string& row, bool* complete = nullptr);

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
  bool isOpenAt(const LocalDateTime& now) const;

 private:
  bool configured_ = false;
  int start_ = 0, end_ = 0;
  std::string status_;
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

// Fetches the picture of every product whose "image/<id>-1.jpg" is missing
// in the station folder from the staff site's "/uploads/lxdz/<id>.jpg".
// Returns the number of pictures written.
int prefetchPictures(HttpAccess& http, const Deployment& deployment,
                     const std::string& stationFolder, const ProductCache& products,
                     const std::atomic<bool>* stop = nullptr);

struct PublicAddress {
  std::string ip;
  std::string place;
};
// The address-lookup site's front page names an inner page in its iframe;
// that page tells the address ("您的IP地址是：" … "</title>") and the place
// ("来自：" … CR LF "</p>").
PublicAddress publicAddress(HttpAccess& http, const Deployment& deployment);

// The system's product name, edition and x64/x86 ("Debian GNU/Linux 12
// (bookworm) x64").
std::string operatingSystemName();
