// The study's inputs, its counts held against counts by hand, and every
// engineered method against its plain form, in counts and in bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/example_count.h"
#include "study/counts.h"
#include "study/grid.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/bits.h"
#include "tests/method_named.h"
#include "tests/typed_elements.h"

namespace study {
void PrintTo(Distribution distribution, std::ostream* os) { *os << nameOf(distribution); }
}  // namespace study

namespace {

using study::Distribution;

struct CountCase {
  const char* method;
  std::vector<double> values;
  sift::Counts expected;
};

// Counted by hand: comparisons and exchanges from the rules, moves from what
// each routine does (a step onto leaves is always a swap, three moves; a sift
// that moves a hole k levels makes k + 2; the plain methods swap, three moves
// each).
TEST(StudyCounts, MatchHandCountsOnSmallFixtures) {
  const CountCase cases[] = {
      {"bottom_up", {}, {0, 0, 0}},
      {"bottom_up", {7}, {0, 0, 0}},
      {"bottom_up", {1, 2}, {1, 1, 3}},     // only a left child: one comparison
      {"bottom_up", {1, 3, 2}, {2, 1, 3}},  // pick the child, then the swap test
      {"bottom_up", {5, 5, 5}, {2, 0, 3}},  // equal: compared, swapped with itself
      {"bottom_up", {1, 2, 3, 4, 5, 6, 7}, {8, 4, 12}},
      {"bottom_up", {7, 1, 2, 3, 4, 5, 6}, {6, 2, 12}},  // the root stays; both steps write
      // Nodes 3..6 are skipped as a four that stays (8 comparisons), 1 and 2
      // stay after two steps each (2 comparisons, 6 moves), and the root
      // sinks one level and stops above two more: 4 comparisons, 3 moves,
      // whatever its sift writes once the value has stopped.
      {"bottom_up", {8, 9, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1, 1}, {16, 1, 15}},
      {"top_down", {1, 2, 3}, {2, 2, 6}},  // 2 rises, then 3 rises
      {"top_down", {3, 2, 1}, {2, 0, 0}},
      {"top_down", {1, 2, 3, 4}, {4, 4, 10}},  // 4 climbs two levels: four moves
      {"drain", {1}, {0, 0, 2}},               // the last element set aside and written back
      {"drain", {2, 1}, {0, 0, 4}},            // what remains after each pop has no children
      {"drain", {1, 2, 3}, {1, 1, 7}},         // heap [3, 2, 1]: pop 3, then 1 sinks below 2
      {"drain", {1, 2, 3, 4}, {3, 2, 10}},     // heap [4, 2, 3, 1]: 1 sinks under 3, then 2
      {"bottom_up_plain", {5, 5, 5}, {2, 0, 0}},
      {"bottom_up_plain", {7, 1, 2, 3, 4, 5, 6}, {6, 2, 6}},
      {"top_down_plain", {1, 2, 3, 4}, {4, 4, 12}},
      {"drain_plain", {1}, {0, 0, 1}},  // the last element moves to the root
      {"drain_plain", {1, 2, 3, 4}, {3, 2, 10}},
      // The leaf searches: one comparison a level down to a leaf, then one a
      // level back up to the value's place. The engineered ones write every
      // slot of a path one or two levels long, due or not (a value set aside
      // and a write a slot), and nothing where a longer one leaves the value.
      {"leaf_search", {5, 5, 5}, {2, 0, 3}},
      {"leaf_search", {1, 2, 3, 4, 5, 6, 7}, {7, 4, 10}},
      {"leaf_search", {7, 6, 5, 4, 3, 2, 1}, {8, 0, 10}},  // each value climbs back to its slot
      {"leaf_search", {1, 7, 2, 3, 4, 5, 6}, {7, 3, 10}},
      {"leaf_search_plain", {5, 5, 5}, {2, 0, 0}},
      {"leaf_search_plain", {1, 2, 3, 4, 5, 6, 7}, {7, 4, 12}},
      // Slot 1 stays, so the root's search knows which of its children won;
      // the root's sift is a search of its own, two levels down and back.
      {"mcdiarmid_reed", {1, 7, 2, 3, 4, 5, 6}, {6, 3, 10}},
      {"mcdiarmid_reed", {7, 6, 5, 4, 3, 2, 1}, {7, 0, 6}},
      {"mcdiarmid_reed_plain", {1, 7, 2, 3, 4, 5, 6}, {6, 3, 9}},
      // Pops of the heap [5, 4, 3, 2, 1]: 1 sinks two levels, the second to a
      // lone child (the leaf search: one comparison down and one back), then
      // one level, then one to a lone child.
      {"drain", {5, 4, 3, 2, 1}, {6, 4, 14}},
      {"drain_leaf_search", {5, 4, 3, 2, 1}, {5, 4, 14}},
      {"drain_leaf_search_plain", {5, 4, 3, 2, 1}, {5, 4, 17}},
#ifdef __GLIBCXX__
      // As libstdc++ does it: the value set aside is moved into each
      // function it is passed to, by value, as well.
      {"std_make_heap", {1, 2}, {1, 0, 5}},
      {"std_make_heap", {1, 2, 3}, {2, 0, 5}},
      {"std_push_heap", {1, 2}, {1, 0, 4}},
      {"std_pop_heap", {1, 2}, {0, 0, 5}},  // heap [2, 1]: 2 to the end, 1 back to the root
#endif
  };
  for (const CountCase& c : cases) {
    const sift::Counts counts = study::countOperations(methodNamed(c.method), c.values);
    EXPECT_EQ(counts.comparisons, c.expected.comparisons)
        << c.method << ", n = " << c.values.size();
    EXPECT_EQ(counts.exchanges, c.expected.exchanges) << c.method << ", n = " << c.values.size();
    EXPECT_EQ(counts.moves, c.expected.moves) << c.method << ", n = " << c.values.size();
  }
}

// What method leaves of values, run as timed from what it starts from.
template <class T>
std::vector<T> runTimed(const study::Method& method, std::vector<T> values) {
  study::prepare(method, values);
  method.on<T>().run(values.data(), static_cast<std::int32_t>(values.size()));
  return values;
}

// Every size up to a few levels, and a few larger.
std::vector<std::size_t> someSizes() {
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 130; ++n) sizes.push_back(n);
  sizes.push_back(1000);
  sizes.push_back(4097);
  return sizes;
}

