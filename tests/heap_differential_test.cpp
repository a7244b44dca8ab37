// Compares the builds, the pop and the check, over many random arrays full of
// ties and over inputs full of NaNs and signed zeros, with the plain rules of
// heap/plain.h, and every method of the study with its plain form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/build_bottom_up.h"
#include "heap/cpu.h"
#include "heap/heap.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/bits.h"
#include "tests/cerr_capture.h"
#include "tests/drain_forms.h"
#include "tests/method_named.h"
#include "tests/path_name.h"
#include "tests/plain_heap.h"

namespace sift {
// A path by its name in the tests' messages.
void PrintTo(PathId path, std::ostream* os) { *os << nameOf(path); }
}  // namespace sift

namespace {

using Values = std::vector<double>;

struct Workload {
  const char* name;
  int maxValue;  // values are whole numbers from 0 to maxValue, 0 with either sign
  std::vector<std::size_t> sizes;
};

void PrintTo(const Workload& w, std::ostream* os) { *os << w.name; }

std::vector<std::size_t> sizesUpTo(std::size_t last) {
  std::vector<std::size_t> sizes(last + 1);
  for (std::size_t n = 0; n <= last; ++n) sizes[n] = n;
  return sizes;
}

Values randomValues(std::mt19937& rng, std::size_t n, int maxValue) {
  // Half the zeros are negative: equal to the others, but told apart by bits.
  std::uniform_int_distribution<int> pick(-1, maxValue);
  Values a(n);
  for (double& v : a) {
    const int drawn = pick(rng);
    v = drawn < 0 ? -0.0 : drawn;
  }
  return a;
}

// Runs the production build the way the benchmark does, over a copy.
Values productionBuild(Values a, void (Heap::*method)()) {
  Heap heap{0, static_cast<std::int32_t>(a.size()), a.data()};
  CerrCapture quiet;
  (heap.*method)();
  return a;
}

bool productionIsHeap(Values a) {
  const Heap heap{0, static_cast<std::int32_t>(a.size()), a.data()};
  return heap.isHeap();
}

class HeapDifferential : public testing::TestWithParam<Workload> {};

TEST_P(HeapDifferential, BuildsMatchTheReferenceElementByElement) {
  std::mt19937 rng(20261222);
  for (std::size_t n : GetParam().sizes) {
    const Values input = randomValues(rng, n, GetParam().maxValue);
    const Values bottomUp = productionBuild(input, &Heap::buildBottomUp);
    const Values topDown = productionBuild(input, &Heap::buildTopDown);
    ASSERT_EQ(bitsOf(bottomUp), bitsOf(plain::bottomUp(input))) << "bottom-up, n = " << n;
    ASSERT_EQ(bitsOf(topDown), bitsOf(plain::topDown(input))) << "top-down, n = " << n;
    ASSERT_TRUE(std::is_heap(bottomUp.begin(), bottomUp.end())) << "n = " << n;
    ASSERT_TRUE(std::is_heap(topDown.begin(), topDown.end())) << "n = " << n;
  }
}

TEST_P(HeapDifferential, CheckAgreesWithTheStandardLibrary) {
  std::mt19937 rng(1222);
  for (std::size_t n : GetParam().sizes) {
    Values a = randomValues(rng, n, GetParam().maxValue);
    ASSERT_EQ(productionIsHeap(a), std::is_heap(a.begin(), a.end())) << "random, n = " << n;
    // A heap with two slots swapped is sometimes still a heap, often not.
    std::make_heap(a.begin(), a.end());
    ASSERT_TRUE(productionIsHeap(a)) << "n = " << n;
    if (n < 2) continue;
    std::uniform_int_distribution<std::size_t> slot(0, n - 1);
    std::swap(a[slot(rng)], a[slot(rng)]);
    ASSERT_EQ(productionIsHeap(a), std::is_heap(a.begin(), a.end())) << "swapped, n = " << n;
  }
}

// Pops every element of a heap over a, in the order pop yields them.
Values drain(Values a) {
  Heap heap{0, static_cast<std::int32_t>(a.size()), a.data()};
  Values popped;
  while (heap.size > 0) popped.push_back(heap.pop());
  EXPECT_EQ(heap.pop(), 0.0);
  return popped;
}

TEST_P(HeapDifferential, DrainingEitherHeapYieldsTheValuesSortedLargestFirst) {
  std::mt19937 rng(2212);
  for (std::size_t n : GetParam().sizes) {
    const Values input = randomValues(rng, n, GetParam().maxValue);
    Values sorted = input;
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a > b; });
    // Compared with ==, so that -0.0 and 0.0 count as the same value.
    ASSERT_EQ(drain(productionBuild(input, &Heap::buildBottomUp)), sorted) << "n = " << n;
    ASSERT_EQ(drain(productionBuild(input, &Heap::buildTopDown)), sorted) << "n = " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Ties, HeapDifferential,
                         testing::Values(Workload{"TinyRange", 3, sizesUpTo(300)},
                                         Workload{"RandRange", 32767, sizesUpTo(300)},
                                         Workload{"TinyRangeFullSize", 3, {66666}},
                                         Workload{"RandRangeFullSize", 32767, {66666, 66665}}),
                         [](const testing::TestParamInfo<Workload>& info) {
                           return std::string(info.param.name);
                         });

