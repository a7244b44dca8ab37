// The plain heap rules of heap/plain.h over vectors, counted or not: the
// yardstick as the tests hold heapbench's routines against it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "heap/plain.h"
#include "heap/tally.h"

namespace plain {

using Values = std::vector<double>;

// a built bottom-up, as plain::buildBottomUp.
inline Values bottomUp(Values a, sift::Counts& counts) {
  buildBottomUp(a.data(), a.size(), counts);
  return a;
}

// a built top-down, as plain::buildTopDown.
inline Values topDown(Values a, sift::Counts& counts) {
  buildTopDown(a.data(), a.size(), counts);
  return a;
}

// Removes the largest of a[0..size), as plain::pop.
inline double pop(Values& a, std::size_t& size, sift::Counts& counts) {
  return pop(a.data(), size, counts);
}

// Overloads for callers that do not count.
inline Values bottomUp(Values a) {
  sift::Counts ignored;
  return bottomUp(std::move(a), ignored);
}
inline Values topDown(Values a) {
  sift::Counts ignored;
  return topDown(std::move(a), ignored);
}

}  // namespace plain
