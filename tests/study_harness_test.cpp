// The study's harness, through its own list of methods and dispatch, on small
// inputs: what each method leaves behind, what a drain pops, what the timed
// runs start from and the counts the benchmarks report.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/bits.h"

namespace {

using study::Distribution;
using Values = std::vector<double>;

// Every size up to a few levels, and some between powers of two.
std::vector<std::size_t> smallSizes() {
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 40; ++n) sizes.push_back(n);
  for (std::size_t n : {63, 64, 65, 100, 257}) sizes.push_back(n);
  return sizes;
}

Values sorted(Values values, bool largestFirst) {
  if (largestFirst) {
    std::sort(values.begin(), values.end(), std::greater<double>());
  } else {
    std::sort(values.begin(), values.end());
  }
  return values;
}

class Recorder : public study::Observer {
 public:
  Values pops;
  void popped(double top) override { pops.push_back(top); }
};

// Runs method as timed and as observed on copies of its prepared input;
// both must leave the same bits, being the same code (for the standard
// library's methods, what the elements that count their moves leave).
Values runBothWays(const study::Method& method, const Values& prepared, Recorder& recorder,
                   const std::string& where) {
  Values timed = prepared;
  Values observed = prepared;
  const auto n = static_cast<std::int32_t>(prepared.size());
  method.run(timed.data(), n);
  method.observe(observed.data(), n, recorder);
  EXPECT_EQ(bitsOf(timed), bitsOf(observed)) << where;
  return timed;
}

TEST(StudyHarness, EveryBuildLeavesAHeapOfItsInputAndPopsNothing) {
  for (const study::Method& method : study::kMethods) {
    if (method.drains) continue;
    for (Distribution d : study::kDistributions)
      for (std::size_t n : smallSizes()) {
        const std::string where =
            std::string(method.name) + " on " + study::nameOf(d) + ", n = " + std::to_string(n);
        const Values input = study::makeData(d, n);
        Recorder recorder;
        const Values built = runBothWays(method, input, recorder, where);
        ASSERT_TRUE(std::is_heap(built.begin(), built.end())) << where;
        ASSERT_EQ(sorted(built, false), sorted(input, false)) << where;
        ASSERT_TRUE(recorder.pops.empty()) << where;
      }
  }
}

TEST(StudyHarness, EveryDrainStartsFromAHeapAndPopsEveryElementLargestFirst) {
  for (const study::Method& method : study::kMethods) {
    if (!method.drains) continue;
    for (Distribution d : study::kDistributions)
      for (std::size_t n : smallSizes()) {
        const std::string where =
            std::string(method.name) + " on " + study::nameOf(d) + ", n = " + std::to_string(n);
        const Values input = study::makeData(d, n);
        const Values prepared = study::makeBatch(method, d, n, 1);
        ASSERT_TRUE(std::is_heap(prepared.begin(), prepared.end())) << where;
        ASSERT_EQ(sorted(prepared, false), sorted(input, false)) << where;
        Recorder recorder;
        runBothWays(method, prepared, recorder, where);
        ASSERT_EQ(recorder.pops, sorted(input, true)) << where;
      }
  }
}

TEST(StudyHarness, BatchesHoldOtherSamplesEachPreparedForTheMethod) {
  constexpr std::size_t n = 50;
  constexpr std::size_t copies = 3;
  for (const study::Method& method : study::kMethods) {
    const Values batch = study::makeBatch(method, Distribution::kRand15, n, copies);
    ASSERT_EQ(batch.size(), n * copies) << method.name;
    for (std::size_t c = 0; c < copies; ++c) {
      Values expected = study::makeData(Distribution::kRand15, n, static_cast<std::uint32_t>(c));
      study::prepare(method, expected);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), batch.begin() + c * n))
          << method.name << ", copy " << c;
    }
  }
}

// Asked in increasing n, so that an answer kept from a smaller size, or from
// another method or input, would show.
TEST(StudyHarness, ReportedCountsAreTheCountingRunsPerElement) {
  for (const study::Method& method : study::kMethods) {
    for (Distribution d : study::kDistributions)
      for (std::int32_t n : {16, 17, 100, 1000}) {
        const std::string where =
            std::string(method.name) + " on " + study::nameOf(d) + ", n = " + std::to_string(n);
        const study::Counts counts =
            study::countOperations(method, study::makeData(d, static_cast<std::size_t>(n)));
        for (int ask = 0; ask < 2; ++ask) {
          const study::PerElement reported = study::countsPerElement(method, d, n);
          EXPECT_EQ(reported.comparisons, static_cast<double>(counts.comparisons) / n) << where;
          EXPECT_EQ(reported.exchanges, static_cast<double>(counts.exchanges) / n) << where;
          EXPECT_EQ(reported.moves, static_cast<double>(counts.moves) / n) << where;
        }
      }
  }
}

}  // namespace
