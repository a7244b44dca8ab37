// The differential tests at the sizes of the study itself, up to 2^24, and at
// the edges of the bottom-up build's cache order: every engineered build, on
// every path, leaves a heap there, matches its plain form at the edges, and
// its counting run checks the order too. Built with optimisation even in
// the sanitizers' build, where these sizes would take minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "heap/build_bottom_up.h"
#include "heap/cpu.h"
#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/bits.h"

namespace {

// Sizes past kCacheOrderAbove at which the last parent, n/2 - 1, is the
// first node of a level of the subtrees built one by one. Those subtrees
// have kSubtreeLevels levels and hang from one depth, so the level is the
// one kSubtreeLevels - 2 below their roots, whose first nodes are the
// multiples of 2^(kSubtreeLevels - 2), less one: n/2 such a multiple.
std::vector<std::int32_t> cacheOrderEdges() {
  const std::int32_t step = std::int32_t{1} << (sift::kSubtreeLevels - 1);
  const std::int32_t first = (sift::kCacheOrderAbove / step + 1) * step;
  std::vector<std::int32_t> sizes;
  for (std::int32_t n : {first, first + step, first + 2 * step}) {
    sizes.push_back(n);
    sizes.push_back(n + 1);
  }
  return sizes;
}

// The study's sizes, with the edges among them (its powers of two from
// 2^18 on are edges too): all of them on doubles, up to 2^16 on the other
// types, whose large arrays take long to make and check.
template <class T>
std::vector<std::int32_t> everySize() {
  std::vector<std::int32_t> sizes;
  for (std::int32_t n : study::studySizes())
    if (std::is_same_v<T, double> || n <= std::int32_t{1} << 16) sizes.push_back(n);
  for (std::int32_t n : cacheOrderEdges()) sizes.push_back(n);
  return sizes;
}

// The study's builds held to their plain forms on T: the engineered ones.
template <class T>
std::vector<const study::Method*> engineeredBuilds() {
  std::vector<const study::Method*> builds;
  for (const study::Method& method : study::kMethods)
    if (method.family == study::Family::kEngineered && !method.drains) builds.push_back(&method);
  return builds;
}

TEST(HeapOrder, EveryBuildLeavesAHeapAtEverySizeOfTheStudyOnEveryPathAndType) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    if (engineeredBuilds<T>().empty()) return;
    for (study::Distribution d : study::kDistributions)
      for (std::int32_t n : everySize<T>()) {
        const std::vector<T> input = study::makeData<T>(d, static_cast<std::size_t>(n));
        std::vector<T> built(input.size());
        for (sift::PathId path : sift::compiledPaths()) {
          if (!sift::runsHere(path)) continue;
          for (const study::Method* method : engineeredBuilds<T>()) {
            std::copy(input.begin(), input.end(), built.begin());
            method->on<T>().runOn(path, built.data(), n);
            ASSERT_TRUE(std::is_heap(built.begin(), built.end()))
                << study::kTypeName<T> << "/" << method->name << " on " << sift::nameOf(path)
                << ", " << study::nameOf(d) << ", n = " << n;
          }
        }
      }
  });
}

// Where the cache order's levels start at the last parent, on the inputs
// that take that order, bit for bit what the rules leave, and a counting run
// that finds the order held.
TEST(HeapOrder, BuildsAtTheCacheOrdersEdgesLeaveWhatTheRulesLeave) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    for (study::Distribution d : study::kDistributions) {
      if (!study::variesBySample(d)) continue;  // mostly in order: built level by level
      for (std::int32_t n : cacheOrderEdges()) {
        const std::vector<T> input = study::makeData<T>(d, static_cast<std::size_t>(n));
        for (const study::Method* method : engineeredBuilds<T>()) {
          const std::string where = std::string(study::kTypeName<T>) + "/" + method->name + ", " +
                                    study::nameOf(d) + ", n = " + std::to_string(n);
          std::vector<T> plain = input;
          study::plainFormOf<T>(*method)->template on<T>().run(plain.data(), n);
          for (sift::PathId path : sift::compiledPaths()) {
            if (!sift::runsHere(path)) continue;
            std::vector<T> built = input;
            method->on<T>().runOn(path, built.data(), n);
            ASSERT_EQ(elementBits(built), elementBits(plain))
                << where << " on " << sift::nameOf(path);
          }
          EXPECT_NO_THROW(study::countOperations(*method, input)) << where;
        }
      }
    }
  });
}

}  // namespace
