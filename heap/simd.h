// The few machine operations the sifts use beyond plain C++: a branch-free
// max and min of two doubles, a prefetch, and a few operations on two
// doubles side by side. Each instruction set has a path of its own, a struct
// that says what it is and what it can do: its name (kName), whether a CPU
// runs it (runsOn, from the record of heap/cpu_features.h), the doubles its
// widest kernels take at once (kLanes), and the same operations as members.
// Portable, plain C++, is compiled everywhere; Sse2 wherever the compiler
// can emit it (heap/config.h says where), the baseline of every x86 CPU; and
// Avx2, Sse2's operations with four lanes, whose kernels (heap/four_wide.h)
// are compiled for AVX2 alone; Avx512, Avx2's with eight lanes. CompiledPaths lists them in order
// of preference: the choice (heap/cpu.h), onPath, the names and the tests all come from it. The
// kernels choose their form by what the path can do (kLanes), never by its type, so a path derived
// from another keeps the other's kernels. BaselinePath names the path every CPU of this build runs,
// which the kernels without a path parameter (the pop) use.
//
// Ties and NaNs: maxsd(x, y) is (x > y ? x : y) and minsd(x, y) is
// (x < y ? x : y), so each returns its SECOND operand when the two are equal
// (+0.0 against -0.0 included) or either is a NaN. std::max(a, b) and
// std::min(a, b) return their FIRST argument then. maxOf and minOf therefore
// pass their arguments to the instructions in reverse order, and every path
// gives the same bits for every pair of doubles.
//
// docs/architecture.md has the checklist for adding a path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "heap/config.h"
#include "heap/cpu_features.h"

#ifdef HEAPBENCH_HAVE_SSE2
#include <emmintrin.h>
#endif

namespace sift {

// The width of a cache line on the machines heapbench targets (x86 and most
// ARM cores): one prefetch brings in this many bytes.
constexpr std::int64_t kCacheLineBytes = 64;
constexpr std::int64_t kDoublesPerCacheLine = kCacheLineBytes / sizeof(double);

// The address of data[index], which need not exist, formed as an integer so
// that no pointer leaves the array: prefetching it never faults.
template <class T>
inline std::uintptr_t addressOf(const T* data, std::int64_t index) {
  return reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(index) * sizeof(T);
}

// Plain C++, for every target.
struct Portable {
  static constexpr const char* kName = "Portable";
  // The doubles side by side in its widest kernels.
  static constexpr int kLanes = 1;
  // Whether a CPU with these features runs it: every one does.
  static constexpr bool runsOn(const CpuFeatures&) { return true; }

  // Two doubles side by side, for checking several nodes at once.
  struct Pair {
    double first, second;
  };

  // Asks the cache for data[index]; without the compiler's builtin it does
  // nothing.
  static void prefetch(const double* data, std::int64_t index) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(addressOf(data, index)));
#else
    (void)addressOf(data, index);
#endif
  }

  // The same, for a line that will be read once and soon: kept out of the
  // caches further out where the processor can (a non-temporal hint).
  static void prefetchOnce(const double* data, std::int64_t index) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(addressOf(data, index)), 0, 0);
#else
    (void)addressOf(data, index);
#endif
  }

  // std::max(a, b), that is (a < b ? b : a), ties and NaNs included.
  static double maxOf(double a, double b) { return std::max(a, b); }
  // std::min(a, b), that is (b < a ? b : a), ties and NaNs included.
  static double minOf(double a, double b) { return std::min(a, b); }

  // p[0] and p[1]; p need not be aligned.
  static Pair loadPair(const double* p) { return {p[0], p[1]}; }
  // The first lanes of a and b, and their second lanes.
  static Pair firsts(Pair a, Pair b) { return {a.first, b.first}; }
  static Pair seconds(Pair a, Pair b) { return {a.second, b.second}; }
  // maxOf in each lane: (a < b ? b : a), ties and NaNs included.
  static Pair maxOf(Pair a, Pair b) { return {maxOf(a.first, b.first), maxOf(a.second, b.second)}; }
  // Whether a < b holds in neither lane (a NaN compares false).
  static bool neitherLess(Pair a, Pair b) { return !(a.first < b.first) && !(a.second < b.second); }
  // Bit 0 set where a < b in the first lane, bit 1 in the second (a NaN
  // compares false).
  static unsigned lessBits(Pair a, Pair b) {
    return (a.first < b.first ? 1u : 0u) | (a.second < b.second ? 2u : 0u);
  }
};

