// The study's progress: which calls of a benchmark start a repetition, and
// the time left as the line on the terminal tells it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "study/methods.h"
#include "study/progress.h"
#include "study/workload.h"

namespace {

using std::chrono::seconds;
using study::Distribution;
using study::Progress;

// A call of the benchmark first or second method, rand15, n = 16.
struct Call {
  int benchmark;  // 0 and 1: two methods on doubles; 2: the first on floats
  std::int64_t iterations;
};

study::Cell cellOf(int benchmark) {
  return {benchmark == 2 ? study::kTypeName<float> : study::kTypeName<double>,
          &study::kMethods[benchmark == 1 ? 1 : 0], Distribution::kRand15, 16};
}

struct CallCase {
  const char* what;
  std::vector<Call> calls;
  std::int64_t repetitions;
};

TEST(StudyProgress, CountsARepetitionForEachRunOfCallsWithRisingIterations) {
  const CallCase cases[] = {
      {"one benchmark, its iterations found", {{0, 1}, {0, 10}, {0, 100}}, 1},
      {"two benchmarks", {{0, 1}, {0, 10}, {1, 1}, {1, 10}}, 2},
      {"repeated in a row", {{0, 1}, {0, 10}, {0, 10}, {0, 10}}, 3},
      {"interleaved", {{0, 1}, {0, 10}, {1, 1}, {1, 8}, {0, 10}, {1, 8}}, 4},
      {"fewer iterations: a repetition of its own", {{0, 1}, {0, 10}, {0, 5}}, 2},
      {"the same on another type", {{0, 1}, {2, 10}}, 2},
  };
  const Progress::Clock::time_point start{};
  for (const CallCase& c : cases) {
    Progress progress({16, 16}, 2, start);
    for (const Call& call : c.calls)
      progress.called(cellOf(call.benchmark), call.iterations, start);
    progress.finished(start);
    EXPECT_EQ(progress.done(), c.repetitions) << c.what;
    EXPECT_EQ(progress.total(), 4) << c.what;
  }
}

TEST(StudyProgress, EstimatesEachSizeFromTheRepetitionsOfItsOwnSize) {
  const study::Method& method = study::kMethods[0];
  const Progress::Clock::time_point start{};
  // Two benchmarks of 16 and two of 1024, once each.
  Progress progress({16, 1024, 16, 1024}, 1, start);
  EXPECT_EQ(progress.line(start), "[0 of 4] 0:00 elapsed");

  progress.called({study::kTypeName<double>, &method, Distribution::kRand15, 16}, 1, start);
  progress.called({study::kTypeName<double>, &method, Distribution::kRand15, 1024}, 1,
                  start + seconds(2));
  // Nothing of 1024 done yet: every repetition counts as the mean of all, 2 s.
  ASSERT_TRUE(progress.left(start + seconds(2)));
  EXPECT_EQ(*progress.left(start + seconds(2)), seconds(6));
  EXPECT_EQ(progress.line(start + seconds(3)), "[1 of 4] 0:03 elapsed, at least 0:05 left");

  progress.called({study::kTypeName<double>, &method, Distribution::kRand31, 16}, 1,
                  start + seconds(12));
  // 16 takes 2 s, 1024 10 s: the 16 running for 1 s, then a 1024.
  EXPECT_EQ(*progress.left(start + seconds(13)), seconds(11));
  // A running repetition past its mean adds nothing.
  EXPECT_EQ(*progress.left(start + seconds(20)), seconds(10));

  progress.called({study::kTypeName<double>, &method, Distribution::kRand31, 1024}, 1,
                  start + seconds(14));
  progress.finished(start + seconds(3614));
  EXPECT_EQ(progress.line(start + seconds(3614)), "[4 of 4] 1:00:14 elapsed, about 0:00 left");
}

// A size not reached yet takes at least as long as the largest smaller one
// done: the estimate says it is a bound until every size has been seen.
TEST(StudyProgress, BoundsTheTimeOfSizesNotYetReachedByTheLargestDone) {
  const study::Method& method = study::kMethods[0];
  const Progress::Clock::time_point start{};
  Progress progress({16, 1024, 65536}, 1, start);
  progress.called({study::kTypeName<double>, &method, Distribution::kRand15, 16}, 1, start);
  progress.called({study::kTypeName<double>, &method, Distribution::kRand15, 1024}, 1,
                  start + seconds(1));
  progress.called({study::kTypeName<double>, &method, Distribution::kRand15, 65536}, 1,
                  start + seconds(4));
  EXPECT_EQ(progress.line(start + seconds(4)), "[2 of 3] 0:04 elapsed, at least 0:03 left");
  progress.finished(start + seconds(20));
  EXPECT_FALSE(progress.leftIsABound());
  EXPECT_EQ(progress.line(start + seconds(20)), "[3 of 3] 0:20 elapsed, about 0:00 left");
}

// The clock shows minutes and seconds under an hour, and hours from one on.
TEST(StudyProgress, ShowsHoursFromTheFirstFullHour) {
  const std::pair<int, const char*> cases[] = {
      {0, "0:00"},       {59, "0:59"},      {61, "1:01"},        {3599, "59:59"},
      {3600, "1:00:00"}, {3601, "1:00:01"}, {36000, "10:00:00"},
  };
  const Progress::Clock::time_point start{};
  for (const auto& [elapsed, shown] : cases) {
    const Progress progress({16}, 1, start);
    EXPECT_EQ(progress.line(start + seconds(elapsed)),
              "[0 of 1] " + std::string(shown) + " elapsed");
  }
}

}  // namespace
