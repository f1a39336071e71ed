// GoogleTest's Notification for toolchains without std::mutex (mingw-w64's
// win32 thread model). gtest uses it only to start threads of its own
// constructs, which these tests never make; a flag is all it needs here.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
  public:
    Notification() = default;
    Notification(const Notification &) = delete;
    Notification &operator=(const Notification &) = delete;

    void Notify() { notified_.store(true, std::memory_order_release); }
    void WaitForNotification() {
        while (!notified_.load(std::memory_order_acquire)) {
        }
    }

  private:
    std::atomic<bool> notified_{false};
};

} // namespace testing::internal