// Where a test of method on type T fails.
template <class T>
std::string whereOf(const study::Method& method, std::size_t n) {
  return std::string(study::kTypeName<T>) + "/" + method.name + ", n = " + std::to_string(n);
}

// Calls f(method, values, where) for each engineered method on the values of
// distribution at each of sizes, on every element type; where names the
// case. A fatal failure in f ends that type's cases.
template <class F>
void forEachEngineeredCase(Distribution distribution, const std::vector<std::size_t>& sizes, F f) {
  study::forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    for (std::size_t n : sizes) {
      const std::vector<T> values = study::makeData<T>(distribution, n);
      for (const study::Method& method : study::kMethods) {
        if (method.family != study::Family::kEngineered) continue;
        f(method, values, whereOf<T>(method, n));
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  });
}

class StudyCountsOn : public testing::TestWithParam<Distribution> {};

// Each engineered method makes the comparisons and exchanges of the rules,
// as its plain form counts them (the plain forms' own counts are held to the
// hand counts above), on every element type.
TEST_P(StudyCountsOn, MatchThePlainRulesAtEverySmallSize) {
  forEachEngineeredCase(
      GetParam(), someSizes(),
      [](const study::Method& method, const auto& values, const std::string& where) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        const sift::Counts counts = study::countOperations(method, values);
        const sift::Counts expected =
            study::countOperations(*study::plainFormOf<T>(method), values);
        ASSERT_EQ(counts.comparisons, expected.comparisons) << where;
        ASSERT_EQ(counts.exchanges, expected.exchanges) << where;
      });
}

