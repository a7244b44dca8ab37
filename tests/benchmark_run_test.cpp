#include "bench/benchmark_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "heap/heap.h"
#include "tests/cerr_capture.h"
#include "tests/fake_platform.h"
#include "tests/piece_recorder.h"
#include "timing/stopwatch.h"

namespace {

// Counts operator new calls while armed, to show that a run allocates nothing.
bool countAllocations = false;
int allocations = 0;

}  // namespace

// Every replaceable form is replaced: a sanitizer's runtime would otherwise
// serve the ones left out without counting them.
namespace {

void* countedAllocation(std::size_t size) noexcept {
  if (countAllocations) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = countedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = countedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedAllocation(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Swallows the text while counting its lines, without allocating.
class LineCounter : public std::streambuf {
 public:
  int lines = 0;

 protected:
  int_type overflow(int_type c) override {
    if (c == '\n') ++lines;
    return traits_type::not_eof(c);
  }
};

// Every build takes exactly this long on the scripted counter: 1.52631 ms.
constexpr std::int64_t kTicksPerBuild = 1526310;

class BenchmarkRun : public testing::Test {
 protected:
  void SetUp() override { prepareRun(); }

  // Readies the scripted counter for a run.
  void prepareRun() {
    startQueries = globalStopwatch.isRunning() ? 0 : 1;
    fake_platform::resetCounter(0, kTicksPerBuild);
  }
  int startQueries = 0;
};

TEST_F(BenchmarkRun, PrintsTheHeaderAndTwoTimingLinesPerTrial) {
  std::string expected = "testing two building method of heapsort, #example =66666\n";
  for (int trial = 0; trial < trialCount; ++trial)
    expected += "bottom-Up building: 1.52631ms\ntop-down building: 1.52631ms\n";

  fake_platform::resetBeeps();
  CerrCapture out;
  testBuildMethods();
  EXPECT_EQ(out.text(), expected);
  EXPECT_EQ(fake_platform::beepCount, 0);
}

TEST_F(BenchmarkRun, HandsTheStreamEachLineWholeInOnePiece) {
  PieceRecorder recorder;
  std::streambuf* saved = std::cerr.rdbuf(&recorder);
  testBuildMethods();
  std::cerr.rdbuf(saved);

  ASSERT_EQ(recorder.pieces.size(), 1u + 2 * trialCount);
  EXPECT_EQ(recorder.pieces[0], "testing two building method of heapsort, #example =66666\n");
  for (std::size_t i = 1; i < recorder.pieces.size(); ++i) {
    EXPECT_EQ(recorder.pieces[i],
              i % 2 == 1 ? "bottom-Up building: 1.52631ms\n" : "top-down building: 1.52631ms\n")
        << "piece " << i;
  }
  EXPECT_TRUE(std::cerr.flags() & std::ios_base::unitbuf) << "each line must go out at once";
}

// The counter query that a trial's build makes at its start or end, counted
// as fake_platform::counterQueries counts it; startQueries is the fixture's.
int queryOf(int startQueries, int trial, int build, bool atEnd) {
  return startQueries + 4 * trial + 2 * build + (atEnd ? 2 : 1);
}

// afterCounterQuery takes a plain function, so the hooks below find what
// they need in globals.
int spoiledQuery = -1;
double* spoiledArray = nullptr;

// Makes the array of the build that has just ended, and only that one, fail
// the check: its last leaf becomes greater than the root.
void spoilAfterABuild(int query) {
  if (query == spoiledQuery) spoiledArray[exampleCount - 1] = spoiledArray[0] + 1.0;
}

TEST_F(BenchmarkRun, ReportsAFailedBuildRightAfterItsTimingLineAndNowhereElse) {
  struct Case {
    int trial;
    int build;  // 0 bottom-up, 1 top-down
  };
  const char* const builds[] = {"bottom-up", "top-down"};
  const char* const timingLines[] = {"bottom-Up building: 1.52631ms\n",
                                     "top-down building: 1.52631ms\n"};
  for (const Case c : {Case{0, 0}, Case{trialCount - 1, 1}}) {
    SCOPED_TRACE(testing::Message() << builds[c.build] << " build of trial " << c.trial);
    prepareRun();
    spoiledQuery = queryOf(startQueries, c.trial, c.build, true);
    spoiledArray = c.build == 0 ? bottomUpData : topDownData;
    fake_platform::afterCounterQuery = spoilAfterABuild;
    std::string expected = "testing two building method of heapsort, #example =66666\n";
    for (int trial = 0; trial < trialCount; ++trial) {
      for (int build = 0; build < 2; ++build) {
        expected += timingLines[build];
        if (trial == c.trial && build == c.build) expected += "build failed!\n";
      }
    }
    CerrCapture out;
    testBuildMethods();
    EXPECT_EQ(out.text(), expected);
  }
}

// A digest of every bit of an array, so that each trial's data can be kept.
std::uint64_t digest(const double* values, std::size_t n) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    hash = (hash ^ bits) * 1099511628211u;
  }
  return hash;
}

struct TrialData {
  int timeQueries;  // time() calls made before the trial's first build
  std::uint64_t bottomUp, topDown;
};
std::vector<TrialData> trialData;
int firstBuildStarts = 0;

// Keeps both arrays as they stand when a trial's first build starts.
void recordTrialData(int query) {
  if ((query - firstBuildStarts) % 4 != 0) return;
  trialData.push_back({fake_platform::timeQueries, digest(bottomUpData, exampleCount),
                       digest(topDownData, exampleCount)});
}

TEST_F(BenchmarkRun, SeedsEveryTrialFromTheCalendarClock) {
  // One second later at every call, as if each trial took a second.
  constexpr std::int64_t kFirstTime = 1766400000;
  fake_platform::resetTime(kFirstTime, 1);
  firstBuildStarts = queryOf(startQueries, 0, 0, false);
  trialData.clear();
  trialData.reserve(trialCount);
  fake_platform::afterCounterQuery = recordTrialData;
  {
    CerrCapture quiet;
    testBuildMethods();
  }
  fake_platform::afterCounterQuery = nullptr;
  ASSERT_EQ(trialData.size(), static_cast<std::size_t>(trialCount));
  std::vector<double> expected(exampleCount);
  for (int trial = 0; trial < trialCount; ++trial) {
    const TrialData& seen = trialData[static_cast<std::size_t>(trial)];
    ASSERT_GT(seen.timeQueries, 0) << "trial " << trial << " began before any time() call";
    const std::int64_t t = kFirstTime + (seen.timeQueries - 1);  // the latest time() returned
    std::srand(static_cast<unsigned>(t));
    for (double& v : expected) v = std::rand();
    const std::uint64_t wanted = digest(expected.data(), expected.size());
    ASSERT_EQ(seen.bottomUp, wanted)
        << "trial " << trial << ": not rand() after srand(" << t << ")";
    ASSERT_EQ(seen.topDown, wanted) << "trial " << trial << ": not rand() after srand(" << t << ")";
  }
}

TEST_F(BenchmarkRun, TimesEachBuildWithOneCounterQueryAtEitherEnd) {
  CerrCapture quiet;
  testBuildMethods();
  EXPECT_EQ(fake_platform::counterQueries, startQueries + trialCount * 2 * 2);
  EXPECT_TRUE(globalStopwatch.isRunning());
}

TEST_F(BenchmarkRun, AllocatesNothing) {
  LineCounter sink;
  std::streambuf* saved = std::cerr.rdbuf(&sink);
  countAllocations = true;
  testBuildMethods();
  countAllocations = false;
  std::cerr.rdbuf(saved);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(sink.lines, 1 + 2 * trialCount);
}

}  // namespace