// The study's inputs, one full of signed zeros and NaNs, on which the
// comparisons are at their strangest, and two that mix patterns. Every input the routines could
// meet must come out exactly as the plain rules would leave it.
struct Input {
  std::string name;
  std::function<Values(std::size_t n)> make;
  // The study's distribution it is, if it is one.
  std::optional<study::Distribution> distribution = std::nullopt;
};

Values zerosAndNaNs(std::size_t n) {
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  const double kinds[] = {0.0, -0.0, std::nan(""), -std::nan(""), 1.0, -1.0, 2.0};
  std::uniform_int_distribution<int> pick(0, 6);
  Values a(n);
  for (double& v : a) v = kinds[pick(rng)];
  return a;
}

// Stretches of ascending, descending, equal and random values in turn, so
// that the builds switch between the forms they choose by what the data show.
Values runs(std::size_t n) {
  std::mt19937 rng(static_cast<std::uint32_t>(n) + 7);
  std::uniform_int_distribution<int> value(0, 1000);
  Values a(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t stretch = i / 2048 % 4, at = i % 2048;
    a[i] = stretch == 0   ? static_cast<double>(at)
           : stretch == 1 ? static_cast<double>(2048 - at)
           : stretch == 2 ? 5.0
                          : value(rng);
  }
  return a;
}

// A descending input, already a heap, with NaNs and zeros of both signs
// here and there: the checks that skip what is in order meet them.
Values descendingWithNaNs(std::size_t n) {
  Values a(n);
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = i % 37 == 5   ? std::nan("")
           : i % 41 == 3 ? -0.0
           : i % 43 == 2 ? 0.0
                         : static_cast<double>(n - i);
  }
  return a;
}

// Rising values, so that the top-down build inserts its eights in pairs, with
// the pairs' strangest meetings early on: zeros of either sign that meet at
// the root, equal siblings, and a NaN in slot 2 at which the climbs of its
// subtree stop.
Values risingWithTies(std::size_t n) {
  Values a(n);
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = i == 2   ? std::nan("")
           : i < 7  ? -8.0 + static_cast<double>(i)
           : i == 7 ? 0.0
           : i == 8 ? -0.0
                    : static_cast<double>((i + 1) / 2);
  }
  return a;
}

void PrintTo(const Input& input, std::ostream* os) { *os << input.name; }

// The benchmark's size, one past the size at which the drain looks further
// ahead by more than the pops it samples, so that the drain takes every form
// its choice can make, and one past the size from which the bottom-up build
// takes its subtrees one by one, whose last parent lacks a right child.
std::vector<std::size_t> pastTheThresholds() {
  return {66666, static_cast<std::size_t>(sift::kDeepPrefetchSize + sift::kSampledPops) + 3,
          static_cast<std::size_t>(sift::kCacheOrderAbove) + 6};
}

// Every size up to a few hundred, and those.
std::vector<std::size_t> sizes() {
  std::vector<std::size_t> all = sizesUpTo(300);
  for (std::size_t n : pastTheThresholds()) all.push_back(n);
  return all;
}

