// The literal heap rules of heap/plain.h over vectors, with a count of every
// comparison, exchange and move: the yardstick as the tests hold heapbench's
// routines and the study's counts against it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "heap/plain.h"

namespace reference {

using Values = std::vector<double>;

// A tally for plain's routines.
struct Counts {
  std::uint64_t comparisons = 0;
  std::uint64_t exchanges = 0;
  std::uint64_t moves = 0;
  void compared() { ++comparisons; }
  void exchanged() { ++exchanges; }
  void moved(int count) { moves += static_cast<std::uint64_t>(count); }
};

inline Values bottomUp(Values a, Counts& counts) {
  plain::buildBottomUp(a.data(), a.size(), counts);
  return a;
}

inline Values topDown(Values a, Counts& counts) {
  plain::buildTopDown(a.data(), a.size(), counts);
  return a;
}

// Removes the largest of a[0..size), as plain::pop.
inline double pop(Values& a, std::size_t& size, Counts& counts) {
  return plain::pop(a.data(), size, counts);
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
