// The standard library's heap algorithms as the study runs them: timed over
// the doubles themselves; counted in a separate run, over the doubles with a
// comparator that tells a tally of every comparison, and over elements that
// tell it of every copy and move.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "heap/sift.h"

namespace standard {

// A double that tells its tally of every copy or move made of it, whether
// by construction or by assignment; making one from a double is not told.
template <class Tally>
struct Tracked {
  double value;
  Tally* tally;

  Tracked(double v, Tally* t) : value(v), tally(t) {}
  Tracked(const Tracked& other) : value(other.value), tally(other.tally) { tally->moved(1); }
  Tracked& operator=(const Tracked& other) {
    value = other.value;
    tally = other.tally;
    tally->moved(1);
    return *this;
  }
};

// Whether the moves of std::make_heap can be counted. libc++ builds heaps of
// arithmetic types another way (it takes every node's children as present),
// which no element type that counts can take: its count would be of other
// code than the one timed.
#ifdef _LIBCPP_VERSION
inline constexpr bool kMakeHeapMovesCounted = false;
#else
inline constexpr bool kMakeHeapMovesCounted = true;
#endif

// Runs algorithm(first, n, less...) over data[0..n): with no less, as timed,
// when tally ignores everything (it is or derives from sift::NoTally). Else
// twice: over a copy of the data with a less that tells tally of every
// comparison, and, if countMoves, over Tracked copies, which tell it of every
// move and whose values data is then left with, so that a test can see that
// they did what the doubles did.
template <class Tally, class Algorithm>
void run(double* data, std::int32_t n, Tally& tally, bool countMoves, Algorithm algorithm) {
  if constexpr (std::is_base_of_v<sift::NoTally, Tally>) {
    algorithm(data, n);
  } else {
    std::vector<double> values(data, data + n);
    algorithm(values.data(), n, [&tally](double a, double b) {
      tally.compared();
      return a < b;
    });
    if (!countMoves) {
      std::copy(values.begin(), values.end(), data);
      return;
    }
    std::vector<Tracked<Tally>> elements;
    elements.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) elements.emplace_back(data[i], &tally);
    algorithm(elements.data(), n,
              [](const Tracked<Tally>& a, const Tracked<Tally>& b) { return a.value < b.value; });
    for (std::int32_t i = 0; i < n; ++i) data[i] = elements[static_cast<std::size_t>(i)].value;
  }
}

// std::make_heap over data[0..n).
template <class Tally>
void makeHeap(double* data, std::int32_t n, Tally& tally) {
  run(data, n, tally, kMakeHeapMovesCounted, [](auto first, std::int32_t size, auto... less) {
    std::make_heap(first, first + size, less...);
  });
}

// std::push_heap for each element after the first in turn: a heap by
// insertion, as the top-down build.
template <class Tally>
void pushHeaps(double* data, std::int32_t n, Tally& tally) {
  run(data, n, tally, true, [](auto first, std::int32_t size, auto... less) {
    for (std::int32_t end = 2; end <= size; ++end) std::push_heap(first, first + end, less...);
  });
}

// std::pop_heap for every element, the largest first, each going to the slot
// it frees, assuming a heap. Each popped double is told to tally; the
// Tracked elements, run for their moves only, tell nothing.
template <class Tally>
void popHeaps(double* data, std::int32_t n, Tally& tally) {
  run(data, n, tally, true, [&tally](auto first, std::int32_t size, auto... less) {
    for (std::int32_t end = size; end > 0; --end) {
      std::pop_heap(first, first + end, less...);
      if constexpr (std::is_same_v<decltype(first), double*>) tally.popped(first[end - 1]);
    }
  });
}

}  // namespace standard