class PlainRules : public testing::TestWithParam<Input> {};

TEST_P(PlainRules, BuildsLeaveEveryBitWhereTheRulesDo) {
  for (std::size_t n : sizes()) {
    const Values input = GetParam().make(n);
    ASSERT_EQ(bitsOf(productionBuild(input, &Heap::buildBottomUp)), bitsOf(plain::bottomUp(input)))
        << "bottom-up, n = " << n;
    ASSERT_EQ(bitsOf(productionBuild(input, &Heap::buildTopDown)), bitsOf(plain::topDown(input)))
        << "top-down, n = " << n;
  }
}

// Pops a heap with pop(data, size), which pops data[0..size) and lowers size,
// and with the plain rules side by side; after each pop the values popped
// must have the same bits, and so must the whole arrays, checked after every
// pop on small heaps and every 997th on large.
template <class Pop>
void expectPlainDrain(Values heapArray, std::size_t n, const std::string& built, Pop pop) {
  Values plainArray = heapArray;
  std::size_t plainSize = n;
  sift::Counts ignored;
  auto size = static_cast<std::int32_t>(n);
  for (std::size_t step = 1; step <= n; ++step) {
    const double popped = pop(heapArray.data(), size);
    const double expected = plain::pop(plainArray, plainSize, ignored);
    ASSERT_EQ(bitsOf({popped}), bitsOf({expected})) << built << ", n = " << n << ", pop " << step;
    if (n <= 300 || step % 997 == 0 || step == n) {
      ASSERT_EQ(bitsOf(heapArray), bitsOf(plainArray))
          << built << ", n = " << n << ", pop " << step;
    }
  }
  EXPECT_EQ(size, 0);
}

double heapPop(double* data, std::int32_t& size) {
  Heap heap{0, size, data};
  const double top = heap.pop();
  size = heap.size;
  return top;
}

TEST_P(PlainRules, PopLeavesEveryBitWhereTheRulesDo) {
  for (std::size_t n : sizes()) {
    const Values input = GetParam().make(n);
    expectPlainDrain(plain::bottomUp(input), n, "bottom-up heap", heapPop);
    expectPlainDrain(plain::topDown(input), n, "top-down heap", heapPop);
  }
}

// The drain chooses the form of its sift by the heap; every form, on every
// heap, pops what the rules pop and leaves every bit where they do.
TEST_P(PlainRules, EveryFormOfThePopLeavesEveryBitWhereTheRulesDo) {
  for (std::size_t n : sizes()) {
    const Values heap = plain::bottomUp(GetParam().make(n));
    for (const sift::Descent form : sift::kDescents) {
      expectPlainDrain(heap, n, tests::nameOf(form), [form](double* data, std::int32_t& size) {
        sift::NoTally tally;
        return tests::popAs(form, data, size, tally);
      });
    }
  }
}

