// The removal of the largest element, whose sift from the root takes the left
// child of two equal ones (docs/architecture.md lists the tie rules), and the drain,
// this pop over and over, which chooses the sift's form for the whole drain.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "heap/simd.h"

namespace sift {

// The forms of the sift from the root. Each leaves the same bits and tells
// its tally the same steps; only their speed differs.
enum class Descent {
  kBranching,       // one level a round, a branch for each choice
  kBranchFree,      // two or three levels a round, the path chosen without branches
  kBranchFreeDeep,  // the same, asking the cache for six levels below rather than four
};
inline constexpr Descent kDescents[] = {Descent::kBranching, Descent::kBranchFree,
                                        Descent::kBranchFreeDeep};

// Tuning constants, each with its reason; docs/against_libraries.md has what
// was measured.
// Heaps larger than this outgrow the caches: the sift asks further ahead,
// where the paths cannot be foreseen.
constexpr std::int64_t kDeepPrefetchSize = std::int64_t{1} << 17;
// Where the paths turn alike, drains of heaps up to this size take the
// branching sift, whose branches are then foreseen; above it the branch-free
// one is faster.
constexpr std::int32_t kBranchingSize = std::int32_t{1} << 11;
// The pops at the start of a drain whose paths decide its form, and the
// share of their turns (level by level, as far as each sinks) that must be
// those of the pop before for the paths to count as foreseeable: 2 in 3.
constexpr int kSampledPops = 16;
constexpr int kAlikeTurnsNumerator = 2, kAlikeTurnsDenominator = 3;
// Three levels a round rather than two: faster with GCC, slower with Clang.
#if defined(__clang__)
constexpr bool kThreeLevelRounds = false;
#else
constexpr bool kThreeLevelRounds = true;
#endif

// Sinks `sinking`, bound for slot 0, as siftRootDownPreferLeft below does, one
// level a round with a branch for each choice: where the paths of pop after
// pop turn alike, the processor foresees them and loads the levels below
// before the comparisons above are done.
template <class Tally>
void siftRootDownBranching(double* data, std::int32_t n, double sinking, Tally& tally) {
  std::int64_t i = 0;
  for (std::int64_t j = 1; j < n; j = 2 * i + 1) {
    double child = data[j];
    if (j + 1 < n) {
      tally.compared();
      if (data[j + 1] > child) child = data[++j];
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
//
// The rounds are written out, the prefetches included, rather than shared
// through helpers: a helper for the repeated prefetch block, inlined as it
// was, made GCC emit much slower code for the whole loop (see
// docs/against_libraries.md).
//
// The branching form (Descent::kBranching) is siftRootDownBranching above.
template <Descent form, class Tally>
void siftRootDownPreferLeft(double* data, std::int32_t n, double sinking, Tally& tally) {
  assert(n >= 0);
  if (form == Descent::kBranching) return siftRootDownBranching(data, n, sinking, tally);
  constexpr bool deepPrefetch = form == Descent::kBranchFreeDeep;
  std::int64_t i = 0;
  // Three levels a round while all eight great-grandchildren are there, where
  // the compiler makes fast code of it.
  while (kThreeLevelRounds) {
    const std::int64_t left = 2 * i + 1;
    const std::int64_t grandchildren = 2 * left + 1;
    const std::int64_t greatGrandchildren = 2 * grandchildren + 1;
    if (greatGrandchildren + 7 >= n) break;
    Simd::prefetch(data, 16 * i + 15);
    Simd::prefetch(data, 16 * i + 15 + kDoublesPerCacheLine);
    Simd::prefetch(data, 16 * i + 30);
    if (deepPrefetch) {
      for (std::int64_t next = 32 * i + 31; next < 32 * i + 63; next += kDoublesPerCacheLine)
        Simd::prefetch(data, next);
      Simd::prefetch(data, 32 * i + 62);
      for (std::int64_t next = 64 * i + 63; next < 64 * i + 127; next += kDoublesPerCacheLine)
        Simd::prefetch(data, next);
      Simd::prefetch(data, 64 * i + 126);
    }
    const double leftChild = data[left];
    const double rightChild = data[left + 1];
    const Simd::Pair g01 = Simd::loadPair(data + grandchildren),
                     g23 = Simd::loadPair(data + grandchildren + 2);
    const double* below = data + greatGrandchildren;
    // Bit q: the right one of the q-th pair of great-grandchildren wins.
    // Each pair loaded twice, as written: naming the four loads changed GCC's
    // code for the round.
    const unsigned rightsBelow =
        Simd::lessBits(Simd::firsts(Simd::loadPair(below), Simd::loadPair(below + 2)),
                       Simd::seconds(Simd::loadPair(below), Simd::loadPair(below + 2))) |
        Simd::lessBits(Simd::firsts(Simd::loadPair(below + 4), Simd::loadPair(below + 6)),
                       Simd::seconds(Simd::loadPair(below + 4), Simd::loadPair(below + 6)))
            << 2;
    const unsigned rightsMiddle = Simd::lessBits(Simd::firsts(g01, g23), Simd::seconds(g01, g23));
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
    Simd::prefetch(data, 16 * i + 15);
    Simd::prefetch(data, 16 * i + 15 + kDoublesPerCacheLine);
    Simd::prefetch(data, 16 * i + 30);
    if (deepPrefetch) {
      for (std::int64_t next = 32 * i + 31; next < 32 * i + 63; next += kDoublesPerCacheLine)
        Simd::prefetch(data, next);
      Simd::prefetch(data, 32 * i + 62);
      for (std::int64_t next = 64 * i + 63; next < 64 * i + 127; next += kDoublesPerCacheLine)
        Simd::prefetch(data, next);
      Simd::prefetch(data, 64 * i + 126);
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

// Removes the largest of data[0..size), assuming max-heap order, lowers size
// and restores the order over the rest with the sift of the given form;
// returns 0.0 and changes nothing when size is 0 or less. The old last slot
// keeps its value.
template <Descent form, class Tally>
double pop(double* data, std::int32_t& size, Tally& tally) {
  if (size <= 0) return 0.0;
  const double top = data[0];
  --size;
  // The last element moves to the root and sinks; its old slot keeps its
  // value but no longer belongs to the heap.
  siftRootDownPreferLeft<form>(data, size, data[size], tally);
  return top;
}

// The same, with the form that the size alone chooses: one pop can know no
// more of the heap.
template <class Tally>
double pop(double* data, std::int32_t& size, Tally& tally) {
  if (size - 1 > kDeepPrefetchSize) return pop<Descent::kBranchFreeDeep>(data, size, tally);
  return pop<Descent::kBranchFree>(data, size, tally);
}

// Pops while size is above until, with the sift of the given form.
template <Descent form, class Tally, class Popped>
void popDownTo(double* data, std::int32_t& size, std::int32_t until, Tally& tally, Popped& popped) {
  while (size > until) popped(pop<form>(data, size, tally));
}

// What the first pops of a drain show of its paths: the path of each sinking
// value, as far as it sinks, turn by turn against the path of the pop before.
struct PathSample {
  int alikeTurns = 0;  // turns as the pop before's took them at the same level
  int turns = 0;       // turns that both paths took
  int levelsSunk = 0;  // levels that the sinking values went down, all told

  // Whether the paths turned alike often enough that the processor will
  // foresee them.
  bool turnAlike() const {
    return kAlikeTurnsDenominator * alikeTurns >= kAlikeTurnsNumerator * turns;
  }
  // Whether the sinking values stopped at the root, or nearly, as where all
  // values are equal: no level below is worth loading ahead.
  bool staysAtTheTop() const { return levelsSunk < kSampledPops; }
};

// Pops the first kSampledPops of a drain, as pop() does, handing each to
// popped, and tells what their paths showed.
template <class Tally, class Popped>
PathSample samplePaths(double* data, std::int32_t& size, Tally& tally, Popped& popped) {
  PathSample sample;
  std::uint64_t lastPath = 0;  // bit d: the path turned right below level d
  int lastDepth = 0;
  for (int sampled = 0; sampled < kSampledPops && size > 0; ++sampled) {
    // The last element sinks into data[0..last), as far as the rules take it.
    const std::int32_t last = size - 1;
    const double sinking = data[last];
    std::uint64_t path = 0;
    int depth = 0;
    for (std::int64_t i = 0, j = 1; j < last; j = 2 * i + 1, ++depth) {
      const bool right = j + 1 < last && data[j + 1] > data[j];
      if (!(sinking < data[j + right])) break;
      path |= std::uint64_t{right} << depth;
      if (depth < lastDepth) {
        ++sample.turns;
        sample.alikeTurns += ((lastPath >> depth) & 1) == right;
      }
      i = j + right;
    }
    sample.levelsSunk += depth;
    lastPath = path;
    lastDepth = depth;
    popped(pop(data, size, tally));
  }
  return sample;
}

// Pops every element of the heap data[0..n), largest first, handing each to
// popped, with the same bits and steps as n calls of pop(). The form of the
// sift is chosen for the whole drain from the first pops' paths and the
// size: where the values stay at the top, the branching sift, which loads
// nothing ahead; where the paths turn alike, the branching sift for heaps up
// to kBranchingSize and the branch-free one above, without the deeper
// requests to the cache, which would only crowd out the levels already on
// their way; elsewhere the branch-free sift with the requests that the size
// calls for.
template <class Tally, class Popped>
void drain(double* data, std::int32_t n, Tally& tally, Popped popped) {
  std::int32_t size = n;
  const PathSample sample = samplePaths(data, size, tally, popped);
  if (sample.staysAtTheTop()) {
    popDownTo<Descent::kBranching>(data, size, 0, tally, popped);
  } else if (sample.turnAlike()) {
    if (n <= kBranchingSize) {
      popDownTo<Descent::kBranching>(data, size, 0, tally, popped);
    } else {
      popDownTo<Descent::kBranchFree>(data, size, 0, tally, popped);
    }
  } else {
    popDownTo<Descent::kBranchFreeDeep>(
        data, size, static_cast<std::int32_t>(kDeepPrefetchSize) + 1, tally, popped);
    popDownTo<Descent::kBranchFree>(data, size, 0, tally, popped);
  }
}

}  // namespace sift
