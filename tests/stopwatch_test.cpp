#include "timing/stopwatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "tests/fake_platform.h"

namespace {

// A stopwatch over a clock that only counts how it is used.
class CountingStopwatch : public StopwatchBase {
 public:
  using StopwatchBase::StopwatchBase;

  int clockStarts = 0;
  int clockReads = 0;
  float secondsToReport = 0.0f;

 private:
  void startClock() override { ++clockStarts; }
  float secondsSinceStart() override {
    ++clockReads;
    return secondsToReport;
  }
};

TEST(StopwatchBase, StartsStoppedWithTheBaseDescription) {
  CountingStopwatch watch;
  EXPECT_FALSE(watch.isRunning());
  EXPECT_EQ(watch.getStartCount(), 0);
  EXPECT_STREQ(watch.getName(), "Stopwatch");
  EXPECT_STREQ(watch.getDescription(), "Stopwatch virtual base class");
}

TEST(StopwatchBase, ElapsedOnAStoppedWatchIsZeroAndReadsNoClock) {
  CountingStopwatch watch;
  watch.secondsToReport = 5.0f;
  EXPECT_EQ(watch.elapsed(), 0.0f);
  watch.reset();
  EXPECT_EQ(watch.elapsed(), 0.0f);
  EXPECT_EQ(watch.clockReads, 0);
  EXPECT_EQ(watch.clockStarts, 0);
}

struct BookkeepingCase {
  const char* what;
  int starts;      // start() calls first
  bool thenReset;  // and then one reset()
  bool running;
  std::int32_t startCount;
  int clockStarts;
};

void PrintTo(const BookkeepingCase& c, std::ostream* os) { *os << c.what; }

class StopwatchBookkeeping : public testing::TestWithParam<BookkeepingCase> {};

TEST_P(StopwatchBookkeeping, CountsStartsAndStartsTheClockOnlyWhenNeeded) {
  CountingStopwatch watch;
  for (int i = 0; i < GetParam().starts; ++i) watch.start();
  if (GetParam().thenReset) watch.reset();
  EXPECT_EQ(watch.isRunning(), GetParam().running);
  EXPECT_EQ(watch.getStartCount(), GetParam().startCount);
  EXPECT_EQ(watch.clockStarts, GetParam().clockStarts);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopwatchBookkeeping,
                         testing::Values(
                             // Every start counts, but only the first starts the clock.
                             BookkeepingCase{"threeStarts", 3, false, true, 3, 1},
                             BookkeepingCase{"resetWhileStopped", 0, true, false, 0, 0},
                             // The interval reopened by the reset counts as the one start.
                             BookkeepingCase{"resetWhileRunning", 4, true, true, 1, 2}),
                         [](const testing::TestParamInfo<BookkeepingCase>& info) {
                           return std::string(info.param.what);
                         });

TEST(StopwatchBase, ElapsedWhileRunningIsTheClockReading) {
  CountingStopwatch watch;
  watch.start();
  watch.secondsToReport = 0.25f;
  EXPECT_EQ(watch.elapsed(), 0.25f);
  watch.reset();
  watch.secondsToReport = 1.5f;
  EXPECT_EQ(watch.elapsed(), 1.5f);
  EXPECT_EQ(watch.clockReads, 2);
}

struct NameCase {
  std::size_t length;
  std::size_t stored;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.length << " characters"; }

class StopwatchName : public testing::TestWithParam<NameCase> {};

TEST_P(StopwatchName, KeepsAtMost39Characters) {
  const std::string given(GetParam().length, 'n');
  // Built over storage full of non-zero bytes, so that a name copied without
  // its terminator runs on into them instead of stopping at a zero by luck.
  // The bytes are written through a volatile pointer: to the compiler the
  // storage is dead until the object is built, and plain stores could go.
  alignas(CountingStopwatch) unsigned char storage[sizeof(CountingStopwatch)];
  volatile unsigned char* bytes = storage;
  for (std::size_t i = 0; i < sizeof storage; ++i) bytes[i] = 0xA5;
  CountingStopwatch* watch = new (storage) CountingStopwatch(given.c_str());
  EXPECT_EQ(std::string(watch->getName()), given.substr(0, GetParam().stored));
  watch->~CountingStopwatch();
}

INSTANTIATE_TEST_SUITE_P(Lengths, StopwatchName,
                         testing::Values(NameCase{0, 0}, NameCase{1, 1}, NameCase{38, 38},
                                         NameCase{39, 39}, NameCase{40, 39}, NameCase{41, 39},
                                         NameCase{200, 39}));

// StopwatchWin32 over the scripted counter of the fake platform.
class StopwatchWin32Test : public testing::Test {
 protected:
  void SetUp() override { fake_platform::resetCounter(); }
};

TEST_F(StopwatchWin32Test, GlobalStopwatchIsNamedAndDescribed) {
  EXPECT_STREQ(globalStopwatch.getName(), "Stopwatch");
  EXPECT_STREQ(globalStopwatch.getDescription(), "Win32 wall clock (QueryPerformanceCounter())");
}

TEST_F(StopwatchWin32Test, FrequencyIsQueriedOncePerProcess) {
  // The global stopwatch asked during start-up; later instances must not. On
  // Windows the C++ runtime's own clock reads the counter through the same
  // calls, so there only the stopwatch's share can be told.
#ifndef _WIN32
  EXPECT_EQ(fake_platform::frequencyQueries, 1);
#endif
  const int before = fake_platform::frequencyQueries;
  StopwatchWin32 first("first");
  StopwatchWin32 second;
  EXPECT_EQ(fake_platform::frequencyQueries, before);
  EXPECT_STREQ(first.getDescription(), "Win32 wall clock (QueryPerformanceCounter())");
}

TEST_F(StopwatchWin32Test, EachCallMakesAtMostOneCounterQuery) {
  StopwatchWin32 watch;
  EXPECT_EQ(fake_platform::counterQueries, 0) << "construction";
  watch.elapsed();
  watch.reset();
  EXPECT_EQ(fake_platform::counterQueries, 0) << "calls on a stopped watch";
  watch.start();
  EXPECT_EQ(fake_platform::counterQueries, 1) << "first start";
  watch.start();
  EXPECT_EQ(fake_platform::counterQueries, 1) << "second start";
  watch.reset();
  EXPECT_EQ(fake_platform::counterQueries, 2) << "reset while running";
  watch.elapsed();
  EXPECT_EQ(fake_platform::counterQueries, 3) << "elapsed while running";
}

struct TicksCase {
  std::int64_t ticks;
  float seconds;
};

void PrintTo(const TicksCase& c, std::ostream* os) { *os << c.ticks << " ticks"; }

class StopwatchWin32Seconds : public testing::TestWithParam<TicksCase> {};

TEST_P(StopwatchWin32Seconds, ConvertsTicksAtTheQueriedFrequency) {
  fake_platform::resetCounter(123456789, GetParam().ticks);
  StopwatchWin32 watch;
  watch.start();
  EXPECT_EQ(watch.elapsed(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, StopwatchWin32Seconds,
    testing::Values(TicksCase{0, 0.0f}, TicksCase{fake_platform::kFrequency, 1.0f},
                    TicksCase{fake_platform::kFrequency / 4, 0.25f},
                    TicksCase{5 * fake_platform::kFrequency / 2, 2.5f},
                    TicksCase{-fake_platform::kFrequency, -1.0f},
                    // Rounded to the float nearest to 1e-9, not truncated.
                    TicksCase{1, 1e-9f},
                    // More ticks than a float holds exactly: converted
                    // in float first, they would give 1234.56799.
                    TicksCase{1234567890123,
                              static_cast<float>(1234567890123.0 / fake_platform::kFrequency)}));

TEST_F(StopwatchWin32Test, ResetMeasuresFromTheMomentOfTheReset) {
  StopwatchWin32 watch;
  fake_platform::resetCounter(0, 0);
  watch.start();  // reads 0
  fake_platform::nextReading = 7 * fake_platform::kFrequency;
  watch.reset();  // reads 7 s
  fake_platform::nextReading = 9 * fake_platform::kFrequency;
  EXPECT_EQ(watch.elapsed(), 2.0f);  // reads 9 s
}

}  // namespace
