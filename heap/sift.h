// The heap algorithms themselves, over a bare array, untimed: the two builds
// and the removal of the largest element. Each sift's name carries its tie
// rule (heap/heap.h says which build uses which), and each states what it
// assumes; the assumptions are asserted, which Debug builds check.
//
// Each routine takes a tally that is told of every comparison of two elements
// and of every exchange of two slots, as the rules count them, and of every
// move the routine itself makes: each element written into a slot or set
// aside to be written back later (so a swap is three moves, a step of a hole
// one). Heap passes NoTally, whose calls compile to nothing; the study passes
// one that counts, so what it counts is exactly the code that is timed.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "heap/simd.h"

namespace sift {

// A tally that ignores everything.
struct NoTally {
  void compared() {}
  void exchanged() {}
  void moved(int) {}
};

// Sinks `sinking`, bound for slot u, below every greater child within
// data[0..n), assuming u < n and that the subtrees below u are heaps. Ties go
// to the right child; a value equal to its child stays. Fast because the sinking value is
// held in a register while the greater children move up into the hole, one
// write per level instead of a swap, and the greater child is chosen without
// a branch.
template <class Tally>
void downPreferRight(double* data, std::int32_t n, std::int32_t u, double sinking, Tally& tally) {
  assert(0 <= u && u < n);
  const std::size_t size = static_cast<std::size_t>(n);
  std::size_t hole = static_cast<std::size_t>(u);
  for (std::size_t left = 2 * hole + 1; left < size; left = 2 * hole + 1) {
    const std::size_t right = left + 1;
    std::size_t larger = left;
    double child = data[left];
    if (right < size) {
      tally.compared();
      const double rightChild = data[right];
      larger += !(rightChild < child);
      // The value of data[larger], ties included, as one maxsd.
      child = std::max(rightChild, child);
    }
    tally.compared();
    if (!(child > sinking)) break;
    tally.exchanged();
    tally.moved(1);
    data[hole] = child;
    hole = larger;
  }
  tally.moved(2);  // the sinking value, set aside by the caller, into its slot
  data[hole] = sinking;
}

// downPreferRight with a branch where the child is chosen, for paths whose
// turns the processor foresees (those of an ascending input): there it loads
// the levels below before the comparisons are done, where the branch-free
// form waits for each load in turn. Same results.
template <class Tally>
void downPreferRightBranching(double* data, std::int32_t n, std::int32_t u, double sinking,
                              Tally& tally) {
  assert(0 <= u && u < n);
  const std::size_t size = static_cast<std::size_t>(n);
  std::size_t hole = static_cast<std::size_t>(u);
  for (std::size_t left = 2 * hole + 1; left < size; left = 2 * hole + 1) {
    std::size_t larger = left;
    double child = data[left];
    if (left + 1 < size) {
      tally.compared();
      const double rightChild = data[left + 1];
      if (!(rightChild < child)) {
        larger = left + 1;
        child = rightChild;
      }
    }
    tally.compared();
    if (!(child > sinking)) break;
    tally.exchanged();
    tally.moved(1);
    data[hole] = child;
    hole = larger;
  }
  tally.moved(2);  // the sinking value, set aside by the caller, into its slot
  data[hole] = sinking;
}

// The turns of the path of greater children below a node (of two equal, the
// right), which a sift from the node follows as far as it goes: bit l is 1
// where level l goes right. Only the first 64 levels are kept.
struct Path {
  std::uint64_t rights = 0;
  int levels = 0;
};

inline Path pathPreferRight(const double* data, std::int32_t n, std::int32_t k) {
  const std::size_t size = static_cast<std::size_t>(n);
  std::size_t node = static_cast<std::size_t>(k);
  Path path;
  for (std::size_t left = 2 * node + 1; left + 1 < size && path.levels < 64; left = 2 * node + 1) {
    const std::size_t right = !(data[left + 1] < data[left]);
    path.rights |= std::uint64_t{right} << path.levels;
    ++path.levels;
    node = left + right;
  }
  return path;
}

// Whether two paths of at least two levels turn alike at all but one in
// kLevelsPerMismatch of the levels they share: then the branches of one
// foretell those of the other. Neighbouring nodes of an ascending input have
// such paths (4509 probes in 4520 at 2^20), random ones seldom (391).
constexpr int kLevelsPerMismatch = 8;

inline bool alike(Path a, Path b) {
  const int levels = std::min(a.levels, b.levels);
  const std::uint64_t shared = levels >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << levels) - 1;
  int mismatches = 0;
  for (std::uint64_t differ = (a.rights ^ b.rights) & shared; differ != 0; differ &= differ - 1) ++mismatches;
  return levels >= 2 && kLevelsPerMismatch * mismatches <= levels;
}

