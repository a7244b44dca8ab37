// The order in which the bottom-up build sifts its nodes on arrays larger
// than the caches: subtrees that fit, one after another, each whole.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "heap/cache.h"
#include "heap/config.h"
#include "heap/element.h"
#include "heap/sift_down.h"
#include "heap/simd.h"
#include "heap/vector_checks.h"

namespace sift {

// Tuning constants, each with its reason; docs/against_libraries.md has what
// was measured.
// Levels of the subtrees built whole, one after another: as many doubles as
// the second-level cache holds (subtreeLevels), between these bounds, or, where
// the system does not tell its size, 2^15 doubles (256 KiB).
constexpr int kSubtreeLevels = 15;
constexpr int kMinSubtreeLevels = 10, kMaxSubtreeLevels = 20;
// Arrays up to this many elements are built a level at a time, last node
// first: up to twice the second-level cache, the order gains nothing.
constexpr std::int32_t kCacheOrderAbove = std::int32_t{1} << 17;
// The same for elements of T: elements that own memory (kOwnsData) count as
// many doubles as their footprint (kFootprint) holds.
template <class T>
inline constexpr std::int32_t kCacheOrderAboveOf =
    kOwnsData<T>
        ? static_cast<std::int32_t>(kCacheOrderAbove / (kFootprint<T> / kFootprint<double>))
        : kCacheOrderAbove;
// Fours of nodes over the lowest level checked before the order is chosen:
// enough to tell data mostly in heap order, for a few cache misses.
constexpr int kOrderSamples = 64;

// Whether three quarters at least of kOrderSamples fours of nodes spread over
// the lowest level of a heap of more than 16 elements would stay
// (fourStay): data mostly in heap order already, over which the build is a
// stream of checks that the processor's prefetcher serves best level after
// level.
template <class Ties, class Isa, class T>
bool mostlyStays(const T* data, std::int32_t size) {
  const std::int32_t lastParent = size / 2 - 1;
  const std::int32_t firstAboveLeaves = (lastParent - 1) / 2 + 1;
  const std::int64_t span = lastParent - 3 - firstAboveLeaves;
  assert(size > 16 && span >= 0);
  int stays = 0;
  for (int s = 0; s < kOrderSamples; ++s)
    stays += fourStay<Ties, Isa>(
        data, firstAboveLeaves + static_cast<std::int32_t>(span * s / kOrderSamples));
  return 4 * stays >= 3 * kOrderSamples;
}

// The levels of the subtrees that siftInCacheOrder builds whole, from this
// machine's second-level cache, read at the first call.
HEAPBENCH_ALWAYS_INLINE inline int subtreeLevels() {
  static const int levels =
      levelsFilling(secondLevelCacheBytes(), kSubtreeLevels, kMinSubtreeLevels, kMaxSubtreeLevels);
  return levels;
}

// The same for elements of T: fewer levels where an element's footprint
// (kFootprint) is larger than a double's.
template <class T>
HEAPBENCH_ALWAYS_INLINE inline int subtreeLevelsOf() {
  if constexpr (kFootprint<T> == kFootprint<double>) {
    return subtreeLevels();
  } else {
    static const int levels =
        levelsFilling(secondLevelCacheBytes() / (kFootprint<T> / kFootprint<double>),
                      kSubtreeLevels, kMinSubtreeLevels, kMaxSubtreeLevels);
    return levels;
  }
}

// Calls siftNodes(first, last), which sifts the nodes from first down to
// last, or siftAbove(k), which sifts node k, over every node with a child of a
// heap of `size`, each node after every node below it. Up to
// kCacheOrderAbove elements, and where mostlyStays, siftNodes takes them all,
// last first. Else in an order that keeps what it works on in the cache:
// subtrees of up to 2^subtreeLevelsOf<T>() nodes are built one after another, each
// whole, a level at a time from its lowest, and each node above them, with
// siftAbove, as soon as both of its subtrees are built, depth first. A node's
// sift changes only its own subtree, and depends on nothing else, so every
// such order leaves the same array.
template <class Ties, class Path, class T, class SiftNodes, class SiftAbove>
void siftInCacheOrder(const T* data, std::int32_t size, SiftNodes siftNodes, SiftAbove siftAbove) {
  using Isa = OpsFor<T, Path>;
  const std::int32_t lastParent = size / 2 - 1;
  if (lastParent < 0) return;
  if (size <= kCacheOrderAboveOf<T> || mostlyStays<Ties, Path>(data, size)) {
    siftNodes(lastParent, 0);
    return;
  }
  const int deepest = depthOf(size - 1);
  const int rootDepth = std::max(0, deepest + 1 - subtreeLevelsOf<T>());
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
        for (std::int64_t k = above; k <= (last - 1) / 2; k += kPerCacheLine<T>)
          Isa::prefetch(data, k);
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

}  // namespace sift