// The drain chooses its sift's form by what its first pops' paths show. The
// tests above reach every form through the study's inputs only if `equal` is
// found to stay at the top, `four` and `sixteen` to be mostly tied (they run
// down the left, of ties), the other patterned inputs to turn alike
// (`ascending` and `descending` the same way pop after pop) and the random
// ones, a heap of them too, to do none of these, at a size in the caches and
// at one where the drain's last choice asks further ahead. The pipe organ's
// heap turns alike only at the larger.
TEST(DrainChoice, TellsHeapsThatStayAtTheTopAreTiedOrTurnAlikeFromRandomOnes) {
  using study::Distribution;
  enum Shown { kNeither, kTurnAlike, kMostlyTied, kStaysAtTheTop };
  struct Expected {
    Shown small, large;
  };
  const std::map<Distribution, Expected> expected = {
      {Distribution::kRand15, {kNeither, kNeither}},
      {Distribution::kRand31, {kNeither, kNeither}},
      {Distribution::kGauss, {kNeither, kNeither}},
      {Distribution::kAscending, {kTurnAlike, kTurnAlike}},
      {Distribution::kDescending, {kTurnAlike, kTurnAlike}},
      {Distribution::kEqual, {kStaysAtTheTop, kStaysAtTheTop}},
      {Distribution::kFour, {kMostlyTied, kMostlyTied}},
      {Distribution::kOrgan, {kNeither, kTurnAlike}},
      {Distribution::kHeaped, {kNeither, kNeither}},
      {Distribution::kSixteen, {kMostlyTied, kMostlyTied}}};
  const std::size_t sizes[] = {
      1024, static_cast<std::size_t>(sift::kDeepPrefetchSize + sift::kSampledPops) + 3};
  for (const Distribution d : study::kDistributions)
    for (const std::size_t n : sizes) {
      const std::string where = std::string(study::nameOf(d)) + ", n = " + std::to_string(n);
      Values heap = plain::bottomUp(study::makeData(d, n));
      Values expectedHeap = heap;
      auto size = static_cast<std::int32_t>(n);
      sift::NoTally tally;
      Values popped;
      auto record = [&popped](double top) { popped.push_back(top); };
      const sift::PathSample sample = sift::samplePaths(heap.data(), size, tally, record);
      ASSERT_EQ(expected.count(d), 1u) << where;
      const Shown shown = n == sizes[0] ? expected.at(d).small : expected.at(d).large;
      EXPECT_EQ(sample.staysAtTheTop(), shown == kStaysAtTheTop) << where;
      if (!sample.staysAtTheTop()) {
        EXPECT_EQ(sample.mostlyTied(), shown == kMostlyTied) << where;
      }
      if (!sample.staysAtTheTop() && !sample.mostlyTied()) {
        EXPECT_EQ(sample.turnAlike(), shown == kTurnAlike) << where;
      }
      // What it samples it pops, as pop() would.
      ASSERT_EQ(popped.size(), static_cast<std::size_t>(sift::kSampledPops)) << where;
      std::size_t expectedSize = n;
      sift::Counts ignored;
      for (const double top : popped)
        ASSERT_EQ(bitsOf({top}), bitsOf({plain::pop(expectedHeap, expectedSize, ignored)}));
      ASSERT_EQ(static_cast<std::size_t>(size), expectedSize) << where;
      ASSERT_EQ(bitsOf(heap), bitsOf(expectedHeap)) << where;
    }
}

// What a method of the study does to elements, from what it starts from:
// the array it leaves, what it pops, and the rules' counts it tells.
template <class T>
struct Outcome {
  std::vector<T> left;
  std::vector<T> pops;
  sift::Counts counts;
};

template <class T>
class Recorder : public study::Observer<T> {
 public:
  Outcome<T> outcome;
  void compared() override { outcome.counts.compared(); }
  void exchanged() override { outcome.counts.exchanged(); }
  void popped(const T& top) override { outcome.pops.push_back(top); }
};

template <class T>
Outcome<T> observe(const study::Method& method, sift::PathId path, std::vector<T> values) {
  study::prepare(method, values);
  Recorder<T> recorder;
  method.on<T>().observeOn(path, values.data(), static_cast<std::int32_t>(values.size()), recorder);
  recorder.outcome.left = std::move(values);
  return recorder.outcome;
}

template <class T>
std::vector<T> runTimed(const study::Method& method, sift::PathId path, std::vector<T> values) {
  study::prepare(method, values);
  method.on<T>().runOn(path, values.data(), static_cast<std::int32_t>(values.size()));
  return values;
}

// The input's n elements of type T: the study's own on a distribution;
// another input's values as T where T holds them: as floats (NaNs and signed
// zeros kept), as records' keys with their places as payloads, as integers
// or strings where they are whole numbers in range without NaNs. Nothing
// where T cannot hold them.
template <class T>
std::optional<std::vector<T>> inputOf(const Input& input, std::size_t n) {
  if (input.distribution) return study::makeData<T>(*input.distribution, n);
  const Values values = input.make(n);
  if constexpr (std::is_same_v<T, double>) {
    return values;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, study::Record>) {
    std::vector<T> elements;
    for (std::size_t i = 0; i < n; ++i)
      elements.push_back(
          study::elementOf(values[i], study::Distribution::kRand31, i, study::TypeTag<T>{}));
    return elements;
  } else {
    const double lowest = std::is_same_v<T, std::int32_t> ? -2147483648.0 : 0.0;
    for (double v : values)
      if (!(v == std::floor(v) && v >= lowest && v < 2147483648.0)) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
      return study::stringsOf(values, 0);
    } else {
      return std::vector<T>(values.begin(), values.end());
    }
  }
}

