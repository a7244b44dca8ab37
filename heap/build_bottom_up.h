// The bottom-up build: every internal node sifted down, last first, under
// BottomUpTies (heap/tie_rules.h): of two equal children the right rises. A
// composition of the sifts by job: the steps onto the leaves
// (heap/steps_to_leaves.h, four wide in heap/four_wide.h), the vector check
// that skips nodes that stay (heap/vector_checks.h), the upper sifts in a
// branch-free and a branching form (heap/sift_down.h), the probe that picks
// between them, and the cache order (heap/cache_order.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "heap/cache_order.h"
#include "heap/config.h"
#include "heap/element.h"
#include "heap/four_wide.h"
#include "heap/sift_down.h"
#include "heap/simd.h"
#include "heap/steps_to_leaves.h"
#include "heap/tally.h"
#include "heap/tie_rules.h"
#include "heap/vector_checks.h"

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

// The turns of the path of rising children below a node (Ties), which a sift
// from the node follows as far as it goes: bit l is 1 where level l goes
// right. Only the first 64 levels are kept.
struct Path {
  std::uint64_t rights = 0;
  int levels = 0;
};

template <class Ties, class T>
Path siftPath(const T* data, std::int32_t n, std::int32_t k) {
  const std::size_t size = static_cast<std::size_t>(n);
  std::size_t node = static_cast<std::size_t>(k);
  Path path;
  for (std::size_t left = 2 * node + 1; left + 1 < size && path.levels < 64; left = 2 * node + 1) {
    const std::size_t right = Ties::rightRises(data[left], data[left + 1]);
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

// Sifts the nodes from `from` down to `to`, last first, in runs, each run
// with sift(first, last, branching), which sifts first down to last;
// skipping four at a time where fourStay says none would move. Before each
// run, foreseen(k) says whether its branches would be foreseen, which picks
// the form of the run. As nothing moves where nodes are skipped, every node
// is sifted over the array the rules would have in front of it.
template <class Ties, class Isa, class T, class Tally, class Foreseen, class Sift>
void siftSkippingStays(T* data, std::int32_t size, std::int32_t from, std::int32_t to, Tally& tally,
                       Foreseen foreseen, Sift sift) {
  std::int32_t k = from;
  // The last parent may lack a right child; it goes first, on its own.
  if (k >= to && 2 * std::int64_t{k} + 2 >= size) {
    sift(k, k, false);
    --k;
  }
  while (k >= to) {
    for (; k - 3 >= to && fourStay<Ties, Isa>(data, k - 3); k -= 4) {
      for (int c = 0; c < 8; ++c) tally.compared();  // two per node, no exchange
    }
    if (k < to) break;
    const std::int32_t end = std::max(to, k - (kSiftsAfterMiss - 1));
    sift(k, end, foreseen(k));
    k = end - 1;
  }
}

// The sifts of the nodes from `first` down to `last`, each with both
// children and with a grandchild that is not a leaf, branching where told
// and else in fours, pairs or ones of neighbours at one depth without a
// branch on the data.
template <class Ties, class Isa, class T, class Tally>
void siftUpperRun(T* data, std::int32_t n, std::int32_t first, std::int32_t last, bool branching,
                  Tally& tally) {
  if (branching) {
    for (std::int32_t k = first; k >= last; --k)
      siftDown<Ties, true, Job::kBuild>(data, n, k, data[k], tally);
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
      siftFixedLevels<Ties, 4, Isa>(data, n, k, full - depth, tally);
      k -= 4;
    } else if (k - 1 >= std::max(last, firstOfDepth)) {
      siftFixedLevels<Ties, 2, Isa>(data, n, k, full - depth, tally);
      k -= 2;
    } else {
      siftFixedLevels<Ties, 1, Isa>(data, n, k, full - depth, tally);
      --k;
    }
  }
}

// The sifts from the two lowest levels of internal nodes among first down to
// last, last first: those above leaves, down to lastAboveLeaves + 1, and
// then those above grandchildren that are leaves, down to
// lastAboveGrandchildren + 1. On a path of four lanes or more, four at a
// time, or eight for floats and 32-bit integers (heap/four_wide.h).
template <class Ties, class Isa, class T, class Tally>
void siftTwoLowestLevels(T* data, std::int32_t size, std::int32_t first, std::int32_t last,
                         std::int32_t lastAboveLeaves, std::int32_t lastAboveGrandchildren,
                         Tally& tally) {
#ifdef HEAPBENCH_HAVE_AVX2
  if constexpr (Isa::kLanes >= 4 && kHasWide<T>) {
    four_wide::siftTwoLowestLevels<Ties, Isa>(data, size, first, last, lastAboveLeaves,
                                              lastAboveGrandchildren, tally);
    return;
  }
#endif
  // Short sifts are branch-free whatever the data.
  const auto never = [](std::int32_t) { return false; };
  siftSkippingStays<Ties, Isa>(data, size, std::min(first, size / 2 - 1),
                               std::max(last, lastAboveLeaves + 1), tally, never,
                               [&](std::int32_t from, std::int32_t to, bool) {
                                 for (std::int32_t k = from; k >= to; --k)
                                   stepToLeaves<Ties, Isa>(data, size, k, true, tally);
                               });
  siftSkippingStays<Ties, Isa>(
      data, size, std::min(first, lastAboveLeaves), std::max(last, lastAboveGrandchildren + 1),
      tally, never, [&](std::int32_t from, std::int32_t to, bool) {
        for (std::int32_t k = from; k >= to; --k) {
          // Grandchildren are counted in 64 bits, which hold four times
          // any index.
          if (4 * std::int64_t{k} + 6 < size) {
            twoStepsToLeaves<Ties, Isa>(data, size, k, tally);
          } else {
            siftDown<Ties, false, Job::kBuild>(data, size, k, data[k], tally);
          }
        }
      });
}

// Arranges data[0..size) in max-heap order by sifting every internal node
// down, in an order that gives what sifting them last first gives
// (siftInCacheOrder), with the operations of Isa, a path of heap/simd.h. A
// size below 2 leaves the array as it is. Elements that take no selects
// (kSelects) are sifted each by the branching sift, in the same order; those
// that own memory (kOwnsData) ask the cache ahead for what the nodes to come
// and their children own (prefetchOwnedFamily, written out in each build that
// takes it: GCC 12 deletes the prefetches of one more helper).
template <class Isa = BaselinePath, class T, class Tally>
void buildBottomUp(T* data, std::int32_t size, Tally& tally) {
  using Ties = BottomUpTies;
  const std::int32_t lastParent = size / 2 - 1;
  if constexpr (!kSelects<T, Job::kBuild>) {
    const auto siftOne = [&](std::int32_t k) {
      siftDown<Ties, true, Job::kBuild>(data, size, k, std::move(data[k]), tally);
    };
    siftInCacheOrder<Ties, Isa>(
        data, size,
        [&](std::int32_t first, std::int32_t last) {
          for (std::int32_t k = first; k >= last; --k) {
            if constexpr (kOwnsData<T>) prefetchOwnedFamily(data, size, k - kOwnedPrefetchAhead);
            siftOne(k);
          }
        },
        siftOne);
  } else {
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
      const Path path = siftPath<Ties>(data, size, k);
      alikeInARow = pathsAlike(path, previous) ? alikeInARow + 1 : 0;
      previous = path;
      return alikeInARow >= kAlikeRunsForBranching;
    };
    siftInCacheOrder<Ties, Isa>(
        data, size,
        [&](std::int32_t first, std::int32_t last) {
          siftTwoLowestLevels<Ties, Isa>(data, size, first, last, lastAboveLeaves,
                                         lastAboveGrandchildren, tally);
          siftSkippingStays<Ties, Isa>(
              data, size, std::min(first, lastAboveGrandchildren), last, tally, foreseen,
              [&](std::int32_t from, std::int32_t to, bool branching) {
                siftUpperRun<Ties, Isa>(data, size, from, to, branching, tally);
              });
        },
        // Few nodes, whose paths leave the cache: the branching form, whose loads
        // go out before the comparisons are done.
        [&](std::int32_t k) { siftDown<Ties, true, Job::kBuild>(data, size, k, data[k], tally); });
  }
}

}  // namespace sift
