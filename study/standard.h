// The standard library's heap algorithms as the study runs them, on any
// element type with its own order (operator<): timed over the elements
// themselves; counted in a separate run, over the elements with a comparator
// that tells a tally of every comparison, and over elements that tell it of
// every copy and move.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/sift.h"

namespace standard {

// An element that tells its tally of every copy or move made of it, whether
// by construction or by assignment; making one from an element is not told.
template <class T, class Tally>
struct Tracked {
  T value;
  Tally* tally;

  Tracked(T v, Tally* t) : value(std::move(v)), tally(t) {}
  Tracked(const Tracked& other) : value(other.value), tally(other.tally) { tally->moved(1); }
  Tracked(Tracked&& other) noexcept : value(std::move(other.value)), tally(other.tally) {
    tally->moved(1);
  }
  Tracked& operator=(const Tracked& other) {
    value = other.value;
    tally = other.tally;
    tally->moved(1);
    return *this;
  }
  Tracked& operator=(Tracked&& other) noexcept {
    value = std::move(other.value);
    tally = other.tally;
    tally->moved(1);
    return *this;
  }
};

// Whether the moves of std::make_heap on T can be counted. libc++ builds
// heaps of arithmetic types another way (it takes every node's children as
// present), which no element type that counts can take: its count would be
// of other code than the one timed.
#ifdef _LIBCPP_VERSION
template <class T>
inline constexpr bool kMakeHeapMovesCounted = !std::is_arithmetic_v<T>;
#else
template <class T>
inline constexpr bool kMakeHeapMovesCounted = true;
#endif

// Runs algorithm(first, n, less...) over data[0..n): with no less, as timed,
// when tally ignores everything (it is or derives from sift::NoTally). Else
// twice: over a copy of the data with a less that tells tally of every
// comparison, and, if countMoves, over Tracked copies, which tell it of every
// move and whose values data is then left with, so that a test can see that
// they did what the elements did.
template <class T, class Tally, class Algorithm>
void run(T* data, std::int32_t n, Tally& tally, bool countMoves, Algorithm algorithm) {
  if constexpr (std::is_base_of_v<sift::NoTally, Tally>) {
    algorithm(data, n);
  } else {
    std::vector<T> values(data, data + n);
    algorithm(values.data(), n, [&tally](const T& a, const T& b) {
      tally.compared();
      return a < b;
    });
    if (!countMoves) {
      std::move(values.begin(), values.end(), data);
      return;
    }
    std::vector<Tracked<T, Tally>> elements;
    elements.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) elements.emplace_back(data[i], &tally);
    algorithm(elements.data(), n, [](const Tracked<T, Tally>& a, const Tracked<T, Tally>& b) {
      return a.value < b.value;
    });
    for (std::int32_t i = 0; i < n; ++i)
      data[i] = std::move(elements[static_cast<std::size_t>(i)].value);
  }
}

// std::make_heap over data[0..n).
template <class T, class Tally>
void makeHeap(T* data, std::int32_t n, Tally& tally) {
  run(data, n, tally, kMakeHeapMovesCounted<T>, [](auto first, std::int32_t size, auto... less) {
    std::make_heap(first, first + size, less...);
  });
}

// std::push_heap for each element after the first in turn: a heap by
// insertion, as the top-down build.
template <class T, class Tally>
void pushHeaps(T* data, std::int32_t n, Tally& tally) {
  run(data, n, tally, true, [](auto first, std::int32_t size, auto... less) {
    for (std::int32_t end = 2; end <= size; ++end) std::push_heap(first, first + end, less...);
  });
}

// std::pop_heap for every element, the largest first, each going to the slot
// it frees, assuming a heap. Each popped element is told to tally; the
// Tracked elements, run for their moves only, tell nothing.
template <class T, class Tally>
void popHeaps(T* data, std::int32_t n, Tally& tally) {
  run(data, n, tally, true, [&tally](auto first, std::int32_t size, auto... less) {
    for (std::int32_t end = size; end > 0; --end) {
      std::pop_heap(first, first + end, less...);
      if constexpr (std::is_same_v<decltype(first), T*>) tally.popped(first[end - 1]);
    }
  });
}

}  // namespace standard
