// The bottom-up build: every internal node sifted down, last first, with the
// right child taken of two equal ones (docs/architecture.md lists the tie rules).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "heap/config.h"
#include "heap/simd.h"
#include "heap/tally.h"

#ifdef HEAPBENCH_HAVE_AVX2
#include <immintrin.h>
#endif

namespace sift {

// Tuning constants, each with its reason; docs/against_libraries.md has what
// was measured.
// Two paths turn alike if they differ at most once in this many levels:
// neighbouring paths of an ascending input do, random ones seldom.
constexpr int kLevelsPerMismatch = 8;
// Runs of sifts whose paths turned alike in a row before the branching form is
// taken: once is too often chance on random data.
constexpr int kAlikeRunsForBranching = 2;
// Nodes sifted one by one after a check of four finds a mover: on random data
// a check seldom pays, and checking less often costs less.
constexpr std::int32_t kSiftsAfterMiss = 29;
// Levels of the subtrees built whole, one after another: 2^15 doubles, 256
// KiB, stay in a 512 KiB second-level cache beside the levels above them.
constexpr int kSubtreeLevels = 15;
// Arrays up to this many elements are built a level at a time, last node
// first: up to twice the second-level cache, the order gains nothing.
constexpr std::int32_t kCacheOrderAbove = std::int32_t{1} << 17;
// Fours of nodes over the lowest level checked before the order is chosen:
// enough to tell data mostly in heap order, for a few cache misses.
constexpr int kOrderSamples = 64;

// Sinks `sinking`, bound for slot u, below every greater child within
// data[0..n), assuming u < n and that the subtrees below u are heaps. Ties go
// to the right child; a value equal to its child stays. Fast because the
// sinking value is held in a register while the greater children move up into
// the hole, one write per level instead of a swap.
//
// Branch-free, the greater child is chosen without a branch. Branching, with
// one, for paths whose turns the processor foresees (those of an ascending
// input): there it loads the levels below before the comparisons are done,
// where the branch-free form waits for each load in turn. Same results.
template <bool Branching, class Tally>
void siftDownPreferRight(double* data, std::int32_t n, std::int32_t u, double sinking,
                         Tally& tally) {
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
      if constexpr (Branching) {
        if (!(rightChild < child)) {
          larger = right;
          child = rightChild;
        }
      } else {
        larger += !(rightChild < child);
        // The value of data[larger], ties included, as one maxsd.
        child = std::max(rightChild, child);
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

inline Path siftPathPreferRight(const double* data, std::int32_t n, std::int32_t k) {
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
// foretell those of the other.
inline bool pathsAlike(Path a, Path b) {
  const int levels = std::min(a.levels, b.levels);
  const std::uint64_t shared = levels >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << levels) - 1;
  int mismatches = 0;
  for (std::uint64_t differ = (a.rights ^ b.rights) & shared; differ != 0; differ &= differ - 1)
    ++mismatches;
  return levels >= 2 && kLevelsPerMismatch * mismatches <= levels;
}

// Whether none of the four nodes p..p+3, each with both children, is less
// than the child that the bottom-up sift would take (the right one unless it
// is smaller), so that sifting them would move nothing. One vector check for
// the four, where a sift each would cost two comparisons and a branch.
template <class Isa = Simd>
bool fourStayPreferRight(const double* data, std::int32_t p) {
  using Pair = typename Isa::Pair;
  const double* children = data + 2 * std::int64_t{p} + 1;
  const Pair a = Isa::loadPair(children), b = Isa::loadPair(children + 2);
  const Pair c = Isa::loadPair(children + 4), d = Isa::loadPair(children + 6);
  // maxOf(right, left) is (right < left ? left : right): the rules' choice.
  const Pair greater01 = Isa::maxOf(Isa::seconds(a, b), Isa::firsts(a, b));
  const Pair greater23 = Isa::maxOf(Isa::seconds(c, d), Isa::firsts(c, d));
  return Isa::neitherLess(Isa::loadPair(data + p), greater01) &&
         Isa::neitherLess(Isa::loadPair(data + p + 2), greater23);
}

// Sifts the nodes from `from` down to `to`, last first, in runs, each run
// with sift(first, last, branching), which sifts first down to last;
// skipping four at a time where fourStayPreferRight says none would move.
// Before each run, foreseen(k) says whether its branches would be foreseen,
// which picks the form of the run. As nothing moves where nodes are skipped,
// every node is sifted over the array the rules would have in front of it.
template <class Isa, class Tally, class Foreseen, class Sift>
void siftSkippingStays(double* data, std::int32_t size, std::int32_t from, std::int32_t to,
                       Tally& tally, Foreseen foreseen, Sift sift) {
  std::int32_t k = from;
  // The last parent may lack a right child; it goes first, on its own.
  if (k >= to && 2 * std::int64_t{k} + 2 >= size) {
    sift(k, k, false);
    --k;
  }
  while (k >= to) {
    for (; k - 3 >= to && fourStayPreferRight<Isa>(data, k - 3); k -= 4) {
      for (int c = 0; c < 8; ++c) tally.compared();  // two per node, no exchange
    }
    if (k < to) break;
    const std::int32_t end = std::max(to, k - (kSiftsAfterMiss - 1));
    sift(k, end, foreseen(k));
    k = end - 1;
  }
}

// The depth of node k, the root's being 0.
inline int depthOf(std::int32_t k) {
  int depth = 0;
  for (std::uint32_t above = static_cast<std::uint32_t>(k) + 1; above > 1; above >>= 1) ++depth;
  return depth;
}

// The bottom-up sift of Lanes nodes k, k - 1, ..., all at one depth, side by
// side, with no branch on the data but whether a path has a child in the
// last level (which paths differ in below one node of each depth only). Each
// follows the path of greater children (of two equal, the right) for
// `levels` steps, the number of levels below it in which every node has both
// children, and then one step into the last level where the path has a child
// there; the sinking value moves down the path only while each child is
// greater than it, as the rules have it. The loads of the path do not wait
// for the comparisons with the sinking value. Once it has stopped, the steps
// write into a scratch double instead of the array: only the rules' moves
// reach the array, and only they are told to the tally, with the rules'
// comparisons and exchanges.
template <int Lanes, class Tally>
void siftFixedLevelsPreferRight(double* data, std::int32_t n, std::int32_t k, int levels,
                                Tally& tally) {
  assert(Lanes - 1 <= k && k < n);
  const std::size_t size = static_cast<std::size_t>(n);
  double scratch = 0;
  double* const base[2] = {&scratch, data};
  std::size_t node[Lanes];  // on the path, the hole while the value sinks
  double sinking[Lanes];
  bool sinks[Lanes];  // whether the hole is still at node[j]
  for (int j = 0; j < Lanes; ++j) {
    node[j] = static_cast<std::size_t>(k - j);
    sinking[j] = data[node[j]];
    sinks[j] = true;
    tally.moved(1);  // set aside
  }
  for (int level = 0; level < levels; ++level) {
    for (int j = 0; j < Lanes; ++j) {
      const std::size_t left = 2 * node[j] + 1;
      const double leftChild = data[left], rightChild = data[left + 1];
      const std::size_t larger = left + !(rightChild < leftChild);
      const double child = Simd::maxOf(rightChild, leftChild);  // data[larger], ties included
      const bool below = sinks[j] & (sinking[j] < child);
      if (sinks[j]) {
        tally.compared();
        tally.compared();
        tally.moved(1);
        if (below) tally.exchanged();
      }
      // Into the hole, the child if it is greater, else the sinking value.
      base[sinks[j]][sinks[j] ? node[j] : 0] = Simd::maxOf(sinking[j], child);
      sinks[j] = below;
      node[j] = larger;
    }
  }
  for (int j = 0; j < Lanes; ++j) {
    const std::size_t left = 2 * node[j] + 1;
    if (left < size) {
      const std::size_t right = left + 1;
      std::size_t larger = left;
      double child = data[left];
      if (right < size) {
        if (sinks[j]) tally.compared();
        const double rightChild = data[right];
        larger += !(rightChild < child);
        child = Simd::maxOf(rightChild, child);
      }
      const bool below = sinks[j] & (sinking[j] < child);
      if (sinks[j]) {
        tally.compared();
        tally.moved(1);
        if (below) tally.exchanged();
      }
      base[sinks[j]][sinks[j] ? node[j] : 0] = Simd::maxOf(sinking[j], child);
      sinks[j] = below;
      node[j] = larger;
    }
    if (sinks[j]) tally.moved(1);  // the sinking value into its slot
    base[sinks[j]][sinks[j] ? node[j] : 0] = sinking[j];
  }
}

// The sifts of the nodes from `first` down to `last`, each with both
// children and with a grandchild that is not a leaf, branching where told
// and else in pairs of neighbours at one depth without a branch on the data.
template <class Tally>
void siftUpperRun(double* data, std::int32_t n, std::int32_t first, std::int32_t last,
                  bool branching, Tally& tally) {
  if (branching) {
    for (std::int32_t k = first; k >= last; --k)
      siftDownPreferRight<true>(data, n, k, data[k], tally);
    return;
  }
  // The deepest level that is full: every node above it has both children.
  const int full = depthOf(n) - 1;
  int depth = depthOf(first);
  std::int32_t firstOfDepth = (std::int32_t{1} << depth) - 1;
  for (std::int32_t k = first; k >= last;) {
    if (k < firstOfDepth) {
      --depth;
      firstOfDepth = (firstOfDepth - 1) / 2;
    }
    if (k - 3 >= std::max(last, firstOfDepth)) {
      siftFixedLevelsPreferRight<4>(data, n, k, full - depth, tally);
      k -= 4;
    } else if (k - 1 >= std::max(last, firstOfDepth)) {
      siftFixedLevelsPreferRight<2>(data, n, k, full - depth, tally);
      k -= 2;
    } else {
      siftFixedLevelsPreferRight<1>(data, n, k, full - depth, tally);
      --k;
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
template <class Isa = Simd, class Tally>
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
  data[k] = Isa::maxOf(parent, child);
  data[larger] = Isa::minOf(child, parent);
  return larger;
}

// The bottom-up sift at a node k whose grandchildren are all present and are
// leaves, as two steps without a branch, with the steps' tie rule. If the
// first step swaps, the second is the rules' next step; if not, the greater
// child is as its own step left it, and by idempotence the second step
// changes nothing.
template <class Isa = Simd, class Tally>
void twoStepsToLeavesPreferRight(double* data, std::int32_t n, std::int32_t k, Tally& tally) {
  // All four grandchildren present (the last is 4k + 6), and leaves.
  assert(0 <= k && 4 * std::int64_t{k} + 6 < n && 8 * std::int64_t{k} + 7 >= n);
  // Whether the first step swaps, worked out here rather than returned by it:
  // returning it made GCC emit slower code for the whole loop (see
  // docs/against_libraries.md), and only a counting tally reads it.
  const bool sinks = data[k] < std::max(data[2 * k + 2], data[2 * k + 1]);
  const std::int32_t larger = stepToLeavesPreferRight<Isa>(data, n, k, true, tally);
  stepToLeavesPreferRight<Isa>(data, n, larger, sinks, tally);
}

#ifdef HEAPBENCH_HAVE_AVX2
// The two lowest levels of the bottom-up build four neighbouring nodes side
// by side, p to p + 3, in AVX2: the very steps of stepToLeavesPreferRight and
// twoStepsToLeavesPreferRight, lane by lane, which are the same max, min and
// comparisons in every lane, so the same bits. Vectors of the four nodes'
// parents, children and grandchildren hold them in the order p, p + 2, p + 1,
// p + 3, the order in which unpacking their children's pairs leaves them.
namespace four_wide {

// The comparisons' predicates: !(a < b), true where either is a NaN, and a < b.
constexpr int kNotLess = _CMP_NLT_UQ;
constexpr int kLess = _CMP_LT_OQ;
// p, p + 1, p + 2, p + 3 to p, p + 2, p + 1, p + 3, and back.
constexpr int kMiddleSwapped = _MM_SHUFFLE(3, 1, 2, 0);

// One step at four nodes, whose values are `parents`, between their children
// `lefts` and `rights`: as stepToLeavesPreferRight, the greater child
// (rights where takeRight), the new parents, and what the greater child's slot
// gets (`sunk`). sinks is where the step swaps.
struct Step {
  __m256d takeRight, sinks, parents, sunk;
};

HEAPBENCH_AVX2_CODE inline Step step(__m256d parents, __m256d lefts, __m256d rights) {
  const __m256d child = _mm256_max_pd(lefts, rights);  // right < left ? left : right
  return {_mm256_cmp_pd(rights, lefts, kNotLess), _mm256_cmp_pd(parents, child, kLess),
          _mm256_max_pd(child, parents), _mm256_min_pd(parents, child)};
}

// The children after a step: `sunk` in the greater one's slot.
HEAPBENCH_AVX2_CODE inline __m256d leftsAfter(const Step& s, __m256d lefts) {
  return _mm256_blendv_pd(s.sunk, lefts, s.takeRight);
}
HEAPBENCH_AVX2_CODE inline __m256d rightsAfter(const Step& s, __m256d rights) {
  return _mm256_blendv_pd(rights, s.sunk, s.takeRight);
}

// Tells tally of the steps' comparisons, two a node where `counted`, and of
// their exchanges.
template <class Tally>
void tell(unsigned counted, unsigned exchanged, Tally& tally) {
  if (std::is_same<Tally, NoTally>::value) return;
  for (; counted != 0; counted &= counted - 1) {
    tally.compared();
    tally.compared();
  }
  for (; exchanged != 0; exchanged &= exchanged - 1) tally.exchanged();
}

// The step of stepToLeavesPreferRight at p..p+3, whose children all exist
// and are leaves.
template <class Tally>
HEAPBENCH_AVX2_CODE inline void stepsToLeaves(double* data, std::int32_t p, Tally& tally) {
  double* const children = data + 2 * std::size_t(p) + 1;
  const __m256d c0 = _mm256_loadu_pd(children), c1 = _mm256_loadu_pd(children + 4);
  const __m256d lefts = _mm256_unpacklo_pd(c0, c1), rights = _mm256_unpackhi_pd(c0, c1);
  const __m256d parents = _mm256_permute4x64_pd(_mm256_loadu_pd(data + p), kMiddleSwapped);
  const Step s = step(parents, lefts, rights);
  const unsigned sinks = static_cast<unsigned>(_mm256_movemask_pd(s.sinks));
  tell(0xfu, sinks, tally);
  if (sinks == 0) return;  // then every slot keeps its value, and nothing is written
  tally.moved(12);         // a swap each, due or not
  _mm256_storeu_pd(data + p, _mm256_permute4x64_pd(s.parents, kMiddleSwapped));
  const __m256d newLefts = leftsAfter(s, lefts), newRights = rightsAfter(s, rights);
  _mm256_storeu_pd(children, _mm256_unpacklo_pd(newLefts, newRights));
  _mm256_storeu_pd(children + 4, _mm256_unpackhi_pd(newLefts, newRights));
}

// twoStepsToLeavesPreferRight at p..p+3, whose grandchildren all exist and
// are leaves: the first step, then the second at the greater child, between
// the grandchildren below it.
template <class Tally>
HEAPBENCH_AVX2_CODE inline void twoStepsToLeaves(double* data, std::int32_t p, Tally& tally) {
  double* const children = data + 2 * std::size_t(p) + 1;
  double* const grandchildren = data + 4 * std::size_t(p) + 3;
  const __m256d c0 = _mm256_loadu_pd(children), c1 = _mm256_loadu_pd(children + 4);
  const __m256d lefts = _mm256_unpacklo_pd(c0, c1), rights = _mm256_unpackhi_pd(c0, c1);
  const __m256d parents = _mm256_permute4x64_pd(_mm256_loadu_pd(data + p), kMiddleSwapped);
  const Step first = step(parents, lefts, rights);
  const unsigned sinks = static_cast<unsigned>(_mm256_movemask_pd(first.sinks));
  tell(0xfu, sinks, tally);
  // Where no node sinks, the rules stop at once, the grandchildren are not
  // read, and nothing is written.
  if (sinks == 0) return;
  tally.moved(24);  // two swaps each, due or not
  // Each node's four grandchildren, left-left, left-right, right-left and
  // right-right, in a vector of their own each.
  const __m256d g0 = _mm256_loadu_pd(grandchildren), g1 = _mm256_loadu_pd(grandchildren + 4);
  const __m256d g2 = _mm256_loadu_pd(grandchildren + 8), g3 = _mm256_loadu_pd(grandchildren + 12);
  const __m256d t0 = _mm256_unpacklo_pd(g0, g2), t1 = _mm256_unpackhi_pd(g0, g2);
  const __m256d t2 = _mm256_unpacklo_pd(g1, g3), t3 = _mm256_unpackhi_pd(g1, g3);
  const __m256d leftLefts = _mm256_permute2f128_pd(t0, t2, 0x20);
  const __m256d rightLefts = _mm256_permute2f128_pd(t0, t2, 0x31);
  const __m256d leftRights = _mm256_permute2f128_pd(t1, t3, 0x20);
  const __m256d rightRights = _mm256_permute2f128_pd(t1, t3, 0x31);

  const __m256d belowLefts = _mm256_blendv_pd(leftLefts, rightLefts, first.takeRight);
  const __m256d belowRights = _mm256_blendv_pd(leftRights, rightRights, first.takeRight);
  const Step second = step(first.sunk, belowLefts, belowRights);
  const unsigned sinksOnward = static_cast<unsigned>(_mm256_movemask_pd(second.sinks));
  tell(sinks, sinks & sinksOnward, tally);

  _mm256_storeu_pd(data + p, _mm256_permute4x64_pd(first.parents, kMiddleSwapped));
  const __m256d newLefts = _mm256_blendv_pd(second.parents, lefts, first.takeRight);
  const __m256d newRights = _mm256_blendv_pd(rights, second.parents, first.takeRight);
  _mm256_storeu_pd(children, _mm256_unpacklo_pd(newLefts, newRights));
  _mm256_storeu_pd(children + 4, _mm256_unpackhi_pd(newLefts, newRights));
  const __m256d newBelowLefts = leftsAfter(second, belowLefts);
  const __m256d newBelowRights = rightsAfter(second, belowRights);
  const __m256d newLeftLefts = _mm256_blendv_pd(newBelowLefts, leftLefts, first.takeRight);
  const __m256d newLeftRights = _mm256_blendv_pd(newBelowRights, leftRights, first.takeRight);
  const __m256d newRightLefts = _mm256_blendv_pd(rightLefts, newBelowLefts, first.takeRight);
  const __m256d newRightRights = _mm256_blendv_pd(rightRights, newBelowRights, first.takeRight);
  const __m256d u0 = _mm256_permute2f128_pd(newLeftLefts, newRightLefts, 0x20);
  const __m256d u2 = _mm256_permute2f128_pd(newLeftLefts, newRightLefts, 0x31);
  const __m256d u1 = _mm256_permute2f128_pd(newLeftRights, newRightRights, 0x20);
  const __m256d u3 = _mm256_permute2f128_pd(newLeftRights, newRightRights, 0x31);
  _mm256_storeu_pd(grandchildren, _mm256_unpacklo_pd(u0, u1));
  _mm256_storeu_pd(grandchildren + 4, _mm256_unpacklo_pd(u2, u3));
  _mm256_storeu_pd(grandchildren + 8, _mm256_unpackhi_pd(u0, u1));
  _mm256_storeu_pd(grandchildren + 12, _mm256_unpackhi_pd(u2, u3));
}

// The two lowest levels, as siftTwoLowestLevels sifts them, four nodes at a
// time wherever four have all that the vectors load.
template <class Tally>
HEAPBENCH_AVX2_CODE void siftTwoLowestLevels(double* data, std::int32_t size, std::int32_t first,
                                             std::int32_t last, std::int32_t lastAboveLeaves,
                                             std::int32_t lastAboveGrandchildren, Tally& tally) {
  std::int32_t k = std::min(first, size / 2 - 1);
  std::int32_t to = std::max(last, lastAboveLeaves + 1);
  // The last parent may lack a right child.
  if (k >= to && 2 * std::int64_t{k} + 2 >= size)
    stepToLeavesPreferRight<Sse2>(data, size, k--, true, tally);
  for (; k - 3 >= to; k -= 4) stepsToLeaves(data, k - 3, tally);
  for (; k >= to; --k) stepToLeavesPreferRight<Sse2>(data, size, k, true, tally);
  k = std::min(first, lastAboveLeaves);
  to = std::max(last, lastAboveGrandchildren + 1);
  // The last nodes above the leaves may lack grandchildren.
  for (; k >= to && 4 * std::int64_t{k} + 6 >= size; --k)
    siftDownPreferRight<false>(data, size, k, data[k], tally);
  for (; k - 3 >= to; k -= 4) twoStepsToLeaves(data, k - 3, tally);
  for (; k >= to; --k) twoStepsToLeavesPreferRight<Sse2>(data, size, k, tally);
}

}  // namespace four_wide
#endif

// The sifts from the two lowest levels of internal nodes among first down to
// last, last first: those above leaves, down to lastAboveLeaves + 1, and
// then those above grandchildren that are leaves, down to
// lastAboveGrandchildren + 1. On the AVX2 path, four at a time.
template <class Isa, class Tally>
void siftTwoLowestLevels(double* data, std::int32_t size, std::int32_t first, std::int32_t last,
                         std::int32_t lastAboveLeaves, std::int32_t lastAboveGrandchildren,
                         Tally& tally) {
#ifdef HEAPBENCH_HAVE_AVX2
  if constexpr (std::is_same<Isa, Avx2>::value) {
    four_wide::siftTwoLowestLevels(data, size, first, last, lastAboveLeaves, lastAboveGrandchildren,
                                   tally);
    return;
  }
#endif
  // Short sifts are branch-free whatever the data.
  const auto never = [](std::int32_t) { return false; };
  siftSkippingStays<Isa>(data, size, std::min(first, size / 2 - 1),
                         std::max(last, lastAboveLeaves + 1), tally, never,
                         [&](std::int32_t from, std::int32_t to, bool) {
                           for (std::int32_t k = from; k >= to; --k)
                             stepToLeavesPreferRight<Isa>(data, size, k, true, tally);
                         });
  siftSkippingStays<Isa>(data, size, std::min(first, lastAboveLeaves),
                         std::max(last, lastAboveGrandchildren + 1), tally, never,
                         [&](std::int32_t from, std::int32_t to, bool) {
                           for (std::int32_t k = from; k >= to; --k) {
                             // Grandchildren are counted in 64 bits, which hold four times any
                             // index.
                             if (4 * std::int64_t{k} + 6 < size) {
                               twoStepsToLeavesPreferRight<Isa>(data, size, k, tally);
                             } else {
                               siftDownPreferRight<false>(data, size, k, data[k], tally);
                             }
                           }
                         });
}

// Whether three quarters at least of kOrderSamples fours of nodes spread over
// the lowest level of a heap of more than 16 elements would stay
// (fourStayPreferRight): data mostly in heap order already, over which the
// build is a stream of checks that the processor's prefetcher serves best
// level after level.
inline bool mostlyStays(const double* data, std::int32_t size) {
  const std::int32_t lastParent = size / 2 - 1;
  const std::int32_t firstAboveLeaves = (lastParent - 1) / 2 + 1;
  const std::int64_t span = lastParent - 3 - firstAboveLeaves;
  assert(size > 16 && span >= 0);
  int stays = 0;
  for (int s = 0; s < kOrderSamples; ++s)
    stays += fourStayPreferRight(
        data, firstAboveLeaves + static_cast<std::int32_t>(span * s / kOrderSamples));
  return 4 * stays >= 3 * kOrderSamples;
}

// Calls siftNodes(first, last), which sifts the nodes from first down to
// last, or siftAbove(k), which sifts node k, over every node with a child of a
// heap of `size`, each node after every node below it. Up to
// kCacheOrderAbove elements, and where mostlyStays, siftNodes takes them all,
// last first. Else in an order that keeps what it works on in the cache:
// subtrees of up to 2^kSubtreeLevels nodes are built one after another, each
// whole, a level at a time from its lowest, and each node above them, with
// siftAbove, as soon as both of its subtrees are built, depth first. A node's
// sift changes only its own subtree, and depends on nothing else, so every
// such order leaves the same array.
template <class SiftNodes, class SiftAbove>
void siftInCacheOrder(const double* data, std::int32_t size, SiftNodes siftNodes,
                      SiftAbove siftAbove) {
  const std::int32_t lastParent = size / 2 - 1;
  if (lastParent < 0) return;
  if (size <= kCacheOrderAbove || mostlyStays(data, size)) {
    siftNodes(lastParent, 0);
    return;
  }
  const int deepest = depthOf(size - 1);
  const int rootDepth = std::max(0, deepest + 1 - kSubtreeLevels);
  const std::int32_t firstRoot = (std::int32_t{1} << rootDepth) - 1;
  for (std::int32_t root = firstRoot; root <= 2 * firstRoot; ++root) {
    // Level l of the subtree: 2^l nodes from (root + 1) 2^l - 1 on.
    for (int l = deepest - rootDepth; l >= 0; --l) {
      const std::int64_t first = ((std::int64_t{root} + 1) << l) - 1;
      if (first > lastParent) continue;
      const std::int64_t last =
          std::min<std::int64_t>(first + (std::int64_t{1} << l) - 1, lastParent);
      // The level above is asked for now, so that its short rows, which the
      // processor would not foresee, are there when this level is done.
      if (l > 0) {
        const std::int64_t above = (first - 1) / 2;
        for (std::int64_t k = above; k <= (last - 1) / 2; k += kDoublesPerCacheLine)
          Simd::prefetch(data, k);
      }
      siftNodes(static_cast<std::int32_t>(last), static_cast<std::int32_t>(first));
    }
    // A right child's subtree completes its parent's, and so on up.
    for (std::int32_t node = root; node > 0 && node % 2 == 0;) {
      node = (node - 1) / 2;
      siftAbove(node);
    }
  }
}

// Arranges data[0..size) in max-heap order by sifting every internal node
// down, in an order that gives what sifting them last first gives
// (siftInCacheOrder), with the operations of Isa, a path of heap/simd.h. A
// size below 2 leaves the array as it is.
template <class Isa = Simd, class Tally>
void buildBottomUp(double* data, std::int32_t size, Tally& tally) {
  const std::int32_t lastParent = size / 2 - 1;
  // Half the sifts start at a node whose children are leaves, a quarter at
  // one whose grandchildren are: these are the last nodes with a child that
  // is not a leaf, and with such a grandchild, or -1.
  const std::int32_t lastAboveLeaves = lastParent >= 1 ? (lastParent - 1) / 2 : -1;
  const std::int32_t lastAboveGrandchildren = lastParent >= 3 ? (lastParent - 3) / 4 : -1;
  // A run of sifts takes the branching form where the path of its first
  // node turned like that of the run before, kAlikeRunsForBranching times in a
  // row.
  Path previous;
  int alikeInARow = 0;
  const auto foreseen = [&](std::int32_t k) {
    const Path path = siftPathPreferRight(data, size, k);
    alikeInARow = pathsAlike(path, previous) ? alikeInARow + 1 : 0;
    previous = path;
    return alikeInARow >= kAlikeRunsForBranching;
  };
  siftInCacheOrder(
      data, size,
      [&](std::int32_t first, std::int32_t last) {
        siftTwoLowestLevels<Isa>(data, size, first, last, lastAboveLeaves, lastAboveGrandchildren,
                                 tally);
        siftSkippingStays<Isa>(data, size, std::min(first, lastAboveGrandchildren), last, tally,
                               foreseen, [&](std::int32_t from, std::int32_t to, bool branching) {
                                 siftUpperRun(data, size, from, to, branching, tally);
                               });
      },
      // Few nodes, whose paths leave the cache: the branching form, whose loads
      // go out before the comparisons are done.
      [&](std::int32_t k) { siftDownPreferRight<true>(data, size, k, data[k], tally); });
}

}  // namespace sift
