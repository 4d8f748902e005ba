// A registration that undoes itself: while the object lives, what it
// registered is in use; when it goes (also when a test fails half-way), what
// was there before comes back.
#pragma once

#include <functional>
#include <utility>

class ScopedRegistration {
 public:
  ScopedRegistration() = default;
  explicit ScopedRegistration(std::function<void()> undo) : undo_(std::move(undo)) {}
  ScopedRegistration(ScopedRegistration&& other) noexcept : undo_(std::exchange(other.undo_, {})) {}
  ScopedRegistration& operator=(ScopedRegistration&& other) noexcept {
    if (this != &other) {
      release();
      undo_ = std::exchange(other.undo_, {});
    }
    return *this;
  }
  ScopedRegistration(const ScopedRegistration&) = delete;
  ScopedRegistration& operator=(const ScopedRegistration&) = delete;
  ~ScopedRegistration() { release(); }

 private:
  void release() {
    if (undo_) std::exchange(undo_, {})();
  }

  std::function<void()> undo_;
};

// Sets `slot` to `value` until the registration goes; then the earlier value
// is put back.
template <typename T>
[[nodiscard]] ScopedRegistration registerIn(T& slot, T value) {
  T before = std::exchange(slot, std::move(value));
  return ScopedRegistration(
      [&slot, before = std::move(before)]() mutable { slot = std::move(before); });
}
