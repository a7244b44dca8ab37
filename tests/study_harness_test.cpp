// The study's harness, through its own list of methods and dispatch, on small
// inputs: what each method leaves behind, what a drain pops, what the timed
// runs start from and the counts the benchmarks report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/bits.h"
#include "tests/typed_elements.h"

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

// The elements' bits, sorted: equal for two arrays of the same elements.
template <class T>
auto sortedBits(const std::vector<T>& values) {
  auto bits = elementBits(values);
  std::sort(bits.begin(), bits.end());
  return bits;
}

// The elements' keys, in their order.
template <class T>
auto keysOf(const std::vector<T>& values) {
  std::vector<std::decay_t<decltype(tests::keyOf(std::declval<const T&>()))>> keys;
  for (const T& value : values) keys.push_back(tests::keyOf(value));
  return keys;
}

// The elements' keys, largest first: the order in which a drain pops them.
template <class T>
auto keysLargestFirst(const std::vector<T>& values) {
  auto keys = keysOf(values);
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return b < a; });
  return keys;
}

template <class T>
class Recorder : public study::Observer<T> {
 public:
  std::vector<T> pops;
  void popped(const T& top) override { pops.push_back(top); }
};

// Runs method as timed and as observed on copies of its prepared input;
// both must leave the same bits, being the same code (for the standard
// library's methods, what the elements that count their moves leave).
template <class T>
std::vector<T> runBothWays(const study::Method& method, const std::vector<T>& prepared,
                           Recorder<T>& recorder, const std::string& where) {
  std::vector<T> timed = prepared;
  std::vector<T> observed = prepared;
  const auto n = static_cast<std::int32_t>(prepared.size());
  method.on<T>().run(timed.data(), n);
  method.on<T>().observe(observed.data(), n, recorder);
  EXPECT_EQ(elementBits(timed), elementBits(observed)) << where;
  return timed;
}

template <class T>
std::string whereOf(const study::Method& method, Distribution d, std::size_t n) {
  return std::string(study::kTypeName<T>) + "/" + method.name + " on " + study::nameOf(d) +
         ", n = " + std::to_string(n);
}

// Each test on every element type, through every method.
template <class T>
class StudyHarness : public testing::Test {};
TYPED_TEST_SUITE(StudyHarness, tests::ElementTypes, tests::TypeNames);

TYPED_TEST(StudyHarness, EveryBuildLeavesAHeapOfItsInputAndPopsNothing) {
  using T = TypeParam;
  for (const study::Method& method : study::kMethods) {
    if (method.drains || !method.isHeapMethod()) continue;
    for (Distribution d : study::kDistributions)
      for (std::size_t n : smallSizes()) {
        const std::string where = whereOf<T>(method, d, n);
        const std::vector<T> input = study::makeData<T>(d, n);
        Recorder<T> recorder;
        const std::vector<T> built = runBothWays(method, input, recorder, where);
        ASSERT_TRUE(std::is_heap(built.begin(), built.end())) << where;
        ASSERT_EQ(sortedBits(built), sortedBits(input)) << where;
        ASSERT_TRUE(recorder.pops.empty()) << where;
      }
  }
}

TYPED_TEST(StudyHarness, EveryDrainStartsFromAHeapAndPopsEveryElementLargestFirst) {
  using T = TypeParam;
  for (const study::Method& method : study::kMethods) {
    if (!method.drains) continue;
    for (Distribution d : study::kDistributions)
      for (std::size_t n : smallSizes()) {
        const std::string where = whereOf<T>(method, d, n);
        const std::vector<T> input = study::makeData<T>(d, n);
        const std::vector<T> prepared = study::makeBatch<T>(method, d, n, 1);
        ASSERT_TRUE(std::is_heap(prepared.begin(), prepared.end())) << where;
        ASSERT_EQ(sortedBits(prepared), sortedBits(input)) << where;
        Recorder<T> recorder;
        runBothWays(method, prepared, recorder, where);
        ASSERT_EQ(sortedBits(recorder.pops), sortedBits(input)) << where;
        ASSERT_EQ(keysOf(recorder.pops), keysLargestFirst(input)) << where;
      }
  }
}