#ifdef HEAPBENCH_HAVE_SSE2
// SSE2: Portable's members, each one or two instructions. The max and the
// min are one maxsd and one minsd that compilers keep as they are; from
// std::max they may make a branch, which is slow wherever the comparison is a
// coin toss.
struct Sse2 {
  static constexpr const char* kName = "Sse2";
  static constexpr int kLanes = 2;
  // Every CPU this build runs on: the compiler emits SSE2 throughout.
  static constexpr bool runsOn(const CpuFeatures&) { return true; }

  using Pair = __m128d;

  static void prefetch(const double* data, std::int64_t index) {
    _mm_prefetch(reinterpret_cast<const char*>(addressOf(data, index)), _MM_HINT_T0);
  }
  static void prefetchOnce(const double* data, std::int64_t index) {
    _mm_prefetch(reinterpret_cast<const char*>(addressOf(data, index)), _MM_HINT_NTA);
  }
  static double maxOf(double a, double b) {
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a)));
  }
  static double minOf(double a, double b) {
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(a)));
  }
  static Pair loadPair(const double* p) { return _mm_loadu_pd(p); }
  static Pair firsts(Pair a, Pair b) { return _mm_unpacklo_pd(a, b); }
  static Pair seconds(Pair a, Pair b) { return _mm_unpackhi_pd(a, b); }
  static Pair maxOf(Pair a, Pair b) { return _mm_max_pd(b, a); }
  static bool neitherLess(Pair a, Pair b) { return _mm_movemask_pd(_mm_cmplt_pd(a, b)) == 0; }
  static unsigned lessBits(Pair a, Pair b) {
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(a, b)));
  }
};
#endif

#ifdef HEAPBENCH_HAVE_AVX2
// AVX2: Sse2's members, which the builds use where they go two wide or one,
// and four lanes: the kernels of heap/four_wide.h, each a function compiled
// for AVX2 (HEAPBENCH_AVX2_CODE) that takes and returns no vector, so that
// no code compiled for the baseline passes one or inlines AVX2 code.
struct Avx2 : Sse2 {
  static constexpr const char* kName = "Avx2";
  static constexpr int kLanes = 4;
  static constexpr bool runsOn(const CpuFeatures& cpu) { return cpu.avx2; }
};
#endif

#ifdef HEAPBENCH_HAVE_AVX512
// AVX-512: Avx2's operations and kernels, on eight lanes. No kernel of its
// own has been faster than Avx2's on Zen 5 (docs/against_libraries.md), so it
// takes Avx2's everywhere; a kernel of its own goes under kLanes >= 8.
struct Avx512 : Avx2 {
  static constexpr const char* kName = "Avx512";
  static constexpr int kLanes = 8;
  static constexpr bool runsOn(const CpuFeatures& cpu) { return cpu.avx512f; }
};
#endif

// Every path this build compiles, in order of preference: the choice takes
// the first that the CPU runs. Portable, last, runs everywhere.
template <class... Paths>
struct PathList {};
using CompiledPaths = PathList<
#ifdef HEAPBENCH_HAVE_AVX512
    Avx512,
#endif
#ifdef HEAPBENCH_HAVE_AVX2
    Avx2,
#endif
#ifdef HEAPBENCH_HAVE_SSE2
    Sse2,
#endif
    Portable>;

// The baseline path, which every CPU this build targets runs: Sse2 where it
// is compiled, or Portable where HEAPBENCH_PORTABLE is defined (as the tests'
// portable build does).
#if defined(HEAPBENCH_HAVE_SSE2) && !defined(HEAPBENCH_PORTABLE)
using BaselinePath = Sse2;
#else
using BaselinePath = Portable;
#endif

// The index of the lowest set bit of bits, which must not be 0.
inline int lowestBit(unsigned bits) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctz(bits);
#else
  int index = 0;
  for (; (bits & 1u) == 0; bits >>= 1) ++index;
  return index;
#endif
}

}  // namespace sift
