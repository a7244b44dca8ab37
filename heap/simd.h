// The few machine operations the sifts use beyond plain C++: a branch-free
// max and min of two doubles, a prefetch, and a few operations on two
// doubles side by side. Each has a vector version on
// SSE2 and a portable one, which is always compiled where SSE2 is missing
// (ARM, or a build with HEAPBENCH_PORTABLE defined, which the tests use to
// hold the portable path to the same results).
//
// Ties and NaNs: maxsd(x, y) is (x > y ? x : y) and minsd(x, y) is
// (x < y ? x : y), so each returns its SECOND operand when the two are equal
// (+0.0 against -0.0 included) or either is a NaN. std::max(a, b) and
// std::min(a, b) return their FIRST argument then. maxOf and minOf therefore
// pass their arguments to the instructions in reverse order, and both
// versions give the same bits for every pair of doubles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// SSE2 is there on every x86-64 target and on 32-bit builds that ask for it
// (GCC and Clang say so with __SSE2__, MSVC with _M_X64 or _M_IX86_FP).
#if !defined(HEAPBENCH_PORTABLE) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define HEAPBENCH_SSE2 1
#include <emmintrin.h>
#endif

namespace sift {

// The width of a cache line on the machines heapbench targets (x86 and most
// ARM cores): one prefetch brings in this many bytes.
constexpr std::int64_t kCacheLineBytes = 64;
constexpr std::int64_t kDoublesPerCacheLine = kCacheLineBytes / sizeof(double);

// Asks the cache for data[index], which need not exist: prefetching never
// faults, and the address is formed as an integer so that no pointer leaves
// the array. Without either intrinsic it does nothing.
inline void prefetch(const double* data, std::int64_t index) {
  const std::uintptr_t address =
      reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(index) * sizeof(double);
#ifdef HEAPBENCH_SSE2
  _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#else
  (void)address;
#endif
}

// std::max(a, b), that is (a < b ? b : a), ties and NaNs included. With SSE2
// it is one maxsd that compilers keep as it is; from std::max they may make a
// branch, which is slow wherever the comparison is a coin toss.
inline double maxOf(double a, double b) {
#ifdef HEAPBENCH_SSE2
  return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
  return std::max(a, b);
#endif
}

// std::min(a, b), that is (b < a ? b : a), ties and NaNs included; one minsd
// with SSE2, as maxOf.
inline double minOf(double a, double b) {
#ifdef HEAPBENCH_SSE2
  return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
  return std::min(a, b);
#endif
}

// Two doubles side by side, for checking several nodes at once: an SSE2
// register, or a plain pair. The operations work lane by lane.
#ifdef HEAPBENCH_SSE2
using Pair = __m128d;
#else
struct Pair {
  double first, second;
};
#endif

// p[0] and p[1]; p need not be aligned.
inline Pair loadPair(const double* p) {
#ifdef HEAPBENCH_SSE2
  return _mm_loadu_pd(p);
#else
  return {p[0], p[1]};
#endif
}

// The first lanes of a and b, and their second lanes.
inline Pair firsts(Pair a, Pair b) {
#ifdef HEAPBENCH_SSE2
  return _mm_unpacklo_pd(a, b);
#else
  return {a.first, b.first};
#endif
}

inline Pair seconds(Pair a, Pair b) {
#ifdef HEAPBENCH_SSE2
  return _mm_unpackhi_pd(a, b);
#else
  return {a.second, b.second};
#endif
}

// maxOf in each lane: (a < b ? b : a), ties and NaNs included.
inline Pair maxOf(Pair a, Pair b) {
#ifdef HEAPBENCH_SSE2
  return _mm_max_pd(b, a);
#else
  return {maxOf(a.first, b.first), maxOf(a.second, b.second)};
#endif
}

// Whether a < b holds in neither lane (a NaN compares false).
inline bool neitherLess(Pair a, Pair b) {
#ifdef HEAPBENCH_SSE2
  return _mm_movemask_pd(_mm_cmplt_pd(a, b)) == 0;
#else
  return !(a.first < b.first) && !(a.second < b.second);
#endif
}

// Bit 0 set where a < b in the first lane, bit 1 in the second (a NaN
// compares false).
inline unsigned lessBits(Pair a, Pair b) {
#ifdef HEAPBENCH_SSE2
  return static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(a, b)));
#else
  return (a.first < b.first ? 1u : 0u) | (a.second < b.second ? 2u : 0u);
#endif
}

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
