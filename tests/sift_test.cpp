// The sift routines' stated assumptions, which builds without NDEBUG check,
// and the max and min they take steps with, on SSE2 or portable code.
#include "heap/sift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/bits.h"

namespace {

// Both code paths must give std::max's and std::min's bits for every pair,
// equal, signed zeros and NaNs of either sign included: the steps' tie rule
// rests on it.
TEST(SiftMaxAndMin, GiveTheStandardLibrarysBitsOnTiesZerosAndNaNs) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, std::numeric_limits<double>::infinity(),
                           std::nan(""), -std::nan("")};
  for (double a : values)
    for (double b : values) {
      EXPECT_EQ(bitsOf({sift::maxOf(a, b)}), bitsOf({std::max(a, b)})) << a << " max " << b;
      EXPECT_EQ(bitsOf({sift::minOf(a, b)}), bitsOf({std::min(a, b)})) << a << " min " << b;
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
      {"rising from the root", [](double* d, sift::NoTally& t) { sift::upStopAtEqual(d, 0, t); }},
      {"sinking from past the end",
       [](double* d, sift::NoTally& t) { sift::downPreferRight(d, 3, 3, 0.0, t); }},
      {"sinking from a negative slot",
       [](double* d, sift::NoTally& t) { sift::downPreferRight(d, 3, -1, 0.0, t); }},
      {"a step at a leaf",
       [](double* d, sift::NoTally& t) { sift::stepToLeavesPreferRight(d, 3, 1, true, t); }},
      {"two steps with a grandchild missing",
       [](double* d, sift::NoTally& t) { sift::twoStepsToLeavesPreferRight(d, 6, 0, t); }},
      {"two steps above grandchildren that are not leaves",
       [](double* d, sift::NoTally& t) { sift::twoStepsToLeavesPreferRight(d, 15, 0, t); }},
      {"sinking in a heap of negative size",
       [](double* d, sift::NoTally& t) { sift::downPreferLeft(d, -1, 0.0, t); }},
  };
  for (const Violation& v : violations) {
    std::vector<double> data(16, 1.0);
    sift::NoTally tally;
    EXPECT_DEATH(v.call(data.data(), tally), "Assertion") << v.what;
  }
}

}  // namespace
