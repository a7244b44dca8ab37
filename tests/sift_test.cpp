// The sift routines' stated assumptions, which builds without NDEBUG check,
// and the bottom-up build's two forms of its sift, which must agree.
#include "heap/sift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "tests/bits.h"
#include "tests/plain_heap.h"

namespace {

// The branching form of the right-preferring sift is the branch-free one's
// stand-in wherever paths run straight: from every node of arrays that do
// and do not, it must leave the same bits and tell the same comparisons,
// exchanges and moves.
TEST(SiftForms, BranchingAndBranchFreeSinksAgreeInBitsAndCounts) {
  std::mt19937 rng(1312);
  std::uniform_int_distribution<int> pick(0, 3);
  std::vector<std::vector<double>> arrays;
  for (std::size_t n : {1, 2, 3, 7, 8, 31, 100}) {
    std::vector<double> ties(n), ascending(n);
    for (std::size_t i = 0; i < n; ++i) {
      ties[i] = pick(rng);
      ascending[i] = static_cast<double>(i);
    }
    arrays.push_back(ties);
    arrays.push_back(ascending);
  }
  for (const std::vector<double>& array : arrays) {
    const auto n = static_cast<std::int32_t>(array.size());
    for (std::int32_t u = 0; u < n; ++u) {
      std::vector<double> branchFree = array, branching = array;
      sift::Counts free, branch;
      sift::siftDown<sift::BottomUpTies, false, sift::Job::kBuild>(branchFree.data(), n, u,
                                                                   branchFree[u], free);
      sift::siftDown<sift::BottomUpTies, true, sift::Job::kBuild>(branching.data(), n, u,
                                                                  branching[u], branch);
      ASSERT_EQ(bitsOf(branching), bitsOf(branchFree)) << "n = " << n << ", u = " << u;
      ASSERT_EQ(branch.comparisons, free.comparisons) << "n = " << n << ", u = " << u;
      ASSERT_EQ(branch.exchanges, free.exchanges) << "n = " << n << ", u = " << u;
      ASSERT_EQ(branch.moves, free.moves) << "n = " << n << ", u = " << u;
    }
  }
}

struct Violation {
  const char* what;
  std::function<void(double* data, sift::NoTally& tally)> call;
};

TEST(SiftDeathTest, EachBrokenAssumptionStopsTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out";
#endif
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Each call stays within the 16 slots, so only the assertion can stop it.
  const Violation violations[] = {
      {"rising from the root",
       [](double* d, sift::NoTally& t) { sift::siftUp<sift::TopDownTies>(d, 0, t); }},
      {"sinking from past the end",
       [](double* d, sift::NoTally& t) {
         sift::siftDown<sift::BottomUpTies, false, sift::Job::kBuild>(d, 3, 3, 0.0, t);
       }},
      {"sinking from a negative slot",
       [](double* d, sift::NoTally& t) {
         sift::siftDown<sift::BottomUpTies, false, sift::Job::kBuild>(d, 3, -1, 0.0, t);
       }},
      {"a step at a leaf",
       [](double* d, sift::NoTally& t) {
         sift::stepToLeaves<sift::BottomUpTies, sift::BaselinePath>(d, 3, 1, true, t);
       }},
      {"two steps with a grandchild missing",
       [](double* d, sift::NoTally& t) {
         sift::twoStepsToLeaves<sift::BottomUpTies, sift::BaselinePath>(d, 6, 0, t);
       }},
      {"two steps above grandchildren that are not leaves",
       [](double* d, sift::NoTally& t) {
         sift::twoStepsToLeaves<sift::BottomUpTies, sift::BaselinePath>(d, 15, 0, t);
       }},
      {"sinking in a heap of negative size",
       [](double* d, sift::NoTally& t) {
         sift::siftRootDown<sift::DrainTies, sift::Descent::kBranchFree>(d, -1, 0.0, t);
       }},
  };
  for (const Violation& v : violations) {
    std::vector<double> data(16, 1.0);
    sift::NoTally tally;
    EXPECT_DEATH(v.call(data.data(), tally), "Assertion") << v.what;
  }
}

// The bottom-up build's subtrees fill the second-level cache the system
// tells, in whole levels of doubles, within bounds, and keep their fallback
// size where it tells none.
TEST(CacheSizes, SubtreesFillTheSecondLevelCache) {
  struct Case {
    std::int64_t bytes;
    int levels;
  };
  const Case cases[] = {
      {0, 15},                      // not told: the fallback
      {-1, 15},                     // an error: the same
      {512 * 1024, 16},             // 2^16 doubles
      {1024 * 1024, 17},            // 2^17 doubles, this machine's 1 MiB
      {1024 * 1024 + 4096, 17},     // a level fits whole or not at all
      {1024 * 1024 - 8, 16},        // just short of 2^17 doubles
      {1024, 10},                   // below the least
      {std::int64_t{1} << 40, 20},  // above the most
  };
  for (const Case& c : cases)
    EXPECT_EQ(sift::levelsFilling(c.bytes, 15, 10, 20), c.levels) << c.bytes << " bytes";
}

}  // namespace