// Every bit where the plain method leaves it, a record's payload too;
// tests/heap_differential_test.cpp holds the methods to the same on signed
// zeros and NaNs, and pop by pop.
TEST_P(StudyCountsOn, EveryMethodLeavesTheBitsOfItsPlainMethod) {
  std::vector<std::size_t> sizes = someSizes();
  sizes.push_back(static_cast<std::size_t>(exampleCount));
  forEachEngineeredCase(
      GetParam(), sizes,
      [](const study::Method& method, const auto& values, const std::string& where) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        // Where T owns memory, a plain drain leaves moved-from elements, and the
        // engineered ones the pops (tests/element_types_test.cpp holds those).
        if (method.drains && !std::is_trivially_copyable<T>::value) return;
        ASSERT_EQ(elementBits(runTimed(method, values)),
                  elementBits(runTimed(*study::plainFormOf<T>(method), values)))
            << where;
      });
}

// What a method leaves: for a drain, the keys it pops, in order; for a
// build, its heap's elements' bits, sorted, or nothing where it leaves no
// heap. (Equal keys may leave in another order, a record's payloads show.)
template <class T>
std::vector<std::string> jobDone(const study::Method& method, std::vector<T> values) {
  struct Pops : study::Observer<T> {
    std::vector<T> values;
    void popped(const T& top) override { values.push_back(top); }
  } pops;
  study::prepare(method, values);
  method.on<T>().observe(values.data(), static_cast<std::int32_t>(values.size()), pops);
  std::vector<std::string> done;
  if (method.drains) {
    for (const T& top : pops.values) done.push_back(testing::PrintToString(tests::keyOf(top)));
    return done;
  }
  if (!std::is_heap(values.begin(), values.end())) return {};
  for (const auto& bits : elementBits(values)) done.push_back(testing::PrintToString(bits));
  std::sort(done.begin(), done.end());
  return done;
}

// Each engineered method's counterpart does its job: the same keys popped
// in the same order, or a heap of the same elements.
TEST_P(StudyCountsOn, EachEngineeredMethodsCounterpartDoesItsJob) {
  forEachEngineeredCase(
      GetParam(), someSizes(),
      [](const study::Method& method, const auto& values, const std::string& where) {
        ASSERT_EQ(jobDone(methodNamed(method.counterpart), values), jobDone(method, values))
            << where << " against " << method.counterpart;
      });
}