// Whether none of the four nodes p..p+3, each with both children, is less
// than the child that the bottom-up sift would take (the right one unless it
// is smaller), so that sifting them would move nothing. One vector check for
// the four, where a sift each would cost two comparisons and a branch.
inline bool fourStayPreferRight(const double* data, std::int32_t p) {
  const double* children = data + 2 * std::int64_t{p} + 1;
  const Pair a = loadPair(children), b = loadPair(children + 2);
  const Pair c = loadPair(children + 4), d = loadPair(children + 6);
  // maxOf(right, left) is (right < left ? left : right): the rules' choice.
  const Pair greater01 = maxOf(seconds(a, b), firsts(a, b));
  const Pair greater23 = maxOf(seconds(c, d), firsts(c, d));
  return neitherLess(loadPair(data + p), greater01) && neitherLess(loadPair(data + p + 2), greater23);
}

// After a check of four nodes that finds one that would move, this many are
// sifted one by one before the next check: on random data a check seldom
// pays, and checking less often costs less.
constexpr std::int32_t kSiftsAfterMiss = 28;

// Sifts the nodes from `from` down to `to`, last first, each with
// sift(k, branching), skipping four at a time where fourStayPreferRight says
// none would move. Before each run of single sifts, foreseen(k) says whether
// their branches would be foreseen, which picks the form of the run. As nothing moves
// where nodes are skipped, every node is sifted over the array the rules
// would have in front of it.
template <class Tally, class Foreseen, class Sift>
void siftSkippingStays(double* data, std::int32_t size, std::int32_t from, std::int32_t to,
                       Tally& tally, Foreseen foreseen, Sift sift) {
  std::int32_t k = from;
  // The last parent may lack a right child; it goes first, on its own.
  if (k >= to && 2 * std::int64_t{k} + 2 >= size) sift(k--, false);
  while (k >= to) {
    for (; k - 3 >= to && fourStayPreferRight(data, k - 3); k -= 4) {
      for (int c = 0; c < 8; ++c) tally.compared();  // two per node, no exchange
    }
    if (k < to) break;
    const std::int32_t end = std::max(to, k - kSiftsAfterMiss);
    if (foreseen(k)) {
      for (; k >= end; --k) sift(k, true);
    } else {
      for (; k >= end; --k) sift(k, false);
    }
  }
}

// One step of the bottom-up sift at a node k that has a child: swaps data[k]
// with its greater child if that child is greater; of two equal children the
// right one is taken. Where the children are leaves, that is the whole sift.
// Taken without a branch, as a max and a min, since on random data whether it
// swaps is a coin toss. Returns the greater child's index. The step is
// idempotent: taken again at once, it finds nothing to swap. Only a
// `counted` step is told to the tally.
template <class Tally>
std::int32_t stepToLeavesPreferRight(double* data, std::int32_t n, std::int32_t k, bool counted,
                                     Tally& tally) {
  assert(0 <= k && 2 * std::int64_t{k} + 1 < n);
  const std::int32_t left = 2 * k + 1;
  const std::int32_t right = left + 1;
  std::int32_t larger = left;
  double child = data[left];
  if (right < n) {
    if (counted) tally.compared();
    const double rightChild = data[right];
    larger += !(rightChild < child);
    child = std::max(rightChild, child);  // data[larger], ties included, as one maxsd
  }
  const double parent = data[k];
  if (counted) {
    tally.compared();
    if (parent < child) tally.exchanged();
  }
  // A swap whether or not one is due: three moves, counted or not.
  tally.moved(3);
  data[k] = maxOf(parent, child);
  data[larger] = minOf(child, parent);
  return larger;
}

// The bottom-up sift at a node k whose grandchildren are all present and are
// leaves, as two steps without a branch, with the steps' tie rule. If the
// first step swaps, the second is the rules' next step; if not, the greater
// child is as its own step left it, and by idempotence the second step
// changes nothing.
template <class Tally>
void twoStepsToLeavesPreferRight(double* data, std::int32_t n, std::int32_t k, Tally& tally) {
  // All four grandchildren present (the last is 4k + 6), and leaves.
  assert(0 <= k && 4 * std::int64_t{k} + 6 < n && 8 * std::int64_t{k} + 7 >= n);
  // Whether the first step swaps, worked out here rather than returned by it:
  // returning it made GCC emit slower code for the whole loop (0.29 against
  // 0.21 of std::make_heap's time), and only a counting tally reads it.
  const bool sinks = data[k] < std::max(data[2 * k + 2], data[2 * k + 1]);
  const std::int32_t larger = stepToLeavesPreferRight(data, n, k, true, tally);
  stepToLeavesPreferRight(data, n, larger, sinks, tally);
}

