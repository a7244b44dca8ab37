// The sift down of one value below a node, in its forms: through a hole,
// branching or branch-free (siftDown), and several nodes of one depth side by
// side for a fixed number of levels (siftFixedLevels). Each takes its tie
// rule (heap/tie_rules.h) as Ties.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "heap/config.h"
#include "heap/element.h"
#include "heap/simd.h"
#include "heap/tie_rules.h"

namespace sift {

// Tuning constant, with its reason; docs/study.md has what was measured.
// Sifts of elements that own memory (kOwnsData) in heaps above this many
// elements ask the cache ahead: beyond the first cache their comparisons
// wait on the slots below and on the memory that those own.
constexpr std::int32_t kOwnedPrefetchSize = std::int32_t{1} << 12;
// The builds of heaps of such elements, which take their nodes one after
// another, ask for what the node this many ahead and its children own: the
// sifts near the leaves, most of them, compare those first.
constexpr std::int32_t kOwnedPrefetchAhead = 8;

// Asks the cache for what node k of data[0..n) and its children own, where
// k is a node with a child.
template <class T>
HEAPBENCH_ALWAYS_INLINE inline void prefetchOwnedFamily(const T* data, std::int32_t n,
                                                        std::int32_t k) {
  if (k >= 0 && 2 * std::int64_t{k} + 2 < n) {
    prefetchOwned(data[k]);
    prefetchOwned(data[2 * k + 1]);
    prefetchOwned(data[2 * k + 2]);
  }
}

// Sinks `sinking`, bound for slot u, below every child within data[0..n) that
// passes it, assuming u < n (or u = 0 in an empty heap, whose slot 0 gets
// the value) and that the subtrees below u are heaps; Ties says which child
// rises. Fast because the sinking value is held in a
// register while the rising children move up into the hole, one write per
// level instead of a swap.
//
// Branch-free, the rising child is chosen without a branch. Branching, with
// one, for paths whose turns the processor foresees (those of an ascending
// input): there it loads the levels below before the comparisons are done,
// where the branch-free form waits for each load in turn. Same results.
// Elements that take no selects in `job` (kSelects) are compared where they
// lie and moved, never copied, whichever form is asked for.
template <class Ties, bool Branching, Job job, class T, class Tally>
void siftDown(T* data, std::int32_t n, std::int32_t u, T sinking, Tally& tally) {
  assert(0 <= u && (u < n || u == 0));
  const std::size_t size = static_cast<std::size_t>(n);
  std::size_t hole = static_cast<std::size_t>(u);
  for (std::size_t left = 2 * hole + 1; left < size; left = 2 * hole + 1) {
    const std::size_t right = left + 1;
    std::size_t larger = left;
    if constexpr (!kSelects<T, job>) {
      // In large heaps of elements that own memory, the slots three levels
      // below and what the slots two levels below own, which the level above
      // asked for. Written out here, as GCC 12 deletes the prefetches of a
      // helper (so in the leaf searches of heap/leaf_search.h).
      if constexpr (kOwnsData<T>) {
        if (n > kOwnedPrefetchSize && 8 * hole + 14 < size) {
          for (std::size_t at = 8 * hole + 7; at < 8 * hole + 15; at += kPerCacheLine<T>)
            Scalar<T>::prefetch(data, static_cast<std::int64_t>(at));
          Scalar<T>::prefetch(data, static_cast<std::int64_t>(8 * hole + 14));
          for (std::size_t at = 4 * hole + 3; at < 4 * hole + 7; ++at) prefetchOwned(data[at]);
        }
      }
      if (right < size) {
        tally.compared();
        larger += Ties::rightRises(data[left], data[right]);
      }
      tally.compared();
      if (!Ties::passes(sinking, data[larger])) break;
      tally.exchanged();
      tally.moved(1);
      data[hole] = std::move(data[larger]);
    } else {
      T child = data[left];
      if (right < size) {
        tally.compared();
        const T rightChild = data[right];
        if constexpr (Branching) {
          if (Ties::rightRises(child, rightChild)) {
            larger = right;
            child = rightChild;
          }
        } else {
          larger += Ties::rightRises(child, rightChild);
          // The value of data[larger], ties included, as one maxsd.
          child = Ties::template risingOf<PlainOps<T>>(child, rightChild);
        }
      }
      tally.compared();
      if (!Ties::passes(sinking, child)) break;
      tally.exchanged();
      tally.moved(1);
      data[hole] = child;
    }
    hole = larger;
  }
  tally.moved(2);  // the sinking value, set aside by the caller, into its slot
  data[hole] = std::move(sinking);
}

// The depth of node k, the root's being 0.
inline int depthOf(std::int32_t k) {
  int depth = 0;
  for (std::uint32_t above = static_cast<std::uint32_t>(k) + 1; above > 1; above >>= 1) ++depth;
  return depth;
}

// The sift of Lanes nodes k, k - 1, ..., all at one depth, side by side, with
// no branch on the data but whether a path has a child in the last level
// (which paths differ in below one node of each depth only). Each follows
// the path of rising children (Ties) for `levels` steps, the number of
// levels below it in which every node has both children, and then one step
// into the last level where the path has a child there; the sinking value
// moves down the path only while each child passes it, as the rules have it.
// The loads of the path do not wait for the comparisons with the sinking
// value. Once it has stopped, the steps write into a scratch element instead
// of the array: only the rules' moves reach the array, and only they are
// told to the tally, with the rules' comparisons and exchanges.
template <class Ties, int Lanes, class Isa, class T, class Tally>
void siftFixedLevels(T* data, std::int32_t n, std::int32_t k, int levels, Tally& tally) {
  static_assert(kSelects<T, Job::kBuild>, "the branch-free sift copies elements");
  using Ops = OpsFor<T, Isa>;
  assert(Lanes - 1 <= k && k < n);
  const std::size_t size = static_cast<std::size_t>(n);
  T scratch{};
  T* const base[2] = {&scratch, data};
  std::size_t node[Lanes];  // on the path, the hole while the value sinks
  T sinking[Lanes];
  bool sinks[Lanes];  // whether the hole is still at node[j]
  for (int j = 0; j < Lanes; ++j) {
    node[j] = static_cast<std::size_t>(k - j);
    sinking[j] = data[node[j]];
    sinks[j] = true;
    tally.moved(1);  // set aside
  }
  // Lane j's step down to `child`, at slot `larger`: into the hole, the child
  // if it passes the sinking value, else the sinking value.
  const auto stepTo = [&](int j, std::size_t larger, const T& child) {
    const bool below = sinks[j] & Ties::passes(sinking[j], child);
    if (sinks[j]) {
      tally.compared();
      tally.moved(1);
      if (below) tally.exchanged();
    }
    base[sinks[j]][sinks[j] ? node[j] : 0] = Ties::template upperAfter<Ops>(sinking[j], child);
    sinks[j] = below;
    node[j] = larger;
  };
  for (int level = 0; level < levels; ++level) {
    for (int j = 0; j < Lanes; ++j) {
      const std::size_t left = 2 * node[j] + 1;
      const T leftChild = data[left], rightChild = data[left + 1];
      if (sinks[j]) tally.compared();
      // data[larger], ties included
      stepTo(j, left + Ties::rightRises(leftChild, rightChild),
             Ties::template risingOf<Ops>(leftChild, rightChild));
    }
  }
  for (int j = 0; j < Lanes; ++j) {
    const std::size_t left = 2 * node[j] + 1;
    if (left < size) {
      const std::size_t right = left + 1;
      std::size_t larger = left;
      T child = data[left];
      if (right < size) {
        if (sinks[j]) tally.compared();
        const T rightChild = data[right];
        larger += Ties::rightRises(child, rightChild);
        child = Ties::template risingOf<Ops>(child, rightChild);
      }
      stepTo(j, larger, child);
    }
    if (sinks[j]) tally.moved(1);  // the sinking value into its slot
    base[sinks[j]][sinks[j] ? node[j] : 0] = sinking[j];
  }
}

}  // namespace sift