// The comparisons counted of the standard library's methods stay within what
// the C++ standard allows each: 3n for std::make_heap, log2(i) for a push
// onto i elements, 2 log2(i) for a pop of i. (The harness's tests see that
// counting them changes nothing they do.)
TEST_P(StudyCountsOn, TheStandardLibrarysComparisonsKeepTheStandardsBounds) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    for (std::size_t n : someSizes()) {
      const std::vector<T> values = study::makeData<T>(GetParam(), n);
      double pushBound = 0;
      double popBound = 0;
      for (std::size_t i = 2; i <= n; ++i) {
        pushBound += std::log2(static_cast<double>(i));
        popBound += 2 * std::log2(static_cast<double>(i));
      }
      const std::map<std::string, double> bounds = {
          {"std_make_heap", 3.0 * n}, {"std_push_heap", pushBound}, {"std_pop_heap", popBound}};
      for (const study::Method& method : study::kMethods) {
        if (method.family != study::Family::kStandardLibrary) continue;
        ASSERT_EQ(bounds.count(method.name), 1u)
            << "no bound here for the standard library's " << method.name
            << ": add the one the C++ standard gives it";
        ASSERT_LE(study::countOperations(method, values).comparisons, bounds.at(method.name))
            << whereOf<T>(method, n);
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Distributions, StudyCountsOn, testing::ValuesIn(study::kDistributions),
                         [](const testing::TestParamInfo<Distribution>& info) {
                           return std::string(study::nameOf(info.param));
                         });

bool isWhole(double v) { return v == static_cast<double>(static_cast<long long>(v)); }

TEST(StudyData, EachDistributionHasItsShape) {
  constexpr std::size_t n = 5000;
  const auto data = [](Distribution d) { return study::makeData(d, n); };

  for (Distribution d : {Distribution::kRand15, Distribution::kRand31, Distribution::kFour}) {
    const std::vector<double> v = data(d);
    const double top = d == Distribution::kRand15   ? 32767.0
                       : d == Distribution::kRand31 ? 2147483647.0
                                                    : 3.0;
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [&](double x) {
      return x >= 0 && x <= top && isWhole(x);
    })) << study::nameOf(d);
    // Spread over the range, not bunched at one end.
    EXPECT_GT(*std::max_element(v.begin(), v.end()), 0.9 * top) << study::nameOf(d);
    EXPECT_LT(*std::min_element(v.begin(), v.end()), 0.1 * top + 0.5) << study::nameOf(d);
  }
  for (const auto& [d, keys] : {std::pair{Distribution::kFour, 4}, {Distribution::kSixteen, 16}}) {
    std::vector<double> v = data(d);
    // Spread at random: not in runs, nor in any order.
    EXPECT_FALSE(std::is_sorted(v.begin(), v.begin() + 64)) << study::nameOf(d);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(std::unique(v.begin(), v.end()) - v.begin(), keys) << study::nameOf(d);
    EXPECT_EQ(v.front(), 0.0) << study::nameOf(d);
  }

  const std::vector<double> ascending = data(Distribution::kAscending);
  const std::vector<double> descending = data(Distribution::kDescending);
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  EXPECT_EQ(ascending.front(), 0.0);
  EXPECT_EQ(ascending.back(), n - 1.0);
  EXPECT_TRUE(std::equal(ascending.begin(), ascending.end(), descending.rbegin()));
  const std::vector<double> equal = data(Distribution::kEqual);
  EXPECT_EQ(std::count(equal.begin(), equal.end(), equal.front()), static_cast<long>(n));

  // The pipe organ rises from 0 to the middle and falls back to 0.
  for (std::size_t size : {n, n + 1}) {
    const std::vector<double> organ = study::makeData(Distribution::kOrgan, size);
    const auto peak = organ.begin() + static_cast<std::ptrdiff_t>((size + 1) / 2);
    EXPECT_TRUE(std::is_sorted(organ.begin(), peak)) << size;
    EXPECT_TRUE(std::is_sorted(organ.rbegin(), std::make_reverse_iterator(peak))) << size;
    EXPECT_EQ(organ.front(), 0.0) << size;
    EXPECT_EQ(organ.back(), 0.0) << size;
    EXPECT_EQ(*std::max_element(organ.begin(), organ.end()), static_cast<double>((size - 1) / 2))
        << size;
  }

  // Already a heap, of rand31's values, and of no simpler order.
  std::vector<double> heaped = data(Distribution::kHeaped);
  EXPECT_TRUE(std::is_heap(heaped.begin(), heaped.end()));
  EXPECT_FALSE(std::is_sorted(heaped.rbegin(), heaped.rend()));
  std::vector<double> rand31 = data(Distribution::kRand31);
  std::sort(heaped.begin(), heaped.end());
  std::sort(rand31.begin(), rand31.end());
  EXPECT_EQ(heaped, rand31);
}

TEST(StudyData, IsTheSameOnEveryCallAndAPrefixOfLargerSizes) {
  for (Distribution d : study::kDistributions) {
    const std::vector<double> small = study::makeData(d, 100);
    EXPECT_EQ(small, study::makeData(d, 100)) << study::nameOf(d);
    // These count down from n - 1, turn at the middle, or are a heap of all n.
    if (d == Distribution::kDescending || d == Distribution::kOrgan || d == Distribution::kHeaped)
      continue;
    const std::vector<double> large = study::makeData(d, 1000);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), large.begin())) << study::nameOf(d);
  }
}

// The harness scrubs the branch predictor where it finds that samples do not
// differ; the ordered and constant inputs are the only ones so (a heap of
// random values is not ordered).
TEST(StudyData, SamplesDifferWhereTheDistributionSaysTheyVary) {
  for (Distribution d : study::kDistributions) {
    const bool ordered = d == Distribution::kAscending || d == Distribution::kDescending ||
                         d == Distribution::kEqual || d == Distribution::kOrgan;
    EXPECT_EQ(study::variesBySample(d), !ordered) << study::nameOf(d);
    EXPECT_EQ(study::makeData(d, 200, 0) != study::makeData(d, 200, 1), study::variesBySample(d))
        << study::nameOf(d);
    EXPECT_EQ(study::makeData(d, 200, 0), study::makeData(d, 200)) << study::nameOf(d);
  }
}

