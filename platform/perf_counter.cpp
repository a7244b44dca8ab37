// The performance counter over CLOCK_MONOTONIC: one count per nanosecond.
#include <time.h>

#include "platform/win32.h"

namespace {

// CLOCK_MONOTONIC reports seconds and nanoseconds, so the counter runs in
// nanoseconds whatever the clock's actual resolution.
constexpr std::int64_t kCountsPerSecond = 1000000000;

}  // namespace

int QueryPerformanceCounter(LARGE_INTEGER* count) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    count->QuadPart = 0;
    return 0;
  }
  count->QuadPart = static_cast<std::int64_t>(now.tv_sec) * kCountsPerSecond + now.tv_nsec;
  return 1;
}

int QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = kCountsPerSecond;
  return 1;
}
