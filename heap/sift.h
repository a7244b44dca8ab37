// The heap algorithms themselves, over a bare array, untimed: the two builds
// and the removal of the largest element, each with its own tie rule.
//
// Each routine takes a tally that is told of every comparison of two elements
// and of every exchange of two slots, as the rules count them. Heap passes
// NoTally, whose calls compile to nothing; the study passes one that counts,
// so what it counts is exactly the code that is timed.
#pragma once

#include <cstdint>
#include <utility>

namespace sift {

// A tally that ignores everything.
struct NoTally {
  void compared() {}
  void exchanged() {}
};

// Sinks data[u] below every greater child, assuming the subtrees below u are
// heaps. Ties go to the right child; a parent equal to its child stays.
template <class Tally>
void downPreferRight(double* data, std::int32_t n, std::int32_t u, Tally& tally) {
  const std::int32_t lastParent = n / 2 - 1;
  while (u <= lastParent) {
    const std::int32_t left = 2 * u + 1;
    const std::int32_t right = left + 1;
    std::int32_t larger = left;
    if (right < n) {
      tally.compared();
      if (!(data[right] < data[left])) larger = right;
    }
    tally.compared();
    if (!(data[larger] > data[u])) return;
    tally.exchanged();
    std::swap(data[larger], data[u]);
    u = larger;
  }
}

// Raises data[j] past every smaller ancestor; an equal parent stops it.
template <class Tally>
void up(double* data, std::int32_t j, Tally& tally) {
  while (j > 0) {
    const std::int32_t parent = (j + 1) / 2 - 1;
    tally.compared();
    if (!(data[parent] < data[j])) return;
    tally.exchanged();
    std::swap(data[parent], data[j]);
    j = parent;
  }
}

// Sinks data[0] below every greater child, assuming both subtrees of the root
// are heaps. Ties go to the left child; an element equal to its child stays.
// Indices are 64-bit so that doubling one cannot overflow.
template <class Tally>
void downPreferLeft(double* data, std::int32_t n, Tally& tally) {
  std::int64_t i = 0;
  std::int64_t j = 1;
  while (j < n) {
    if (j + 1 < n) {
      tally.compared();
      if (data[j + 1] > data[j]) ++j;
    }
    tally.compared();
    if (!(data[i] < data[j])) return;
    tally.exchanged();
    std::swap(data[i], data[j]);
    i = j;
    j = 2 * j + 1;
  }
}

// Arranges data[0..size) in max-heap order by sifting every internal node
// down, last first. A size below 2 leaves the array as it is.
template <class Tally>
void buildBottomUp(double* data, std::int32_t size, Tally& tally) {
  for (std::int32_t k = size / 2 - 1; k >= 0; --k) downPreferRight(data, size, k, tally);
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
  data[0] = data[size];
  downPreferLeft(data, size, tally);
  return top;
}

}  // namespace sift