// Normal with mean 0 and spread 1: the moments, and the shares within one,
// two and three standard deviations, each within a few of its standard
// errors at this size; almost no ties, and the same in every run.
TEST(StudyData, GaussIsNormalWithMeanZeroAndSpreadOne) {
  constexpr std::size_t n = 200000;
  for (std::uint32_t sample : {0u, 1u}) {
    const std::vector<double> v = study::makeData(Distribution::kGauss, n, sample);
    ASSERT_EQ(v, study::makeData(Distribution::kGauss, n, sample));
    double sum = 0;
    double squares = 0;
    double within[3] = {0, 0, 0};
    for (double x : v) {
      sum += x;
      squares += x * x;
      for (int k = 0; k < 3; ++k) within[k] += std::fabs(x) < k + 1;
    }
    const double mean = sum / n;
    const double spread = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.01) << "sample " << sample;
    EXPECT_NEAR(spread, 1.0, 0.01) << "sample " << sample;
    const double normal[3] = {0.6827, 0.9545, 0.9973};
    const double tolerance[3] = {0.005, 0.003, 0.001};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(within[k] / n, normal[k], tolerance[k])
          << "within " << k + 1 << " standard deviations, sample " << sample;
    std::vector<double> distinct = v;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), n - n / 1000) << "sample " << sample;
  }
}

// Whether T holds every key of the distribution exactly: floats round
// rand31's keys above 2^24 and gauss's, 32-bit integers round gauss's.
template <class T>
bool holdsExactly(Distribution d) {
  if (std::is_same_v<T, float>)
    return d != Distribution::kRand31 && d != Distribution::kHeaped && d != Distribution::kGauss;
  if (std::is_same_v<T, std::int32_t>) return d != Distribution::kGauss;
  return true;
}

template <class T>
class StudyDataOn : public testing::Test {};
TYPED_TEST_SUITE(StudyDataOn, tests::ElementTypes, tests::TypeNames);

// Every input means on every type what it means on doubles: elements compare
// as the keys they stand for do, ties tie, and no two keys swap order where
// the type rounds them; so `four` has four distinct elements, `equal` one,
// `ascending` ascends and `heaped` is a heap.
TYPED_TEST(StudyDataOn, EveryInputKeepsItsKeysOrderAndTies) {
  using T = TypeParam;
  constexpr std::size_t n = 3000;
  for (Distribution d : study::kDistributions) {
    const std::vector<double> keys = study::makeKeys(d, n);
    const std::vector<T> values = study::makeData<T>(d, n);
    ASSERT_EQ(values.size(), n) << study::nameOf(d);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return keys[i] < keys[j]; });
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const std::size_t i = order[k], j = order[k + 1];
      const std::string where = std::string(study::nameOf(d)) + ", slots " + std::to_string(i) +
                                " and " + std::to_string(j);
      ASSERT_FALSE(values[j] < values[i]) << where;
      if (keys[i] == keys[j]) {
        ASSERT_FALSE(values[i] < values[j]) << where;
      } else if (holdsExactly<T>(d)) {
        ASSERT_TRUE(values[i] < values[j]) << where;
      }
    }
    if (d == Distribution::kAscending) {
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
    if (d == Distribution::kHeaped) {
      EXPECT_TRUE(std::is_heap(values.begin(), values.end()));
    }
  }
}

// The same elements for the same arguments, other ones for another sample
// where the input varies by sample.
TYPED_TEST(StudyDataOn, IsTheSameForTheSameSample) {
  using T = TypeParam;
  for (Distribution d : study::kDistributions) {
    const auto first = elementBits(study::makeData<T>(d, 500, 0));
    EXPECT_EQ(first, elementBits(study::makeData<T>(d, 500, 0))) << study::nameOf(d);
    EXPECT_EQ(first != elementBits(study::makeData<T>(d, 500, 1)), study::variesBySample(d))
        << study::nameOf(d);
  }
}