// Each input on each path that this build compiles.
class PlainRulesOnEveryPath : public testing::TestWithParam<std::tuple<Input, sift::PathId>> {
 protected:
  void SetUp() override {
    if (!sift::runsHere(path())) GTEST_SKIP() << "this CPU does not run " << sift::nameOf(path());
  }
  const Input& input() const { return std::get<0>(GetParam()); }
  sift::PathId path() const { return std::get<1>(GetParam()); }
  void expectEveryMethodAsItsPlainForm(const std::vector<std::size_t>& sizes, bool everyType) const;
};

// Every engineered method of the study, as timed and as counted, on this
// path, leaves and pops every bit where its plain form does at these sizes,
// and tells the same comparisons and exchanges: on doubles, or on every
// element type, where a record's payload shows where each equal key went.
void PlainRulesOnEveryPath::expectEveryMethodAsItsPlainForm(const std::vector<std::size_t>& sizes,
                                                            bool everyType) const {
  study::forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    if (!everyType && !std::is_same_v<T, double>) return;
    for (std::size_t n : sizes) {
      const std::optional<std::vector<T>> input = inputOf<T>(this->input(), n);
      if (!input) return;
      for (const study::Method& method : study::kMethods) {
        if (method.family != study::Family::kEngineered) continue;
        const std::string where =
            std::string(study::kTypeName<T>) + "/" + method.name + ", n = " + std::to_string(n);
        const Outcome<T> expected = observe(*study::plainFormOf<T>(method), path(), *input);
        const Outcome<T> observed = observe(method, path(), *input);
        // Where T owns memory, a plain drain leaves moved-from elements
        // behind, and the engineered ones the pops (tests/element_types_test.cpp):
        // there the timed run is held to the counted one.
        const bool leftsDiffer = method.drains && !std::is_trivially_copyable<T>::value;
        ASSERT_EQ(elementBits(runTimed(method, path(), *input)),
                  elementBits(leftsDiffer ? observed.left : expected.left))
            << where << ", as timed";
        if (!leftsDiffer) {
          ASSERT_EQ(elementBits(observed.left), elementBits(expected.left)) << where;
        }
        ASSERT_EQ(elementBits(observed.pops), elementBits(expected.pops)) << where;
        ASSERT_EQ(observed.counts.comparisons, expected.counts.comparisons) << where;
        ASSERT_EQ(observed.counts.exchanges, expected.counts.exchanges) << where;
      }
    }
  });
}

TEST_P(PlainRulesOnEveryPath, EveryEngineeredMethodDoesWhatItsPlainFormDoes) {
  expectEveryMethodAsItsPlainForm(sizesUpTo(300), /*everyType=*/true);
}

// The same on doubles past the sizes at which the drain looks further ahead
// and the bottom-up build takes its subtrees one by one, where each input
// leads the drain to a form of its own. The kernels of the other types are
// held to their plain forms past those sizes by ElementTypes.LargeArrays*
// (tests/element_types_test.cpp), on every path for the builds.
TEST_P(PlainRulesOnEveryPath, EveryEngineeredMethodDoesWhatItsPlainFormDoesPastTheThresholds) {
  expectEveryMethodAsItsPlainForm(pastTheThresholds(), /*everyType=*/false);
}