namespace {

using Values = std::vector<double>;

// Two heaps as the drain comparison gets them, over arrays of the test's own.
class DrainComparison : public testing::Test {
 protected:
  void SetUp() override { fake_platform::resetBeeps(); }

  // Runs the comparison over heaps that are already in order.
  void compare(Values bottomUpValues, Values topDownValues) {
    bottomUp = bottomUpValues;
    topDown = topDownValues;
    bottomUpHeap = Heap{1, static_cast<std::int32_t>(bottomUp.size()), bottomUp.data()};
    topDownHeap = Heap{0, static_cast<std::int32_t>(topDown.size()), topDown.data()};
    CerrCapture out;
    drainAndCompare(bottomUpHeap, topDownHeap);
    text = out.text();
  }

  void expectAlarms(int count) {
    EXPECT_EQ(fake_platform::beepCount, count);
    for (int i = 0; i < std::min(count, fake_platform::kMaxBeeps); ++i) {
      EXPECT_EQ(fake_platform::beeps[i].frequency, 1000u) << "alarm " << i;
      EXPECT_EQ(fake_platform::beeps[i].duration, 3000u) << "alarm " << i;
    }
    EXPECT_EQ(text, "") << "a mismatch is reported by the alarm alone";
  }

  Values bottomUp, topDown;
  Heap bottomUpHeap{}, topDownHeap{};
  std::string text;
};

TEST_F(DrainComparison, HeapsBuiltBothWaysOverTheSameTiesNeverSoundTheAlarm) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 3);
  Values values(exampleCount);
  for (double& v : values) v = pick(rng);
  Values a = values;
  Values b = values;
  Heap bottomUpBuilt{1, exampleCount, a.data()};
  Heap topDownBuilt{0, exampleCount, b.data()};
  {
    CerrCapture quiet;
    bottomUpBuilt.buildBottomUp();
    topDownBuilt.buildTopDown();
  }
  ASSERT_NE(a, b) << "the two layouts should differ for the test to mean anything";
  compare(a, b);
  expectAlarms(0);
  EXPECT_EQ(bottomUpHeap.size, 0);
  EXPECT_EQ(topDownHeap.size, 0);
}

TEST_F(DrainComparison, SoundsOnceForEveryStepThatDiffers) {
  struct Case {
    Values bottomUp, topDown;
    int alarms;
  };
  const Case cases[] = {
      {{5, 4, 3}, {5, 4, 3}, 0},
      {{5, 4, 3}, {5, 4, 2}, 1},        // the last step differs
      {{9, 4, 3}, {8, 4, 2}, 2},        // the first and the last
      {{5, 4, 3}, {5, 4, 3, 1, 1}, 2},  // one heap runs empty: 0.0 against 1 twice
      {{5, 4, 0.0}, {5, 4}, 0},         // the empty heap's 0.0 equals a stored 0
      {{-0.0}, {0.0}, 0},               // equal as doubles
      {{NAN}, {NAN}, 1},                // a NaN never equals anything
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    fake_platform::resetBeeps();
    compare(c.bottomUp, c.topDown);
    SCOPED_TRACE(testing::PrintToString(c.bottomUp) + " against " +
                 testing::PrintToString(c.topDown));
    expectAlarms(c.alarms);
  }
}

TEST_F(DrainComparison, TakesExactlyExampleCountStepsWhateverTheHeaps) {
  // One element more than the comparison pops: exactly one is left behind.
  Values descending(exampleCount + 1);
  for (std::size_t i = 0; i < descending.size(); ++i) descending[i] = -static_cast<double>(i);
  compare(descending, {});
  EXPECT_EQ(bottomUpHeap.size, 1);
  EXPECT_EQ(topDownHeap.size, 0);
  expectAlarms(exampleCount - 1);  // every step but the one that pops the 0
}

}  // namespace