// A record's payload is its place in the input, so that a test sees where
// every equal key went.
TEST(StudyData, ARecordsPayloadIsItsPlaceInTheInput) {
  for (Distribution d : study::kDistributions) {
    const std::vector<study::Record> records = study::makeData<study::Record>(d, 1000);
    const std::vector<double> keys = study::makeKeys(d, 1000);
    for (std::size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i].payload, i) << study::nameOf(d);
      ASSERT_EQ(records[i].key, keys[i]) << study::nameOf(d);
    }
  }
}

// Strings are 8 to 40 bytes long, all of them share a stem of 4 bytes, and
// many pairs a longer one, so that comparing two costs what it does in a
// string heap; they spread over the lengths.
TEST(StudyData, StringsAreOfEightToFortyBytesAndManyShareALongPrefix) {
  const std::vector<std::string> strings =
      study::makeData<std::string>(Distribution::kRand31, 5000);
  std::set<std::size_t> lengths;
  std::size_t longShared = 0;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    ASSERT_GE(strings[i].size(), 8u) << strings[i];
    ASSERT_LE(strings[i].size(), 40u) << strings[i];
    lengths.insert(strings[i].size());
    if (i == 0) continue;
    const std::string& a = strings[i - 1];
    const std::string& b = strings[i];
    const std::size_t shared = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    ASSERT_GE(shared, 4u) << a << " " << b;
    longShared += shared >= 8;
  }
  EXPECT_EQ(lengths.size(), 33u);
  EXPECT_GT(longShared, strings.size() * 3 / 10);
}

// <method>=<value>, comma-separated, as a list of pairs.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::size_t equals = list.find('=', start);
    EXPECT_LT(equals, end) << list;
    pairs.emplace_back(list.substr(start, equals - start),
                       list.substr(equals + 1, end - equals - 1));
    start = end + 1;
  }
  return pairs;
}

// The output's context names what each method of kMethods is, in its order:
// every family, and each engineered method's plain form and counterpart.
TEST(StudyContext, SaysWhatEachMethodIsInTheOrderOfTheList) {
  std::vector<std::pair<std::string, std::string>> families, plainForms, counterparts;
  for (const study::Method& method : study::kMethods) {
    families.emplace_back(method.name, study::nameOf(method.family));
    if (method.family != study::Family::kEngineered) continue;
    plainForms.emplace_back(method.name, method.plain);
    counterparts.emplace_back(method.name, method.counterpart);
  }
  EXPECT_EQ(pairsOf(study::familiesContext()), families);
  EXPECT_EQ(pairsOf(study::plainFormsContext()), plainForms);
  EXPECT_EQ(pairsOf(study::counterpartsContext()), counterparts);
  EXPECT_FALSE(counterparts.empty());
}

TEST(StudySizes, ArePowersOfTwoFrom16To2To24AndTheBenchmarkSize) {
  std::vector<std::int32_t> expected;
  for (int e = 4; e <= 24; ++e) expected.push_back(std::int32_t{1} << e);
  expected.insert(std::upper_bound(expected.begin(), expected.end(), exampleCount), exampleCount);
  EXPECT_EQ(study::studySizes(), expected);
}

// A benchmark of the grid as type, method, input and size.
using Key = std::tuple<std::string, std::string, study::Distribution, std::int32_t>;
std::set<Key> keysOf(study::Grid grid) {
  std::set<Key> keys;
  for (const study::Cell& cell : study::studyGrid(grid))
    keys.insert({cell.type, cell.method->name, cell.distribution, cell.n});
  return keys;
}

// Calls f(type's name, method) for every method of kMethods on every type.
template <class F>
void forEachMethodOnEachType(F f) {
  study::forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    for (const study::Method& method : study::kMethods) f(std::string(study::kTypeName<T>), method);
  });
}