// Of data[i..i+8), for an odd i >= 7, those greater than their parents, as
// bits: bit k for data[i + k]. Their parents are the four side by side from
// (i - 1) / 2, below i, each parent of two neighbours. One vector comparison
// for two.
inline unsigned risersStopAtEqual(const double* data, std::int32_t i) {
  assert(i >= 7 && i % 2 == 1);
  // Unsigned, so that the compiler can halve with one shift.
  const double* parents = data + static_cast<std::size_t>(i - 1) / 2;
  const Pair p01 = loadPair(parents), p23 = loadPair(parents + 2);
  // Each parent twice, against its two children.
  return lessBits(firsts(p01, p01), loadPair(data + i)) |
         lessBits(seconds(p01, p01), loadPair(data + i + 2)) << 2 |
         lessBits(firsts(p23, p23), loadPair(data + i + 4)) << 4 |
         lessBits(seconds(p23, p23), loadPair(data + i + 6)) << 6;
}

// The bits of risersStopAtEqual for all eight.
constexpr unsigned kAllEight = 0xff;

// Raises data[j], for j >= 1, past every smaller ancestor; an equal parent
// stops it. Fast because the rising value stays in a register while each
// smaller parent moves down into the hole with one write, nothing is written
// when the element stays where it is (two times in five on random data), and
// the parent's index is one shift of an unsigned, pointer-wide number, which
// needs no widening before it addresses the array. Unlike the sifts
// down, it keeps its branches: an insertion's writes feed the next one's
// reads, and only speculation past the branches lets them overlap.
template <class Tally>
void upStopAtEqual(double* data, std::int32_t j, Tally& tally) {
  assert(j >= 1);
  const double rising = data[j];
  std::size_t hole = static_cast<std::size_t>(j);
  std::size_t parent = (hole - 1) / 2;
  tally.compared();
  double above = data[parent];
  if (!(above < rising)) return;
  tally.moved(1);  // the rising value, set aside
  for (;;) {
    tally.exchanged();
    tally.moved(1);
    data[hole] = above;
    hole = parent;
    if (hole == 0) break;
    parent = (hole - 1) / 2;
    tally.compared();
    above = data[parent];
    if (!(above < rising)) break;
  }
  tally.moved(1);
  data[hole] = rising;
}

// Kept out of the top-down build's loop, whose other paths, as on
// descending input, run some 5 % faster with GCC without it.
#if defined(__GNUC__)
#define HEAPBENCH_NOINLINE __attribute__((noinline))
#else
#define HEAPBENCH_NOINLINE
#endif

