// The sifts of the two lowest levels of internal nodes, one node at a time
// and without a branch: a step onto the leaves, and two steps onto
// grandchildren that are leaves. heap/four_wide.h has the same four nodes
// wide. Each takes its tie rule (heap/tie_rules.h) as Ties.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

#include "heap/element.h"
#include "heap/simd.h"
#include "heap/tie_rules.h"

namespace sift {

// One step of the sift at a node k that has a child: swaps data[k] with the
// rising child (Ties) if that child passes it. Where the children are
// leaves, that is the whole sift. Taken without a branch, as a max and a
// min, since on random data whether it swaps is a coin toss. Returns the
// rising child's index. The step is idempotent: taken again at once, it finds
// nothing to swap. Only a `counted` step is told to the tally. Elements
// that take no selects (kSelects) are swapped only where the step is due,
// with a branch.
template <class Ties, class Isa, class T, class Tally>
std::int32_t stepToLeaves(T* data, std::int32_t n, std::int32_t k, bool counted, Tally& tally) {
  assert(0 <= k && 2 * std::int64_t{k} + 1 < n);
  using Ops = OpsFor<T, Isa>;
  const std::int32_t left = 2 * k + 1;
  const std::int32_t right = left + 1;
  std::int32_t larger = left;
  if constexpr (!kSelects<T, Job::kBuild>) {
    if (right < n) {
      if (counted) tally.compared();
      larger += Ties::rightRises(data[left], data[right]);
    }
    if (counted) tally.compared();
    if (Ties::passes(data[k], data[larger])) {
      if (counted) tally.exchanged();
      tally.moved(3);
      std::swap(data[k], data[larger]);
    }
  } else {
    T child = data[left];
    if (right < n) {
      if (counted) tally.compared();
      const T rightChild = data[right];
      larger += Ties::rightRises(child, rightChild);
      // data[larger], ties included, as one maxsd
      child = Ties::template risingOf<PlainOps<T>>(child, rightChild);
    }
    const T parent = data[k];
    if (counted) {
      tally.compared();
      if (Ties::passes(parent, child)) tally.exchanged();
    }
    // A swap whether or not one is due: three moves, counted or not.
    tally.moved(3);
    data[k] = Ties::template upperAfter<Ops>(parent, child);
    data[larger] = Ties::template lowerAfter<Ops>(parent, child);
  }
  return larger;
}

// The sift at a node k whose grandchildren are all present and are leaves,
// as two steps without a branch. If the first step swaps, the second is the
// rules' next step; if not, the rising child is as its own step left it, and
// by idempotence the second step changes nothing.
template <class Ties, class Isa, class T, class Tally>
void twoStepsToLeaves(T* data, std::int32_t n, std::int32_t k, Tally& tally) {
  static_assert(kSelects<T, Job::kBuild>, "the branch-free steps copy elements");
  // All four grandchildren present (the last is 4k + 6), and leaves.
  assert(0 <= k && 4 * std::int64_t{k} + 6 < n && 8 * std::int64_t{k} + 7 >= n);
  // Whether the first step swaps, worked out here rather than returned by it:
  // returning it made GCC emit slower code for the whole loop (see
  // docs/against_libraries.md), and only a counting tally reads it.
  const bool sinks =
      Ties::passes(data[k], Ties::template risingOf<PlainOps<T>>(data[2 * k + 1], data[2 * k + 2]));
  const std::int32_t larger = stepToLeaves<Ties, Isa>(data, n, k, true, tally);
  stepToLeaves<Ties, Isa>(data, n, larger, sinks, tally);
}

}  // namespace sift
