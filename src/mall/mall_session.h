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
  void setShopId(std::string shopId) {
    std::lock_guard lock(mutex_);
    shopId_ = std::move(shopId);
  }
  // A shop id is valid when it is not empty and all ASCII digits.
  bool shopIdValid() const;

 private:
  mutable std::mutex mutex_;
  std::string cookie_;
  std::string shopId_;
};