// The full grid is every method on every type, input and size, each once.
TEST(StudyGrid, TheFullGridHasEveryMethodTypeInputAndSizeOnce) {
  const std::set<Key> keys = keysOf(study::Grid::kFull);
  EXPECT_EQ(keys.size(), study::studyGrid(study::Grid::kFull).size());
  std::size_t expected = 0;
  forEachMethodOnEachType([&](const std::string& type, const study::Method& method) {
    for (Distribution d : study::kDistributions)
      for (std::int32_t n : study::studySizes()) {
        ++expected;
        EXPECT_EQ(keys.count({type, method.name, d, n}), 1u)
            << type << "/" << method.name << "/" << study::nameOf(d) << "/" << n;
      }
  });
  EXPECT_EQ(keys.size(), expected);
}

// The default grid: on doubles, every method and input at each of its
// sizes, which are sizes of the study, exampleCount among them (the inputs
// alike in every sample at the largest only), and every method but the
// plain forms on the ladder's inputs at every size up to the largest of those; on the other types,
// every method but the plain forms on their inputs at their sizes; nothing else, and each once.
TEST(StudyGrid, TheDefaultGridHasEveryMethodAndInputAtItsSizesAndTheLadder) {
  const std::vector<std::int32_t> everyInput = study::everyInputSizes();
  const std::vector<std::int32_t> sizes = study::studySizes();
  const auto among = [](const auto& list, const auto& item) {
    return std::find(std::begin(list), std::end(list), item) != std::end(list);
  };
  for (std::int32_t n : everyInput) EXPECT_TRUE(among(sizes, n)) << n;
  for (std::int32_t n : study::kTypeSizes) EXPECT_TRUE(among(sizes, n)) << n;
  EXPECT_TRUE(among(everyInput, exampleCount));
  const std::set<Key> keys = keysOf(study::Grid::kDefault);
  EXPECT_EQ(keys.size(), study::studyGrid(study::Grid::kDefault).size());
  forEachMethodOnEachType([&](const std::string& type, const study::Method& method) {
    const bool plain = method.family == study::Family::kPlain;
    for (Distribution d : study::kDistributions)
      for (std::int32_t n : sizes) {
        const bool expected =
            type == "double"
                ? (among(everyInput, n) && (study::variesBySample(d) || n == everyInput.back())) ||
                      (n <= everyInput.back() && !plain && among(study::kLadderInputs, d))
                : !plain && among(study::kTypeInputs, d) && among(study::kTypeSizes, n);
        EXPECT_EQ(keys.count({type, method.name, d, n}), expected ? 1u : 0u)
            << type << "/" << method.name << "/" << study::nameOf(d) << "/" << n;
      }
  });
  EXPECT_LT(keys.size(), keysOf(study::Grid::kFull).size());
}

// Benchmarks on doubles keep the names they have always had; on every other
// type the name starts with the type's.
TEST(StudyGrid, NamesCarryTheTypeFirstBeyondDouble) {
  const study::Method& method = methodNamed("std_make_heap");
  EXPECT_EQ(study::nameOf(study::Cell{"double", &method, Distribution::kRand15, 66666}),
            "std_make_heap/rand15/66666");
  EXPECT_EQ(study::nameOf(study::Cell{"string", &method, Distribution::kFour, 16}),
            "string/std_make_heap/four/16");
  // The names without a type are of the first type the context lists.
  EXPECT_EQ(study::typesContext().substr(0, 7), "double,");
}

// Only the study's own flag, as an argument after the program's name, asks
// for the full grid.
TEST(StudyGrid, OnlyTheFullFlagAsksForTheFullGrid) {
  const struct {
    std::vector<const char*> argv;
    study::Grid grid;
  } cases[] = {
      {{"heapbench-study"}, study::Grid::kDefault},
      {{"heapbench-study", "--full"}, study::Grid::kFull},
      {{"heapbench-study", "--benchmark_min_time=0.1", "--full"}, study::Grid::kFull},
      {{"heapbench-study", "--fuller"}, study::Grid::kDefault},
      {{"heapbench-study", "--benchmark_filter=--full"}, study::Grid::kDefault},
      {{"--full"}, study::Grid::kDefault},
  };
  for (const auto& c : cases)
    EXPECT_EQ(study::gridAsked(static_cast<int>(c.argv.size()), c.argv.data()), c.grid)
        << c.argv.back();
}

}  // namespace