// The floor reads and writes back every element: every bit as it was, the
// signed zeros' and NaNs' too on the types that have them, and nothing
// popped.
TYPED_TEST(StudyHarness, TheFloorLeavesEveryBitAsItWas) {
  using T = TypeParam;
  const Values strange = {-0.0, 0.0, std::nan(""), -std::nan(""), -1.5, 3.0, -0.0};
  for (const study::Method& method : study::kMethods) {
    if (method.isHeapMethod()) continue;
    for (Distribution d : study::kDistributions)
      for (std::size_t n : smallSizes()) {
        const std::string where = whereOf<T>(method, d, n);
        const std::vector<T> input = study::makeData<T>(d, n);
        Recorder<T> recorder;
        ASSERT_EQ(elementBits(runBothWays(method, input, recorder, where)), elementBits(input))
            << where;
        ASSERT_TRUE(recorder.pops.empty()) << where;
      }
    if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, study::Record>) {
      std::vector<T> strangeOnes;
      for (std::size_t i = 0; i < strange.size(); ++i)
        strangeOnes.push_back(
            study::elementOf(strange[i], Distribution::kRand31, i, study::TypeTag<T>{}));
      Recorder<T> recorder;
      EXPECT_EQ(elementBits(runBothWays(method, strangeOnes, recorder, method.name)),
                elementBits(strangeOnes))
          << method.name;
    }
  }
}

TYPED_TEST(StudyHarness, BatchesHoldOtherSamplesEachPreparedForTheMethod) {
  using T = TypeParam;
  constexpr std::size_t n = 50;
  constexpr std::size_t copies = 3;
  for (const study::Method& method : study::kMethods) {
    const std::vector<T> batch = study::makeBatch<T>(method, Distribution::kRand15, n, copies);
    ASSERT_EQ(batch.size(), n * copies) << method.name;
    for (std::size_t c = 0; c < copies; ++c) {
      std::vector<T> expected =
          study::makeData<T>(Distribution::kRand15, n, static_cast<std::uint32_t>(c));
      study::prepare(method, expected);
      EXPECT_EQ(elementBits(std::vector<T>(batch.begin() + c * n, batch.begin() + (c + 1) * n)),
                elementBits(expected))
          << method.name << ", copy " << c;
    }
  }
}

// Every size's pool holds two samples at least, and elements enough that the
// branch predictor keeps none of them: as many as the smallest arrays' pool,
// which is all elements, and no sample more than that takes.
TEST(StudyPools, HoldTwoSamplesAtLeastAndAsManyElementsAsTheSmallest) {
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
TEST(StudyPools, HandEachRunTheNextSampleAndScrubWhereSamplesAreAlike) {
  const PoolCase cases[] = {{16, 4097}, {1000, 67}, {70000, 3}, {65536, 2}};
  for (Distribution d : study::kDistributions)
    for (const PoolCase& c : cases) {
      const std::string where = std::string(study::nameOf(d)) + ", n = " + std::to_string(c.n);
      Values samples(c.n * c.samples);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i / c.n);
      const bool scrub = !study::variesBySample(d);
      study::Pool<double> pool(samples, c.n, scrub);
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
TYPED_TEST(StudyHarness, TimedRunsInARowStartFromOtherValuesWhereTheInputIsRandom) {
  using T = TypeParam;
  const study::Method& drain = *std::find_if(std::begin(study::kMethods), std::end(study::kMethods),
                                             [](const study::Method& m) { return m.drains; });
  for (Distribution d : study::kDistributions)
    for (std::size_t n : {std::size_t{100}, std::size_t{1} << 16}) {
      const std::string where = whereOf<T>(drain, d, n);
      study::Pool<T> pool(study::makeBatch<T>(drain, d, n, study::poolSamples(n)), n,
                          !study::variesBySample(d));
      std::vector<T> before;
      for (std::size_t refill = 0; refill < 3; ++refill) {
        pool.refill();
        for (std::size_t i = 0; i < pool.arrays(); ++i) {
          const std::vector<T> values(pool.array(i), pool.array(i) + n);
          ASSERT_TRUE(std::is_heap(values.begin(), values.end())) << where;
          if (!before.empty()) {
            ASSERT_EQ(elementBits(values) != elementBits(before), study::variesBySample(d))
                << where;
          }
          before = values;
        }
      }
    }
}

// Asked in increasing n, so that an answer kept from a smaller size, or from
// another method or input, would show.
TYPED_TEST(StudyHarness, ReportedCountsAreTheCountingRunsPerElement) {
  using T = TypeParam;
  for (const study::Method& method : study::kMethods) {
    for (Distribution d : study::kDistributions)
      for (std::int32_t n : {16, 17, 100, 1000}) {
        const std::string where = whereOf<T>(method, d, static_cast<std::size_t>(n));
        const sift::Counts counts =
            study::countOperations(method, study::makeData<T>(d, static_cast<std::size_t>(n)));
        for (int ask = 0; ask < 2; ++ask) {
          const study::PerElement reported = study::countsPerElement<T>(method, d, n);
          EXPECT_EQ(reported.comparisons, static_cast<double>(counts.comparisons) / n) << where;
          EXPECT_EQ(reported.exchanges, static_cast<double>(counts.exchanges) / n) << where;
          EXPECT_EQ(reported.moves, static_cast<double>(counts.moves) / n) << where;
        }
      }
  }
}

}  // namespace
