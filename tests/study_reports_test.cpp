// What the study reports of each method on each element type, and the
// standard library's timed runs: one call of the algorithm, on the elements
// in place, with no comparator of the study's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "study/counts.h"
#include "study/methods.h"
#include "study/standard.h"
#include "study/workload.h"

namespace {

// A method's moves are reported where its counting run counts them, and only
// there: a count of none would be reported as if none were made.
TEST(StudyReports, MovesAreReportedWhereTheCountingRunCountsThem) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    const std::vector<T> values = study::makeData<T>(study::Distribution::kRand15, 100);
    for (const study::Method& method : study::kMethods)
      EXPECT_EQ(method.on<T>().movesCounted, study::countOperations(method, values).moves > 0)
          << study::kTypeName<T> << "/" << method.name;
  });
}

// How standard::run called the algorithm it was given.
struct Calls {
  int count = 0;
  int onTheDataInPlace = 0;  // given the very doubles run was given, all of them
  int withAComparator = 0;   // given a comparator, as only counting runs are
};

template <class T, class Tally>
Calls callsOfRun(Tally& tally) {
  std::vector<T> data = study::makeData<T>(study::Distribution::kRand15, 20);
  const auto n = static_cast<std::int32_t>(data.size());
  Calls calls;
  standard::run(data.data(), n, tally, /*countMoves=*/true,
                [&](auto first, std::int32_t size, auto... less) {
                  ++calls.count;
                  if constexpr (std::is_same_v<decltype(first), T*>)
                    calls.onTheDataInPlace += first == data.data() && size == n;
                  calls.withAComparator += sizeof...(less) > 0;
                });
  return calls;
}

TEST(StudyStandard, TimedRunsCallTheAlgorithmOnceInPlaceWithoutCounting) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    study::Timed<T> timed;  // the tally of the study's timed runs
    sift::NoTally none;
    for (const Calls& calls : {callsOfRun<T>(timed), callsOfRun<T>(none)}) {
      EXPECT_EQ(calls.count, 1) << study::kTypeName<T>;
      EXPECT_EQ(calls.onTheDataInPlace, 1) << study::kTypeName<T>;
      EXPECT_EQ(calls.withAComparator, 0) << study::kTypeName<T>;
    }
  });
}

}  // namespace
