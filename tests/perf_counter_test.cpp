// The performance counter against real time. Unlike the unit tests, which
// script the counter, this program links the platform's own calls: Linux's
// over CLOCK_MONOTONIC, or kernel32's on Windows.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32.h"
#include "timing/stopwatch.h"

#ifndef _WIN32
#include <time.h>
#endif

namespace {

// A sleep this long; a loaded machine may stretch it, so measurements of it
// are only held to a generous upper bound. The lower bound allows for a
// system timer that ends a sleep up to a few milliseconds early.
constexpr int kSleepMs = 50;
constexpr double kShortestMs = 45.0;
constexpr double kLongestMs = 5000.0;

void sleepFor(int milliseconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(milliseconds));
#else
  // A signal may cut the sleep short; then the rest is slept.
  timespec rest{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0) {
  }
#endif
}

std::int64_t frequency() {
  LARGE_INTEGER f{};
  EXPECT_NE(QueryPerformanceFrequency(&f), 0);
  return f.QuadPart;
}

std::int64_t reading() {
  LARGE_INTEGER count{};
  EXPECT_NE(QueryPerformanceCounter(&count), 0);
  return count.QuadPart;
}

TEST(PerfCounter, MeasuresASleepAtItsLength) {
  const double countsPerMs = static_cast<double>(frequency()) / 1000.0;
  const std::int64_t before = reading();
  sleepFor(kSleepMs);
  const double ms = static_cast<double>(reading() - before) / countsPerMs;
  EXPECT_GE(ms, kShortestMs);
  EXPECT_LE(ms, kLongestMs);
}

TEST(PerfCounter, NeverGoesBackAndStepsByLessThanAMicrosecond) {
  // Back-to-back readings lie well under a microsecond apart, so a counter
  // that resolves less shows only steps of 0 or of a microsecond and more.
  constexpr int kReadings = 200000;
  const double countsPerMicrosecond = static_cast<double>(frequency()) / 1e6;
  int fineSteps = 0;
  std::int64_t previous = reading();
  for (int i = 0; i < kReadings; ++i) {
    const std::int64_t now = reading();
    ASSERT_GE(now, previous) << "reading " << i;
    if (now > previous && static_cast<double>(now - previous) < countsPerMicrosecond) ++fineSteps;
    previous = now;
  }
  EXPECT_GT(fineSteps, 0);
}

TEST(PerfCounter, TheStopwatchOverItTimesASleep) {
  StopwatchWin32 watch;
  watch.start();
  sleepFor(kSleepMs);
  const double ms = static_cast<double>(watch.elapsed()) * 1000.0;
  EXPECT_GE(ms, kShortestMs);
  EXPECT_LE(ms, kLongestMs);
}

}  // namespace
