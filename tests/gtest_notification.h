// GoogleTest's Notification, for a C++ runtime without std::mutex (MinGW-w64
// on Windows' own threads, before GCC 13), on which GoogleTest builds that one
// class. Included ahead of every file that uses GoogleTest, it takes the place
// of GoogleTest's own through the hook GoogleTest offers for this; the rest of
// GoogleTest keeps its Windows locking.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

// Lets a controlling thread hold back threads it started until it says go.
// Only GoogleTest's own thread helpers wait on it, for a moment each, so a
// wait spins rather than sleeping.
class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  // Lets every waiting thread go; assumes the controlling thread calls it.
  void Notify() { notified_.store(true, std::memory_order_release); }

  // Returns once Notify has been called.
  void WaitForNotification() {
    while (!notified_.load(std::memory_order_acquire)) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
