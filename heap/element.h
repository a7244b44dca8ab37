// How the kernels take each element type T, ordered by its strict <: the
// form each type's sifts take (kFormOf, the one place the choice is made),
// the operations of heap/simd.h's paths for types other than double
// (Scalar), and the few helpers that differ by type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "heap/simd.h"

namespace sift {

// The forms of the kernels.
enum class Form {
  kPathKernels,  // the paths' own kernels: pairs, four-wide vectors, maxsd and minsd
  kBranchFree,   // the same steps on one element at a time, each choice a conditional select
  kBranching,    // holes that move each element (std::move), a branch for each choice
};

// The jobs whose kernels may take different forms on one type: the builds
// (sifts down and up over data as drawn) and the drains (pops from the root).
enum class Job { kBuild, kDrain };

// The form the kernels of `job` take for T, the one place it is chosen.
// Doubles take the paths' kernels, which were written for them. Other
// arithmetic types take the branch-free form, whose selects the compiler
// makes cmov or blends, or pickBits makes on bits (kPicksByMask): their
// comparisons are cheap, and a branch on them a coin toss (floats and 32-bit
// integers also take the vector kernels of heap/wide.h where a path has
// them). Other elements that copy as cheaply as two words (a key with a
// payload) take it in the drains, where it gains more than it costs, and the
// branching form in the builds, whose sifts are short and whose selects cost
// more beside them than their branches. Elements that own memory, as strings
// do, take the branching form: a select would copy them, and a branch costs
// little beside their comparison.
template <class T, Job job>
inline constexpr Form kFormOf = std::is_same<T, double>::value ? Form::kPathKernels
                                : std::is_arithmetic<T>::value ||
                                        (job == Job::kDrain &&
                                         std::is_trivially_copyable<T>::value &&
                                         sizeof(T) <= 2 * sizeof(std::uint64_t))
                                    ? Form::kBranchFree
                                    : Form::kBranching;

// Whether T takes a form whose selects copy elements in `job`.
template <class T, Job job>
inline constexpr bool kSelects = kFormOf<T, job> != Form::kBranching;

// Portable's operations over elements of type T, for every type but
// double: the same results, ties and NaNs included, each a comparison and a
// conditional select.
template <class T>
struct Scalar {
  static constexpr int kLanes = 1;
  struct Pair {
    T first, second;
  };
  static void prefetch(const T* data, std::int64_t index) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(addressOf(data, index)));
#else
    (void)data, (void)index;
#endif
  }
  static void prefetchOnce(const T* data, std::int64_t index) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(addressOf(data, index)), 0, 0);
#else
    (void)data, (void)index;
#endif
  }
  // (a < b ? b : a) and (b < a ? b : a), as std::max and std::min.
  static T maxOf(const T& a, const T& b) { return a < b ? b : a; }
  static T minOf(const T& a, const T& b) { return b < a ? b : a; }
  static Pair loadPair(const T* p) { return {p[0], p[1]}; }
  static Pair firsts(const Pair& a, const Pair& b) { return {a.first, b.first}; }
  static Pair seconds(const Pair& a, const Pair& b) { return {a.second, b.second}; }
  static Pair maxOf(const Pair& a, const Pair& b) {
    return {maxOf(a.first, b.first), maxOf(a.second, b.second)};
  }
  static bool neitherLess(const Pair& a, const Pair& b) { return lessBits(a, b) == 0; }
  static unsigned lessBits(const Pair& a, const Pair& b) {
    return (a.first < b.first ? 1u : 0u) | (a.second < b.second ? 2u : 0u);
  }
};

// The operations a kernel on T takes on Path: Path's own for doubles, else
// Scalar's.
template <class T, class Path>
using OpsFor = std::conditional_t<std::is_same<T, double>::value, Path, Scalar<T>>;

// The one-element operations of plain C++: Portable's for doubles.
template <class T>
using PlainOps = OpsFor<T, Portable>;

// The elements of T in a cache line, at least one.
template <class T>
inline constexpr std::int64_t kPerCacheLine = sizeof(T) >= kCacheLineBytes
                                                  ? 1
                                                  : kCacheLineBytes /
                                                        static_cast<std::int64_t>(sizeof(T));

// Whether pickBits chooses T's bits under a mask: arithmetic types of four
// or eight bytes, whose conditional selects in the top-down build's climb
// GCC 12 made branches (and clang 22 too, on floats), each a coin toss on
// random data.
template <class T>
inline constexpr bool kPicksByMask = std::is_arithmetic<T>::value &&
                                     (sizeof(T) == sizeof(std::uint32_t) ||
                                      sizeof(T) == sizeof(std::uint64_t));

// a if take, else b, chosen without a branch: for the types of kPicksByMask
// the bits of one under a mask, for other types a conditional select.
template <class T>
inline T pickBits(bool take, const T& a, const T& b) {
  if constexpr (kPicksByMask<T>) {
    using Bits =
        std::conditional_t<sizeof(T) == sizeof(std::uint64_t), std::uint64_t, std::uint32_t>;
    Bits bitsA, bitsB;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    const Bits mask = Bits{0} - static_cast<Bits>(take);
    const Bits chosen = (bitsA & mask) | (bitsB & ~mask);
    T out;
    std::memcpy(&out, &chosen, sizeof out);
    return out;
  } else {
    return take ? a : b;
  }
}

// a if take, else b, chosen without a branch: for doubles the bits of one
// under a mask (pickBits), for other types a conditional select, which the
// leaf search's step of two levels keeps faster as GCC compiles it (cmov).
template <class T>
inline T pick(bool take, const T& a, const T& b) {
  if constexpr (std::is_same<T, double>::value) {
    return pickBits(take, a, b);
  } else {
    return take ? a : b;
  }
}

// Whether T owns memory beside itself that its comparisons read, as a
// string's characters: then T has data(), which points to it.
template <class T, class = void>
inline constexpr bool kOwnsData = false;
template <class T>
inline constexpr bool kOwnsData<T, std::void_t<decltype(std::declval<const T&>().data())>> =
    !std::is_trivially_copyable<T>::value;

// The bytes of memory an element of T takes in a heap's working set, at
// least a double's: itself, and as much again for what it owns.
template <class T>
inline constexpr std::int64_t kFootprint = std::max<std::int64_t>(sizeof(double),
                                                                  (kOwnsData<T> ? 2 : 1) *
                                                                      sizeof(T));

// Asks the cache for what element owns (kOwnsData), and does nothing for
// other types.
template <class T>
inline void prefetchOwned(const T& element) {
#if defined(__GNUC__) || defined(__clang__)
  if constexpr (kOwnsData<T>) __builtin_prefetch(static_cast<const void*>(element.data()));
#endif
  (void)element;
}

// Whether a and b are equal keys: == for arithmetic types, else neither
// below the other.
template <class T>
inline bool tied(const T& a, const T& b) {
  if constexpr (std::is_arithmetic<T>::value) {
    return a == b;
  } else {
    return !(a < b) && !(b < a);
  }
}

}  // namespace sift
