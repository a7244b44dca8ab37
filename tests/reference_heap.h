// The heap rules read literally, one step at a time, with recursion instead
// of loops and a count of every comparison and exchange: the yardstick that
// the tests hold heapbench's routines and the study's counts against.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace reference {

using Values = std::vector<double>;

struct Counts {
  std::uint64_t comparisons = 0;
  std::uint64_t exchanges = 0;
};

inline bool less(double a, double b, Counts& counts) {
  ++counts.comparisons;
  return a < b;
}

inline void exchange(double& a, double& b, Counts& counts) {
  ++counts.exchanges;
  std::swap(a, b);
}

// Sifts a[u] down over a[0..n); the right child wins unless it is missing or
// strictly smaller, and a parent not smaller than that child stays.
inline void siftDown(Values& a, std::size_t n, std::size_t u, Counts& counts) {
  const std::size_t left = 2 * u + 1;
  const std::size_t right = 2 * u + 2;
  if (left >= n) return;
  std::size_t larger = right;
  if (right >= n || less(a[right], a[left], counts)) larger = left;
  if (less(a[u], a[larger], counts)) {
    exchange(a[larger], a[u], counts);
    siftDown(a, n, larger, counts);
  }
}

inline Values bottomUp(Values a, Counts& counts) {
  for (std::size_t k = a.size() / 2; k-- > 0;) siftDown(a, a.size(), k, counts);
  return a;
}

inline void siftUp(Values& a, std::size_t j, Counts& counts) {
  if (j == 0) return;
  const std::size_t parent = (j - 1) / 2;
  if (less(a[parent], a[j], counts)) {
    exchange(a[parent], a[j], counts);
    siftUp(a, parent, counts);
  }
}

inline Values topDown(Values a, Counts& counts) {
  for (std::size_t i = 0; i < a.size(); ++i) siftUp(a, i, counts);
  return a;
}

// Sinks a[i] over a[0..n); of two equal children the left one wins, and an
// element not smaller than that child stays.
inline void siftDownFromTop(Values& a, std::size_t n, std::size_t i, Counts& counts) {
  std::size_t j = 2 * i + 1;
  if (j >= n) return;
  if (j + 1 < n && less(a[j], a[j + 1], counts)) ++j;
  if (less(a[i], a[j], counts)) {
    exchange(a[i], a[j], counts);
    siftDownFromTop(a, n, j, counts);
  }
}

// Removes the largest of a[0..size): the last element moves to the root and
// sinks; the old last slot keeps its value. 0.0 when empty.
inline double pop(Values& a, std::size_t& size, Counts& counts) {
  if (size == 0) return 0.0;
  const double top = a[0];
  --size;
  a[0] = a[size];
  siftDownFromTop(a, size, 0, counts);
  return top;
}

// Overloads for callers that do not count.
inline Values bottomUp(Values a) {
  Counts ignored;
  return bottomUp(std::move(a), ignored);
}
inline Values topDown(Values a) {
  Counts ignored;
  return topDown(std::move(a), ignored);
}

}  // namespace reference