// Inserts data[j] and then data[j + 1], for an odd j whose parent is less
// than data[j], as two calls of upStopAtEqual would: siblings share every
// ancestor, so while both go on rising they climb together, one load and one
// write a level for the two, the second a level behind the first. Where one
// of them stops, the other goes on alone. Every comparison is one the two
// climbs make, on the value they see. Taken where eight neighbours all rise,
// as on an ascending input, where each climbs to the root.
template <class Tally>
HEAPBENCH_NOINLINE void pairUpStopAtEqual(double* data, std::int32_t j, Tally& tally) {
  assert(j >= 1 && j % 2 == 1 && data[(j - 1) / 2] < data[j]);
  const double first = data[j], second = data[j + 1];
  std::size_t above = static_cast<std::size_t>(j - 1) / 2;  // where first is bound
  std::size_t hole = static_cast<std::size_t>(j) + 1;       // where second is bound
  tally.compared();
  tally.exchanged();
  tally.moved(3);  // both set aside, the parent down into slot j
  data[j] = data[above];
  for (;;) {
    if (above == 0) {  // first reached the root, where second meets it
      tally.compared();
      tally.moved(2);
      if (first < second) {
        tally.exchanged();
        data[hole] = first;
        data[0] = second;
      } else {
        data[hole] = second;
        data[0] = first;
      }
      return;
    }
    const std::size_t parent = (above - 1) / 2;
    const double value = data[parent];
    tally.compared();
    if (!(value < first)) {  // first stops; second climbs on from its slot
      tally.moved(2);
      data[above] = first;
      data[hole] = second;
      upStopAtEqual(data, static_cast<std::int32_t>(hole), tally);
      return;
    }
    tally.exchanged();
    // value has come down to `above`, and second meets it there.
    tally.compared();
    if (!(value < second)) {  // second stops; first climbs on from the parent
      tally.moved(3);
      data[hole] = second;
      data[above] = value;
      data[parent] = first;
      if (parent != 0) upStopAtEqual(data, static_cast<std::int32_t>(parent), tally);
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[hole] = value;
    hole = above;
    above = parent;
  }
}

// Heaps larger than this many elements outgrow the caches, and the drain
// asks for the nodes it will visit further ahead.
constexpr std::int64_t kDeepPrefetchSize = std::int64_t{1} << 17;

// Whether the drain takes three levels a round rather than two: the loads
// of three levels go out together and the chain of dependent loads is a
// third shorter. GCC's code for it takes 0.78 to 0.94 of the time of the
// two-level rounds on the study's inputs (0.86 at 66666 random values);
// Clang's takes 1.13 to 1.30 of it, so Clang builds keep two.
#if defined(__clang__)
constexpr bool kThreeLevelRounds = false;
#else
constexpr bool kThreeLevelRounds = true;
#endif

// Sinks `sinking`, bound for slot 0, below every greater child within
// data[0..n), assuming n >= 0 and that both subtrees of the root are heaps. Ties go to the
// left child; a value equal to its child stays. Indices are 64-bit so that
// doubling one cannot overflow.
//
// Fast because it takes two levels per round, or three (kThreeLevelRounds):
// the two children and the four grandchildren (and the eight below them) are
// loaded together, and the grandchild to go to is chosen for both children
// before it is known which child wins. The chain of dependent loads, which
// bounds the speed of a sift, is thus half (a third) as long.
// Comparisons beyond those of the rules only feed that choice and are not
// told to the tally. The rounds ask the cache early for the levels below,
// which lie side by side whichever way the path turns, and the children are
// chosen without branches, as in the bottom-up sift.
template <class Tally>
void downPreferLeft(double* data, std::int32_t n, double sinking, Tally& tally) {
  assert(n >= 0);
  std::int64_t i = 0;
  // Three levels a round while all eight great-grandchildren are there, where
  // the compiler makes fast code of it.
  while (kThreeLevelRounds) {
    const std::int64_t left = 2 * i + 1;
    const std::int64_t grandchildren = 2 * left + 1;
    const std::int64_t greatGrandchildren = 2 * grandchildren + 1;
    if (greatGrandchildren + 7 >= n) break;
    prefetch(data, 16 * i + 15);
    prefetch(data, 16 * i + 15 + kDoublesPerCacheLine);
    prefetch(data, 16 * i + 30);
    if (n > kDeepPrefetchSize) {
      for (std::int64_t next = 32 * i + 31; next < 32 * i + 63; next += kDoublesPerCacheLine)
        prefetch(data, next);
      prefetch(data, 32 * i + 62);
      for (std::int64_t next = 64 * i + 63; next < 64 * i + 127; next += kDoublesPerCacheLine)
        prefetch(data, next);
      prefetch(data, 64 * i + 126);
    }
    const double leftChild = data[left];
    const double rightChild = data[left + 1];
    const Pair g01 = loadPair(data + grandchildren), g23 = loadPair(data + grandchildren + 2);
    const double* below = data + greatGrandchildren;
    // Bit q: the right one of the q-th pair of great-grandchildren wins.
    const unsigned rightsBelow =
        lessBits(firsts(loadPair(below), loadPair(below + 2)), seconds(loadPair(below), loadPair(below + 2))) |
        lessBits(firsts(loadPair(below + 4), loadPair(below + 6)), seconds(loadPair(below + 4), loadPair(below + 6)))
            << 2;
    const unsigned rightsMiddle = lessBits(firsts(g01, g23), seconds(g01, g23));
    const bool rightWins = rightChild > leftChild;
    const std::int64_t j = left + rightWins;
    const std::int64_t pairBelow = 2 * rightWins + ((rightsMiddle >> rightWins) & 1);  // 0..3
    const std::int64_t k = grandchildren + pairBelow;
    const std::int64_t l = greatGrandchildren + 2 * pairBelow + ((rightsBelow >> pairBelow) & 1);

    tally.compared();
    tally.compared();
    const double child = std::max(leftChild, rightChild);  // data[j], as one maxsd
    if (!(sinking < child)) {
      tally.moved(2);  // the sinking value, set aside by the caller, into its slot
      data[i] = sinking;
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[i] = child;
    i = j;

    tally.compared();
    tally.compared();
    const double grandchild = data[k];
    if (!(sinking < grandchild)) {
      tally.moved(2);  // the sinking value, set aside by the caller, into its slot
      data[i] = sinking;
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[i] = grandchild;
    i = k;

    tally.compared();
    tally.compared();
    const double greatGrandchild = data[l];
    if (!(sinking < greatGrandchild)) {
      tally.moved(2);  // the sinking value, set aside by the caller, into its slot
      data[i] = sinking;
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[i] = greatGrandchild;
    i = l;
  }
  for (;;) {
    const std::int64_t left = 2 * i + 1;
    const std::int64_t grandchildren = 2 * left + 1;
    if (grandchildren + 3 >= n) break;
    // The descendants of i four levels down, 16 side by side, and for large
    // heaps those five and six levels down: one prefetch a cache line, and
    // one for the last, which may start a line of its own.
    prefetch(data, 16 * i + 15);
    prefetch(data, 16 * i + 15 + kDoublesPerCacheLine);
    prefetch(data, 16 * i + 30);
    if (n > kDeepPrefetchSize) {
      for (std::int64_t next = 32 * i + 31; next < 32 * i + 63; next += kDoublesPerCacheLine)
        prefetch(data, next);
      prefetch(data, 32 * i + 62);
      for (std::int64_t next = 64 * i + 63; next < 64 * i + 127; next += kDoublesPerCacheLine)
        prefetch(data, next);
      prefetch(data, 64 * i + 126);
    }
    const double leftChild = data[left];
    const double rightChild = data[left + 1];
    const double g0 = data[grandchildren];
    const double g1 = data[grandchildren + 1];
    const double g2 = data[grandchildren + 2];
    const double g3 = data[grandchildren + 3];
    const bool rightWins = rightChild > leftChild;
    const bool underLeftRightWins = g1 > g0;
    const bool underRightRightWins = g3 > g2;
    const std::int64_t j = left + rightWins;
    const std::int64_t k =
        2 * j + 1 + ((rightWins & underRightRightWins) | (!rightWins & underLeftRightWins));

    tally.compared();
    tally.compared();
    const double child = std::max(leftChild, rightChild);  // data[j], as one maxsd
    if (!(sinking < child)) {
      tally.moved(2);  // the sinking value, set aside by the caller, into its slot
      data[i] = sinking;
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[i] = child;
    i = j;

    tally.compared();
    tally.compared();
    const double grandchild = data[k];
    if (!(sinking < grandchild)) {
      tally.moved(2);
      data[i] = sinking;
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[i] = grandchild;
    i = k;
  }
  // The last levels, where some grandchildren are missing: one level a round.
  for (std::int64_t j = 2 * i + 1; j < n; j = 2 * j + 1) {
    double child = data[j];
    if (j + 1 < n) {
      tally.compared();
      const double rightChild = data[j + 1];
      j += rightChild > child;
      child = std::max(child, rightChild);  // data[j], ties included, as one maxsd
    }
    tally.compared();
    if (!(sinking < child)) break;
    tally.exchanged();
    tally.moved(1);
    data[i] = child;
    i = j;
  }
  tally.moved(2);
  data[i] = sinking;
}

// Arranges data[0..size) in max-heap order by sifting every internal node
// down, last first. A size below 2 leaves the array as it is.
template <class Tally>
void buildBottomUp(double* data, std::int32_t size, Tally& tally) {
  const std::int32_t lastParent = size / 2 - 1;
  // Half the sifts start at a node whose children are leaves, a quarter at
  // one whose grandchildren are: these are the last nodes with a child that
  // is not a leaf, and with such a grandchild, or -1.
  const std::int32_t lastAboveLeaves = lastParent >= 1 ? (lastParent - 1) / 2 : -1;
  const std::int32_t lastAboveGrandchildren = lastParent >= 3 ? (lastParent - 3) / 4 : -1;
  // Short sifts are branch-free whatever the data.
  const auto never = [](std::int32_t) { return false; };
  siftSkippingStays(data, size, lastParent, lastAboveLeaves + 1, tally, never, [&](std::int32_t k, bool) {
    stepToLeavesPreferRight(data, size, k, true, tally);
  });
  siftSkippingStays(data, size, lastAboveLeaves, lastAboveGrandchildren + 1, tally, never,
                    [&](std::int32_t k, bool) {
                      // Grandchildren are counted in 64 bits, which hold four times any index.
                      if (4 * std::int64_t{k} + 6 < size) {
                        twoStepsToLeavesPreferRight(data, size, k, tally);
                      } else {
                        downPreferRight(data, size, k, data[k], tally);
                      }
                    });
  // A run of sifts takes the branching form where the path of its first
  // node turned like that of the run before, twice in a row: once is too
  // often chance on random data.
  Path previous;
  int alikeInARow = 0;
  siftSkippingStays(
      data, size, lastAboveGrandchildren, 0, tally,
      [&](std::int32_t k) {
        const Path path = pathPreferRight(data, size, k);
        alikeInARow = alike(path, previous) ? alikeInARow + 1 : 0;
        previous = path;
        return alikeInARow >= 2;
      },
      [&](std::int32_t k, bool branching) {
        if (branching) {
          downPreferRightBranching(data, size, k, data[k], tally);
        } else {
          downPreferRight(data, size, k, data[k], tally);
        }
      });
}

// Whether slot k is the first of its level.
inline bool startsLevel(std::int32_t k) { return ((k + 1) & k) == 0; }

// The top-down build finds the risers of up to this many elements before it
// inserts any: one loop over the risers of 32 rather than of 8, whose end on
// random data is a branch the processor cannot foresee.
constexpr std::int32_t kRisersAtOnce = 32;
static_assert(kRisersAtOnce <= 32, "the risers' mask is an unsigned of 32 bits");

// Arranges data[0..size) in max-heap order by sifting each element up in
// turn, as if inserted one at a time.
template <class Tally>
void buildTopDown(double* data, std::int32_t size, Tally& tally) {
  // Up to 7, a parent may lie among the next eight.
  std::int32_t i = 1;
  for (; i < size && i < 7; ++i) upStopAtEqual(data, i, tally);
  // Eight at a time: one vector comparison finds those that rise above their
  // parents, and only those are inserted, in order, so that no branch asks of
  // each whether it rises, which on random data is a coin toss. The rest
  // stay where they are, as the rules would leave them: an insertion changes
  // one parent of the eight, its own, which it shares with its neighbour, and
  // only for a greater one. (The new parent is the riser, or the value from
  // the slot above, which the riser passed and so is no NaN; in a heap built
  // this way every parent is at least its child where neither is a NaN. So a
  // neighbour not greater than the old parent is not greater than the new.)
  // The eights that follow in the same level are checked before any of
  // these is inserted: their parents are other slots of the parents' level,
  // which no insertion from this level touches, and their own slots too.
  while (size - i >= 8) {
    unsigned rising = risersStopAtEqual(data, i);
    if (rising == kAllEight) {  // an ascending input: siblings climb in pairs
      for (std::int32_t k = i; k < i + 8; k += 2) pairUpStopAtEqual(data, k, tally);
      i += 8;
      continue;
    }
    if (rising == 0) {  // as on descending and equal inputs: on at once
      if (!std::is_same<Tally, NoTally>::value) {
        for (int k = 0; k < 8; ++k) tally.compared();
      }
      i += 8;
      continue;
    }
    std::int32_t width = 8;
    for (std::int32_t next = i + 8; width < kRisersAtOnce && size - next >= 8 && !startsLevel(next);
         next += 8) {
      const unsigned more = risersStopAtEqual(data, next);
      if (more == kAllEight) break;  // its own turn, in pairs
      rising |= more << width;
      width += 8;
    }
    if (!std::is_same<Tally, NoTally>::value) {
      const unsigned all = ~0u >> (32 - width);
      for (unsigned stay = ~rising & all; stay != 0; stay &= stay - 1) tally.compared();
    }
    for (; rising != 0; rising &= rising - 1) upStopAtEqual(data, i + lowestBit(rising), tally);
    i += width;
  }
  for (; i < size; ++i) upStopAtEqual(data, i, tally);
}

// Removes the largest of data[0..size), assuming max-heap order, lowers size
// and restores the order over the rest; returns 0.0 and changes nothing when
// size is 0 or less. The old last slot keeps its value.
template <class Tally>
double pop(double* data, std::int32_t& size, Tally& tally) {
  if (size <= 0) return 0.0;
  const double top = data[0];
  --size;
  // The last element moves to the root and sinks; its old slot keeps its
  // value but no longer belongs to the heap.
  downPreferLeft(data, size, data[size], tally);
  return top;
}

}  // namespace sift
