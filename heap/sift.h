// The heap algorithms themselves, over a bare array, untimed: the two builds
// and the removal of the largest element, each with its own tie rule.
//
// Each routine takes a tally that is told of every comparison of two elements
// and of every exchange of two slots, as the rules count them. Heap passes
// NoTally, whose calls compile to nothing; the study passes one that counts,
// so what it counts is exactly the code that is timed.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sift {

// A tally that ignores everything.
struct NoTally {
  void compared() {}
  void exchanged() {}
};

// Asks the cache for data[index], which need not exist: prefetching never
// faults, and the address is formed as an integer so that no pointer leaves
// the array.
inline void prefetch(const double* data, std::int64_t index) {
#if defined(__GNUC__) || defined(__clang__)
  const std::uintptr_t address =
      reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(index) * sizeof(double);
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#else
  (void)data;
  (void)index;
#endif
}

// Sinks `sinking`, bound for slot u, below every greater child within
// data[0..n), assuming the subtrees below u are heaps. Ties go to the right
// child; a value equal to its child stays. Fast because the sinking value is
// held in a register while the greater children move up into the hole, one
// write per level instead of a swap, and the greater child is chosen without
// a branch.
template <class Tally>
void downPreferRight(double* data, std::int32_t n, std::int32_t u, double sinking, Tally& tally) {
  const std::int32_t lastParent = n / 2 - 1;
  while (u <= lastParent) {
    const std::int32_t left = 2 * u + 1;
    const std::int32_t right = left + 1;
    std::int32_t larger = left;
    double child = data[left];
    if (right < n) {
      tally.compared();
      const double rightChild = data[right];
      larger += !(rightChild < child);
      // The value of data[larger], ties included, as one maxsd.
      child = std::max(rightChild, child);
    }
    tally.compared();
    if (!(child > sinking)) break;
    tally.exchanged();
    data[u] = child;
    u = larger;
  }
  data[u] = sinking;
}

// The same sift for a node k whose children are leaves: a single step,
// taken without a branch, since on random data whether it swaps is a coin
// toss. Half of all sifts are of this kind.
template <class Tally>
void stepToLeaves(double* data, std::int32_t n, std::int32_t k, Tally& tally) {
  const std::int32_t left = 2 * k + 1;
  const std::int32_t right = left + 1;
  std::int32_t larger = left;
  double child = data[left];
  if (right < n) {
    tally.compared();
    const double rightChild = data[right];
    larger += !(rightChild < child);
    child = std::max(rightChild, child);
  }
  tally.compared();
  const double parent = data[k];
  if (parent < child) tally.exchanged();
  // The swap if the child is greater, else nothing, as a max and a min.
  data[k] = std::max(parent, child);
  data[larger] = std::min(child, parent);
}

// Raises data[j] past every smaller ancestor; an equal parent stops it.
// Fast because the rising value stays in a register while each smaller
// parent moves down into the hole with one write, nothing is written when
// the element stays where it is (as it does about half the time on random
// data), and the parent's index is one shift of an unsigned number.
template <class Tally>
void up(double* data, std::int32_t j, Tally& tally) {
  const double rising = data[j];
  std::uint32_t hole = static_cast<std::uint32_t>(j);
  std::uint32_t parent = (hole - 1) / 2;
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
// data[0..n), assuming both subtrees of the root are heaps. Ties go to the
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
  std::int64_t i = 0;
  for (;;) {
    const std::int64_t left = 2 * i + 1;
    const std::int64_t grandchildren = 2 * left + 1;
    if (grandchildren + 3 >= n) break;
    prefetch(data, 16 * i + 15);
    prefetch(data, 16 * i + 23);
    prefetch(data, 16 * i + 30);
    if (n > kDeepPrefetchSize) {
      for (std::int64_t next = 32 * i + 31; next < 32 * i + 63; next += 8) prefetch(data, next);
      prefetch(data, 32 * i + 62);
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
  for (; k >= 0 && 2 * k + 1 > lastParent; --k) stepToLeaves(data, size, k, tally);
  for (; k >= 0; --k) downPreferRight(data, size, k, data[k], tally);
}

// Arranges data[0..size) in max-heap order by sifting each element up in
// turn, as if inserted one at a time.
template <class Tally>
void buildTopDown(double* data, std::int32_t size, Tally& tally) {
  for (std::int32_t i = 1; i < size; ++i) up(data, i, tally);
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
