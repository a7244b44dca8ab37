// The study's harness, through its own list of methods and dispatch, on small
// inputs: what each method leaves behind, what a drain pops, what the timed
// runs start from and the counts the benchmarks report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    if (method.drains || !method.isHeapMethod()) continue;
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

// The floor reads and writes back every element: every bit as it was, the
// signed zeros' and NaNs' too, and nothing popped.
TEST(StudyHarness, TheFloorLeavesEveryBitAsItWas) {
  const Values strange = {-0.0, 0.0, std::nan(""), -std::nan(""), -1.5, 3.0, -0.0};
  for (const study::Method& method : study::kMethods) {
    if (method.isHeapMethod()) continue;
    for (Distribution d : study::kDistributions)
      for (std::size_t n : smallSizes()) {
        const std::string where =
            std::string(method.name) + " on " + study::nameOf(d) + ", n = " + std::to_string(n);
        const Values input = study::makeData(d, n);
        Recorder recorder;
        ASSERT_EQ(bitsOf(runBothWays(method, input, recorder, where)), bitsOf(input)) << where;
        ASSERT_TRUE(recorder.pops.empty()) << where;
      }
    Recorder recorder;
    EXPECT_EQ(bitsOf(runBothWays(method, strange, recorder, method.name)), bitsOf(strange))
        << method.name;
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

// Every size's pool holds two samples at least, and elements enough that the
// branch predictor keeps none of them: as many as the smallest arrays' pool,
// which is all elements, and no sample more than that takes.
TEST(StudyHarness, PoolsHoldTwoSamplesAtLeastAndAsManyElementsAsTheSmallest) {
  const std::size_t elements = study::poolSamples(1);
  for (std::int32_t size : study::studySizes()) {
    const auto n = static_cast<std::size_t>(size);
    const std::size_t samples = study::poolSamples(n);
    EXPECT_GE(samples, 2u) << "n = " << n;
    EXPECT_GE(samples * n, elements) << "n = " << n;
    if (samples > 2) {
      EXPECT_LT((samples - 1) * n, elements) << "n = " << n;
    }
  }
}

struct PoolCase {
  std::size_t n;
  std::size_t samples;
};

// Refills, on every input, a pool of a few samples each numbered by its
// values, whatever their distribution: each run's array must be the next
// sample in turn, so no run starts where the one before it did, and the
// pool comes round again; where samples do not differ, every refill scrubs.
TEST(StudyHarness, PoolsHandEachRunTheNextSampleAndScrubWhereSamplesAreAlike) {
  const PoolCase cases[] = {{16, 4097}, {1000, 67}, {70000, 3}, {65536, 2}};
  for (Distribution d : study::kDistributions)
    for (const PoolCase& c : cases) {
      const std::string where = std::string(study::nameOf(d)) + ", n = " + std::to_string(c.n);
      Values samples(c.n * c.samples);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i / c.n);
      const bool scrub = !study::variesBySample(d);
      study::Pool pool(samples, c.n, scrub);
      ASSERT_GE(pool.arrays(), 1u) << where;
      ASSERT_LE(pool.arrays() * c.n, std::max<std::size_t>(c.n, 1u << 16)) << where;
      std::size_t run = 0;
      const std::size_t refills = 2 * c.samples / pool.arrays() + 2;  // round the pool twice
      for (std::size_t refill = 1; refill <= refills; ++refill) {
        pool.refill();
        ASSERT_EQ(pool.scrubs(), scrub ? refill : 0) << where;
        for (std::size_t i = 0; i < pool.arrays(); ++i, ++run) {
          const double* values = pool.array(i);
          const auto expected = static_cast<double>(run % c.samples);
          ASSERT_TRUE(std::all_of(values, values + c.n, [&](double v) { return v == expected; }))
              << where << ", run " << run;
        }
      }
    }
}

// What a benchmark's timed runs start from: a pool of the method's prepared
// samples, which no two runs in a row share.
TEST(StudyHarness, TimedRunsInARowStartFromOtherValuesWhereTheInputIsRandom) {
  const study::Method& drain = *std::find_if(std::begin(study::kMethods), std::end(study::kMethods),
                                             [](const study::Method& m) { return m.drains; });
  for (Distribution d : study::kDistributions)
    for (std::size_t n : {std::size_t{100}, std::size_t{1} << 16}) {
      const std::string where = std::string(study::nameOf(d)) + ", n = " + std::to_string(n);
      study::Pool pool(study::makeBatch(drain, d, n, study::poolSamples(n)), n,
                       !study::variesBySample(d));
      Values before;
      for (std::size_t refill = 0; refill < 3; ++refill) {
        pool.refill();
        for (std::size_t i = 0; i < pool.arrays(); ++i) {
          const Values values(pool.array(i), pool.array(i) + n);
          ASSERT_TRUE(std::is_heap(values.begin(), values.end())) << where;
          if (!before.empty()) {
            ASSERT_EQ(values != before, study::variesBySample(d)) << where;
          }
          before = values;
        }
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
        const sift::Counts counts =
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
