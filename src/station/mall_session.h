// The station's session with the mall service: the cookies it set at the
// mall sign-in, and the shop number. Written by the mall start-up and the
// mall sign-in on the window thread, read from any thread, so every access
// copies under a lock.
#pragma once

#include <mutex>
#include <string>

class MallSession {
 public:
  std::string cookie() const {
    std::lock_guard lock(mutex_);
    return cookie_;
  }
  std::string shopId() const {
    std::lock_guard lock(mutex_);
    return shopId_;
  }
  void setCookie(std::string cookie) {
    std::lock_guard lock(mutex_);
    cookie_ = std::move(cookie);
  }
  // A shop id is all ASCII digits; any other text is kept as no shop id, so
  // every test of an empty shop id also refuses a page sent in its place.
  void setShopId(std::string shopId);
  bool shopIdValid() const;

 private:
  mutable std::mutex mutex_;
  std::string cookie_;
  std::string shopId_;
};