// The leaf searches keep the tie rules of the build or the pop they vary: on
// values without NaNs, of ties or not, their plain forms leave and pop the
// very bits that the plain bottom-up build and drain do, with the same
// exchanges, however many fewer comparisons they make.
TEST(LeafSearches, LeaveWhatTheSiftsTheyVaryLeaveWhereNoNaNTakesPart) {
  const std::pair<const char*, const char*> variants[] = {
      {"leaf_search_plain", "bottom_up_plain"},
      {"mcdiarmid_reed_plain", "bottom_up_plain"},
      {"drain_leaf_search_plain", "drain_plain"}};
  std::vector<std::size_t> someSizes = sizesUpTo(300);
  someSizes.push_back(66666);
  study::forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    for (const study::Distribution d : study::kDistributions)
      for (std::size_t n : someSizes) {
        const std::vector<T> input = study::makeData<T>(d, n);
        for (const auto& [variant, classic] : variants) {
          const Outcome<T> expected =
              observe(methodNamed(classic), sift::PathId::of<sift::Portable>(), input);
          const Outcome<T> observed =
              observe(methodNamed(variant), sift::PathId::of<sift::Portable>(), input);
          const std::string where = std::string(study::kTypeName<T>) + "/" + variant + ", " +
                                    study::nameOf(d) + ", n = " + std::to_string(n);
          ASSERT_EQ(elementBits(observed.left), elementBits(expected.left)) << where;
          ASSERT_EQ(elementBits(observed.pops), elementBits(expected.pops)) << where;
          ASSERT_EQ(observed.counts.exchanges, expected.counts.exchanges) << where;
        }
      }
  });
}

// std::is_heap asks whether a parent is less than a child, the very
// comparison of isHeap's "child greater than its parent"; a NaN is neither, so
// the two must agree on every array, whatever its NaNs. Checked on each input
// as it comes, after either build, and after two slots of a heap swap places.
TEST_P(PlainRules, CheckAgreesWithTheStandardLibrary) {
  std::mt19937 rng(2212);
  for (std::size_t n : sizes()) {
    const Values input = GetParam().make(n);
    Values swapped = productionBuild(input, &Heap::buildBottomUp);
    if (n >= 2) {
      std::uniform_int_distribution<std::size_t> slot(0, n - 1);
      std::swap(swapped[slot(rng)], swapped[slot(rng)]);
    }
    const Values arrays[] = {input, productionBuild(input, &Heap::buildBottomUp),
                             productionBuild(input, &Heap::buildTopDown), swapped};
    const char* const what[] = {"as given", "bottom-up", "top-down", "swapped"};
    for (std::size_t i = 0; i < std::size(arrays); ++i) {
      ASSERT_EQ(productionIsHeap(arrays[i]), std::is_heap(arrays[i].begin(), arrays[i].end()))
          << what[i] << ", n = " << n;
    }
  }
}

TEST(HeapCheckWithNaNs, AgreesWithTheStandardLibraryWhereverTheNaNsSit) {
  const double nan = std::nan("");
  const Values cases[] = {
      {nan, 1, 2},        // children of a NaN are not greater than it
      {1, nan, 2},        // but a NaN leaves its sibling's order to count
      {2, 1, nan, 3},     // and the order beneath that sibling
      {3, nan, 2, 4},     // nor is a child greater than a NaN parent
      {nan, 3, 2, 4},     // while its grandchild is still checked
      {nan, nan},         // no order at all
      {-nan, 0.0, -0.0},  // nor between a negative NaN and zeros of either sign
  };
  for (const Values& a : cases)
    EXPECT_EQ(productionIsHeap(a), std::is_heap(a.begin(), a.end())) << testing::PrintToString(a);
}

std::vector<Input> allInputs() {
  std::vector<Input> inputs;
  for (study::Distribution d : study::kDistributions)
    inputs.push_back({study::nameOf(d), [d](std::size_t n) { return study::makeData(d, n); }, d});
  inputs.push_back({"zeros_and_nans", zerosAndNaNs});
  inputs.push_back({"runs", runs});
  inputs.push_back({"descending_with_nans", descendingWithNaNs});
  inputs.push_back({"rising_with_ties", risingWithTies});
  return inputs;
}

INSTANTIATE_TEST_SUITE_P(Inputs, PlainRules, testing::ValuesIn(allInputs()),
                         [](const testing::TestParamInfo<Input>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Inputs, PlainRulesOnEveryPath,
                         testing::Combine(testing::ValuesIn(allInputs()),
                                          testing::ValuesIn(sift::compiledPaths())),
                         [](const testing::TestParamInfo<std::tuple<Input, sift::PathId>>& info) {
                           return std::get<0>(info.param).name + "_" +
                                  tests::pathTestName(std::get<1>(info.param));
                         });

}  // namespace
