#include "bench/benchmark_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>

#include "tests/cerr_capture.h"
#include "tests/fake_platform.h"
#include "timing/stopwatch.h"

namespace {

// Counts operator new calls while armed, to show that a run allocates nothing.
bool countAllocations = false;
int allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
  void SetUp() override {
    startQueries = globalStopwatch.isRunning() ? 0 : 1;
    fake_platform::resetCounter(0, kTicksPerBuild);
  }
  int startQueries = 0;
};

TEST_F(BenchmarkRun, PrintsTheHeaderAndTwoTimingLinesPerTrial) {
  std::string expected = "testing two building method of heapsort, #example =66666\n";
  for (int trial = 0; trial < trialCount; ++trial)
    expected += "bottom-Up building: 1.52631ms\ntop-down building: 1.52631ms\n";

  CerrCapture out;
  testBuildMethods();
  EXPECT_EQ(out.text(), expected);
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
