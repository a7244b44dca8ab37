// The study's counts of moves beyond the smallest heaps: the top-down build's
// insertions in pairs, each way a pair can part, the drain's rounds of two
// and three levels and every form of the bottom-up build, counted by hand on
// fixtures just large enough to take them; and the drain's own rule over the
// study's inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "heap/cpu.h"
#include "heap/pop.h"
#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/drain_forms.h"
#include "tests/method_named.h"

namespace {

struct CountCase {
  const char* what;
  const char* method;
  std::vector<double> values;
  sift::Counts expected;
};

// A heap of zeros but for a chain of greater values from the root down,
// through the given slots: every pop sinks a zero along the chain, one level
// less each time.
std::vector<double> chainHeap(std::size_t n, const std::vector<std::size_t>& slots) {
  std::vector<double> heap(n, 0.0);
  double value = 100.0;
  for (std::size_t slot : slots) {
    heap[slot] = value;
    value -= 10.0;
  }
  return heap;
}

// The drain's fixtures, counted by hand below.
std::vector<CountCase> drainCases() {
  return {
      // The first pop sinks five levels, three in a round of three (GCC) or
      // two and one, then two more; the next pops four, three, two, one and
      // none; thirty pops of zeros remain.
      {"a chain down the left of 36", "drain", chainHeap(36, {0, 1, 3, 7, 15, 31}), {95, 15, 87}},
      // Three levels, then two, one and none, down the right, where the first
      // pop sinks into the last level from a round of three.
      {"a chain down the right of 20", "drain", chainHeap(20, {0, 2, 6, 14}), {45, 6, 46}},
  };
}

// Counted by hand. The top-down build inserts the first seven one by one, and
// then, eight at a time, only those greater than their parents below slot 15,
// all eight together from there on where one of them is; where all eight are,
// in pairs of siblings. An insertion of one element that rises k levels makes
// k + 2 moves. A pair sets both aside and moves their parent
// down (3), takes each level both pass with one move, and writes both back at
// the root (2); where the first stops, it writes both (2) and the second
// climbs on alone; where the second stops, it writes both and the value they
// met between them (3), and the first climbs on alone.
//
// Each pop of the drain sets the last element aside and writes it back (2)
// and makes one move a level it sinks; it sinks up to three levels a round
// while eight great-grandchildren are there (GCC builds), then two a round
// while four grandchildren are, then one, and the counts are the same either
// way, and in the branching form, which sinks one level a round. Of a chain of k values below the
// root, the first pop sinks its zero k levels, the next k - 1, and so on.
TEST(StudyMoves, MatchHandCountsOnPairsAndRounds) {
  const CountCase cases[] = {
      // 1..6 climb one, one, then two levels each (22 moves); 7..14 climb to
      // the root in four pairs of 3 + 1 + 1 + 2 moves each.
      {"every pair climbs to the root",
       "top_down",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {34, 34, 50}},
      // The first seven stay. 60 and 15: 15 stops under 50, which 60 passed;
      // 60 goes on and stops under 100 (6 moves). 25 and 70: 25 stops under
      // 60, and 70 climbs alone past 25 and 60 (3 + 2 + 4). 110 and 95: both
      // pass 90, then 95 stops under 100, which 110 passes to the root
      // (3 + 1 + 3). 105 and 102: both pass 100, then 105 stops under 110,
      // and 102 stays under it (3 + 1 + 2).
      {"pairs that part at each level",
       "top_down",
       {100, 50, 90, 10, 20, 30, 40, 60, 15, 25, 70, 110, 95, 105, 102},
       {25, 12, 28}},
      // Of the eight, 60, 95 and 41 rise (4, 4 and 3 moves; five others are
      // compared and stay); then 70 climbs three levels on its own (5) and 8
      // stays.
      {"some of an eight rise, and the last two one by one",
       "top_down",
       {100, 50, 90, 10, 20, 30, 40, 5, 60, 1, 2, 95, 3, 4, 41, 70, 8},
       {24, 8, 16}},
      // From slot 15 on, an eight with a riser among them is inserted
      // together: its eight set aside and the fifteen slots of the eight and
      // their ancestors three levels up written, whether they move or not
      // (8 + 15 moves). The first 15 stay (14 comparisons). Of 15..22, 85
      // passes 80 and stops under 120 (2 comparisons), 145 stops under 150
      // after three levels (4), 200 passes all four to the root (4, and 1
      // move there); 5 others stay, and all of 23..30. Of 31..38, 300 passes
      // the four and then 200 in slot 0 (5 comparisons; 8 + 15, then 1 and 1
      // moves); 7 others stay.
      {"risers from slot 15 on, that stop within four levels and beyond",
       "top_down",
       {150, 140, 130, 120, 110, 100, 90, 80, 70, 60, 50, 40,  30, 20, 10, 85, 1, 145, 2, 200,
        3,   4,   5,   6,   7,   8,   9,  1,  2,  3,  4,  300, 0,  0,  0,  0,  0, 0,   0},
       {49, 13, 49}},
  };
  for (const CountCase& c : drainCases()) ASSERT_EQ(c.method, std::string("drain")) << c.what;
  std::vector<CountCase> all(std::begin(cases), std::end(cases));
  for (const CountCase& c : drainCases()) all.push_back(c);
  for (const CountCase& c : all) {
    SCOPED_TRACE(c.what);
    const sift::Counts counts = study::countOperations(methodNamed(c.method), c.values);
    EXPECT_EQ(counts.comparisons, c.expected.comparisons);
    EXPECT_EQ(counts.exchanges, c.expected.exchanges);
    EXPECT_EQ(counts.moves, c.expected.moves);
  }
}

// The drain chooses the form of its sift from the heap; each form, whichever
// heap it is chosen for, must make the hand counts.
TEST(StudyMoves, EveryFormOfTheDrainsSiftMatchesTheHandCounts) {
  for (const sift::Descent form : sift::kDescents)
    for (const CountCase& c : drainCases()) {
      SCOPED_TRACE(c.what);
      std::vector<double> heap = c.values;
      sift::Counts counts;
      for (auto size = static_cast<std::int32_t>(heap.size()); size > 0;)
        tests::popAs(form, heap.data(), size, counts);
      EXPECT_EQ(counts.comparisons, c.expected.comparisons) << tests::nameOf(form);
      EXPECT_EQ(counts.exchanges, c.expected.exchanges) << tests::nameOf(form);
      EXPECT_EQ(counts.moves, c.expected.moves) << tests::nameOf(form);
    }
}

// Counts each step a method tells, on the path it is given.
class Tally : public study::Observer<double> {
 public:
  sift::Counts counts;
  void compared() override { counts.compared(); }
  void exchanged() override { counts.exchanged(); }
  void moved(int count) override { counts.moved(count); }
};

std::vector<double> ascending(std::size_t n) {
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<double>(i);
  return values;
}

// Counted by hand, where every form of the bottom-up build writes. On
// ascending values each node's value is less than every value below it, so
// it sinks to a leaf, exchanging once a level and comparing twice where both
// children are there. A step onto leaves makes 3 moves, two steps 6 (four
// nodes at a time on the AVX2 path, 12 and 24 moves a four), a sift that
// sinks k levels k + 2, whichever form takes it: the same on every path.
TEST(StudyMoves, TheBottomUpBuildMatchesHandCountsWhereEveryFormWrites) {
  const CountCase cases[] = {
      // 63 values, five levels below the root: 16 steps (48 moves), 8 nodes
      // of two steps (48), then sifts of fixed levels, four nodes of depth 2
      // sinking 3 levels (4 x 5), two of depth 1 sinking 4 (2 x 6) and the
      // root 5 (7). 57 exchanges: 16 x 1 + 8 x 2 + 4 x 3 + 2 x 4 + 5.
      {"ascending, 63", "bottom_up", ascending(63), {114, 57, 135}},
      // 12 values: node 5 has a left child only (1 comparison), 4 and 3 step
      // (2 each), 9 moves; node 2 lacks grandchildren and sinks two levels,
      // to slot 5 and then its lone child 11 (3 comparisons, 4 moves); node
      // 1 takes two steps (4 comparisons, 6 moves); the root sinks the two
      // full levels to slot 6, which has no child (4 comparisons, 4 moves).
      {"ascending, 12", "bottom_up", ascending(12), {16, 9, 23}},
  };
  for (const CountCase& c : cases)
    for (sift::PathId path : sift::compiledPaths()) {
      if (!sift::runsHere(path)) continue;
      const std::string where = std::string(c.what) + " on " +
                                sift::onPath(path, [](auto on) { return decltype(on)::kName; });
      std::vector<double> values = c.values;
      Tally tally;
      methodNamed(c.method).on<double>().observeOn(path, values.data(),
                                                   static_cast<std::int32_t>(values.size()), tally);
      EXPECT_EQ(tally.counts.comparisons, c.expected.comparisons) << where;
      EXPECT_EQ(tally.counts.exchanges, c.expected.exchanges) << where;
      EXPECT_EQ(tally.counts.moves, c.expected.moves) << where;
      EXPECT_TRUE(std::is_heap(values.begin(), values.end())) << where;
    }
}

// Sizes of the study above this (which asks the cache for deeper levels from
// 2^17 on) take the same paths with more levels, and
// take long to count in the sanitizers' build.
constexpr std::int32_t kLargestSizeCounted = std::int32_t{1} << 18;

// The sizes counted on T: up to a few dozen, and the study's up to
// kLargestSizeCounted on doubles; on the other types, whose large arrays
// take longest to make and count, the study's up to 2^16 and one past the
// size from which the drain asks deeper levels.
template <class T>
std::vector<std::int32_t> sizesCounted() {
  std::vector<std::int32_t> sizes;
  for (std::int32_t n = 0; n < 64; ++n) sizes.push_back(n);
  const std::int32_t largest =
      std::is_same_v<T, double> ? kLargestSizeCounted : std::int32_t{1} << 16;
  for (std::int32_t n : study::studySizes())
    if (n <= largest) sizes.push_back(n);
  if (!std::is_same_v<T, double>)
    sizes.push_back(static_cast<std::int32_t>(sift::kDeepPrefetchSize + sift::kSampledPops) + 3);
  return sizes;
}

// Each pop of an engineered drain sets one element aside and writes it back,
// and moves one element up a level for each exchange of the rules: moves = 2
// pops + exchanges, on every input and element type. The drains that pop
// elements without selects into the slots they free (all but one pop at a
// time) leave the last element where it is: one pop fewer.
TEST(StudyMoves, TheDrainsMoveTwicePerPopAndOncePerExchange) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    for (const study::Method& drain : study::kMethods) {
      if (!drain.drains || drain.family != study::Family::kEngineered) continue;
      for (study::Distribution d : study::kDistributions) {
        const bool lastStays =
            !sift::kSelects<T, sift::Job::kDrain> && std::string(drain.name) != "pop_each";
        for (std::int32_t n : sizesCounted<T>()) {
          const sift::Counts counts =
              study::countOperations(drain, study::makeData<T>(d, static_cast<std::size_t>(n)));
          const std::int32_t pops = lastStays ? std::max(0, n - 1) : n;
          ASSERT_EQ(counts.moves, 2 * static_cast<std::uint64_t>(pops) + counts.exchanges)
              << study::kTypeName<T> << "/" << drain.name << ", " << study::nameOf(d)
              << ", n = " << n;
        }
      }
    }
  });
}

}  // namespace
