// How the kernels take each element type T, ordered by its strict <: the
// form each type's sifts take (kFormOf, the one place the choice is made),
// the operations of heap/simd.h's paths for types other than double
// (Scalar), and the few helpers that differ by type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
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

// Whether T copies as cheaply as two words, as a key with a payload does.
template <class T>
inline constexpr bool kCopiesCheaply = std::is_trivially_copyable<T>::value &&
                                       sizeof(T) <= 2 * sizeof(std::uint64_t);

// The form the kernels of `job` take for T, the one place it is chosen.
// Doubles take the paths' kernels, which were written for them. Other
// arithmetic types take the branch-free form, whose selects the compiler
// makes cmov or blends: their comparisons are cheap, and a branch on them a
// coin toss (floats and 32-bit integers also take the vector kernels of
// heap/wide.h where a path has them). Other elements that copy cheaply (a
// key with a payload) take it in the drains, where it gains more than it
// costs, and the branching form in the builds, whose sifts are short and
// whose selects cost more beside them than their branches.
// Elements that own memory, as strings do, take the branching form: a select
// would copy them, and a branch costs little beside their comparison.
template <class T, Job job>
inline constexpr Form kFormOf = std::is_same<T, double>::value ? Form::kPathKernels
                                : std::is_arithmetic<T>::value ||
                                        (job == Job::kDrain && kCopiesCheaply<T>)
                                    ? Form::kBranchFree
                                    : Form::kBranching;

// Whether the top-down build finds the elements that rise past their parents
// eight at a time, by a check that copies them (heap/vector_checks.h), before
// it climbs: every type that copies cheaply, whatever the form of its climbs
// (kFormOf). A branch on whether each rises is a coin toss on random data.
template <class T>
inline constexpr bool kChecksRisers = kCopiesCheaply<T>;

// Whether T takes a form whose selects copy elements in `job`.
template <class T, Job job>
inline constexpr bool kSelects = kFormOf<T, job> != Form::kBranching;

// Whether the drains of T (a drain, each pop) sink by a leaf search, one
// comparison a level down to a leaf and back up (heap/leaf_search.h), the one
// place it is chosen: elements that take no selects in the drains, strings,
// whose comparisons cost more than the loads and moves around them.
template <class T>
inline constexpr bool kPopsByLeafSearch = !kSelects<T, Job::kDrain>;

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

// a if take, else b, chosen without a branch: for doubles the bits of one
// under a mask, for other types a conditional select.
template <class T>
inline T pick(bool take, const T& a, const T& b) {
  if constexpr (std::is_same<T, double>::value) {
    std::uint64_t bitsA, bitsB;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(take);
    const std::uint64_t chosen = (bitsA & mask) | (bitsB & ~mask);
    double out;
    std::memcpy(&out, &chosen, sizeof out);
    return out;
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

// Whether a < b, by T's <. Strings, whose < calls memcmp, are read here
// eight bytes at a time as big-endian words, the last word ending with the
// shorter string and overlapping the word before: the same order, bytes as
// unsigned char and a prefix first, in a few loads where the shared prefix
// is short, as it mostly is.
template <class T>
inline bool lessOf(const T& a, const T& b) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if constexpr (std::is_same<T, std::string>::value) {
    const std::size_t sizeA = a.size(), sizeB = b.size();
    const std::size_t shared = std::min(sizeA, sizeB);
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    if (shared >= kWord) {
      const auto* bytesA = reinterpret_cast<const unsigned char*>(a.data());
      const auto* bytesB = reinterpret_cast<const unsigned char*>(b.data());
      const auto word = [](const unsigned char* at) {
        std::uint64_t bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        return __builtin_bswap64(bytes);
      };
      std::size_t at = 0;
      for (; at + kWord <= shared; at += kWord) {
        const std::uint64_t x = word(bytesA + at), y = word(bytesB + at);
        if (x != y) return x < y;
      }
      if (at < shared) {
        const std::uint64_t x = word(bytesA + shared - kWord), y = word(bytesB + shared - kWord);
        if (x != y) return x < y;
      }
      return sizeA < sizeB;
    }
  }
#endif
  return a < b;
}

// lessOf as a function object, for the tie rules' passesBy and rightRisesBy.
struct KeyLess {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return lessOf(a, b);
  }
};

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
