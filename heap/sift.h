// The heap algorithms themselves, over a bare array, untimed: the two builds
// and the removal of the largest element. Each sift's name carries its tie
// rule (heap/heap.h says which build uses which), and each states what it
// assumes; the assumptions are asserted, which Debug builds check.
//
// Each routine takes a tally that is told of every comparison of two elements
// and of every exchange of two slots, as the rules count them. Heap passes
// NoTally, whose calls compile to nothing; the study passes one that counts,
// so what it counts is exactly the code that is timed.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "heap/simd.h"

namespace sift {

// A tally that ignores everything.
struct NoTally {
  void compared() {}
  void exchanged() {}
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
    data[hole] = child;
    hole = larger;
  }
  data[hole] = sinking;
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
  for (;;) {
    tally.exchanged();
    data[hole] = above;
    hole = parent;
    if (hole == 0) break;
    parent = (hole - 1) / 2;
    tally.compared();
    above = data[parent];
    if (!(above < rising)) break;
  }
  data[hole] = rising;
}

// Heaps larger than this many elements outgrow the caches, and the drain
// asks for the nodes it will visit further ahead.
constexpr std::int64_t kDeepPrefetchSize = std::int64_t{1} << 17;

// Sinks `sinking`, bound for slot 0, below every greater child within
// data[0..n), assuming n >= 0 and that both subtrees of the root are heaps. Ties go to the
// left child; a value equal to its child stays. Indices are 64-bit so that
// doubling one cannot overflow.
//
// Fast because it takes two levels per round: the two children and the four
// grandchildren are loaded together, and the grandchild to go to is chosen
// for both children before it is known which child wins. The chain of
// dependent loads, which bounds the speed of a sift, is thus half as long.
// Comparisons beyond those of the rules only feed that choice and are not
// told to the tally. The rounds ask the cache early for the levels below,
// which lie side by side whichever way the path turns, and the children are
// chosen without branches, as in the bottom-up sift.
template <class Tally>
void downPreferLeft(double* data, std::int32_t n, double sinking, Tally& tally) {
  assert(n >= 0);
  std::int64_t i = 0;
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
      data[i] = sinking;
      return;
    }
    tally.exchanged();
    data[i] = child;
    i = j;

    tally.compared();
    tally.compared();
    const double grandchild = data[k];
    if (!(sinking < grandchild)) {
      data[i] = sinking;
      return;
    }
    tally.exchanged();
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
    data[i] = child;
    i = j;
  }
  data[i] = sinking;
}

// Arranges data[0..size) in max-heap order by sifting every internal node
// down, last first. A size below 2 leaves the array as it is.
template <class Tally>
void buildBottomUp(double* data, std::int32_t size, Tally& tally) {
  const std::int32_t lastParent = size / 2 - 1;
  std::int32_t k = lastParent;
  // Half the sifts start at a node whose children are leaves, a quarter at
  // one whose grandchildren are. Grandchildren are counted in 64 bits, which
  // hold four times any index.
  for (; k >= 0 && 2 * k + 1 > lastParent; --k) stepToLeavesPreferRight(data, size, k, true, tally);
  for (; k >= 0 && 4 * std::int64_t{k} + 3 > lastParent; --k) {
    if (4 * std::int64_t{k} + 6 < size) {
      twoStepsToLeavesPreferRight(data, size, k, tally);
    } else {
      downPreferRight(data, size, k, data[k], tally);
    }
  }
  for (; k >= 0; --k) downPreferRight(data, size, k, data[k], tally);
}

// Arranges data[0..size) in max-heap order by sifting each element up in
// turn, as if inserted one at a time.
template <class Tally>
void buildTopDown(double* data, std::int32_t size, Tally& tally) {
  for (std::int32_t i = 1; i < size; ++i) upStopAtEqual(data, i, tally);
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
