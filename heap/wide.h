// The vectors of the kernels that take several nodes at once, for each
// element type they serve: Quad, four floats or 32-bit integers in an SSE2
// vector, for the vector checks of other types than double
// (heap/vector_checks.h); and Wide, the AVX2 vectors of the four-wide
// kernels (heap/four_wide.h): four doubles, eight floats or eight 32-bit
// integers to a vector, one lane a node; and WideCheck, four unsigned 64-bit
// integers in an AVX2 vector, for risers. Each gives the operations the
// tie rules' vector forms (heap/tie_rules.h) are written in, with the
// semantics of the scalar ones: less is a strict <, false where a NaN takes
// part, and maxOf(a, b) and minOf(a, b) are maxpd's and minpd's, (a > b ? a
// : b) and (a < b ? a : b), the second operand on ties and NaNs (integers
// have neither: equal integers have equal bits). It also gives the layout:
// the lanes hold nodes p, p + 1, ... in the order kNodeOrder, the order in
// which deinterleaving the nodes' children leaves them. Each function is
// compiled for AVX2 alone (HEAPBENCH_AVX2_CODE).
#pragma once

#include <cstddef>
#include <cstdint>

#include "heap/config.h"

#ifdef HEAPBENCH_HAVE_SSE2
#include <emmintrin.h>

namespace sift {

// Whether Quad<T> is defined: whether the vector checks of
// heap/vector_checks.h take four lanes of T at once on an SSE2 path.
template <class T>
inline constexpr bool kHasQuad = false;

template <class T>
struct Quad;

// Four floats, nodes in their own order, p, p + 1, p + 2, p + 3.
template <>
inline constexpr bool kHasQuad<float> = true;
template <>
struct Quad<float> {
  using V = __m128;
  // Whether fourStay takes it, as risers does.
  static constexpr bool kStays = true;
  static V load(const float* at) { return _mm_loadu_ps(at); }
  static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V maxOf(V a, V b) { return _mm_max_ps(a, b); }
  static unsigned bits(V mask) { return static_cast<unsigned>(_mm_movemask_ps(mask)); }
  // The lanes 0, 0, 1, 1 and 2, 2, 3, 3.
  static V lowTwice(V v) { return _mm_unpacklo_ps(v, v); }
  static V highTwice(V v) { return _mm_unpackhi_ps(v, v); }
  // The left and the right children of four nodes, from the slots at `at`.
  static void loadChildren(const float* at, V& lefts, V& rights) {
    const V c0 = load(at), c1 = load(at + 4);
    lefts = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0));
    rights = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1));
  }
};

// Four signed 32-bit integers, for risers alone: SSE2 has no max of them,
// and fourStay's rising children through a comparison and a select were
// slower than the scalar check.
template <>
inline constexpr bool kHasQuad<std::int32_t> = true;
template <>
struct Quad<std::int32_t> {
  using V = __m128i;
  static constexpr bool kStays = false;
  static V load(const std::int32_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static V less(V a, V b) { return _mm_cmplt_epi32(a, b); }
  static unsigned bits(V mask) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(mask)));
  }
  static V lowTwice(V v) { return _mm_unpacklo_epi32(v, v); }
  static V highTwice(V v) { return _mm_unpackhi_epi32(v, v); }
};

}  // namespace sift
#endif

#ifdef HEAPBENCH_HAVE_AVX2
#include <immintrin.h>

namespace sift {

// Whether Wide<T> is defined: whether the four-wide kernels serve T.
template <class T>
inline constexpr bool kHasWide = false;

template <class T>
struct Wide;

// Four doubles a vector, nodes in the order p, p + 2, p + 1, p + 3.
template <>
inline constexpr bool kHasWide<double> = true;
template <>
struct Wide<double> {
  using V = __m256d;
  static constexpr int kLanes = 4;
  // p, p + 1, p + 2, p + 3 to p, p + 2, p + 1, p + 3, and back.
  static constexpr int kMiddleSwapped = _MM_SHUFFLE(3, 1, 2, 0);
  HEAPBENCH_AVX2_CODE static V less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  HEAPBENCH_AVX2_CODE static V notLess(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
  HEAPBENCH_AVX2_CODE static V maxOf(V a, V b) { return _mm256_max_pd(a, b); }
  HEAPBENCH_AVX2_CODE static V minOf(V a, V b) { return _mm256_min_pd(a, b); }
  // b where mask, else a.
  HEAPBENCH_AVX2_CODE static V blend(V a, V b, V mask) { return _mm256_blendv_pd(a, b, mask); }
  HEAPBENCH_AVX2_CODE static unsigned bits(V mask) {
    return static_cast<unsigned>(_mm256_movemask_pd(mask));
  }
  HEAPBENCH_AVX2_CODE static void store(double* at, V v) { _mm256_storeu_pd(at, v); }
  // The values of nodes p.. in the lanes' order, and back.
  HEAPBENCH_AVX2_CODE static V loadNodes(const double* at) {
    return _mm256_permute4x64_pd(_mm256_loadu_pd(at), kMiddleSwapped);
  }
  HEAPBENCH_AVX2_CODE static void storeNodes(double* at, V v) {
    _mm256_storeu_pd(at, _mm256_permute4x64_pd(v, kMiddleSwapped));
  }
  // The nodes' left and right children, from the slots after `at`.
  HEAPBENCH_AVX2_CODE static void loadChildren(const double* at, V& lefts, V& rights) {
    const V c0 = _mm256_loadu_pd(at), c1 = _mm256_loadu_pd(at + 4);
    lefts = _mm256_unpacklo_pd(c0, c1);
    rights = _mm256_unpackhi_pd(c0, c1);
  }
  HEAPBENCH_AVX2_CODE static void storeChildren(double* at, V lefts, V rights) {
    _mm256_storeu_pd(at, _mm256_unpacklo_pd(lefts, rights));
    _mm256_storeu_pd(at + 4, _mm256_unpackhi_pd(lefts, rights));
  }
  // Each node's four grandchildren, left-left, left-right, right-left and
  // right-right, in a vector of their own each, from the slots after `at`.
  HEAPBENCH_AVX2_CODE static void loadGrandchildren(const double* at, V (&g)[4]) {
    const V g0 = _mm256_loadu_pd(at), g1 = _mm256_loadu_pd(at + 4);
    const V g2 = _mm256_loadu_pd(at + 8), g3 = _mm256_loadu_pd(at + 12);
    const V t0 = _mm256_unpacklo_pd(g0, g2), t1 = _mm256_unpackhi_pd(g0, g2);
    const V t2 = _mm256_unpacklo_pd(g1, g3), t3 = _mm256_unpackhi_pd(g1, g3);
    g[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    g[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    g[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    g[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
  HEAPBENCH_AVX2_CODE static void storeGrandchildren(double* at, const V (&g)[4]) {
    const V u0 = _mm256_permute2f128_pd(g[0], g[2], 0x20);
    const V u2 = _mm256_permute2f128_pd(g[0], g[2], 0x31);
    const V u1 = _mm256_permute2f128_pd(g[1], g[3], 0x20);
    const V u3 = _mm256_permute2f128_pd(g[1], g[3], 0x31);
    _mm256_storeu_pd(at, _mm256_unpacklo_pd(u0, u1));
    _mm256_storeu_pd(at + 4, _mm256_unpacklo_pd(u2, u3));
    _mm256_storeu_pd(at + 8, _mm256_unpackhi_pd(u0, u1));
    _mm256_storeu_pd(at + 12, _mm256_unpackhi_pd(u2, u3));
  }
};

// The layout of eight 32-bit lanes, whatever they hold: nodes in the order
// p, p + 1, p + 4, p + 5, p + 2, p + 3, p + 6, p + 7, in which shuffling the
// even and the odd children apart leaves them.
struct EightLanes {
  using V = __m256;
  // The pairs of nodes p, p + 1 and so on, swapped in the middle, and back.
  static constexpr int kMiddleSwapped = _MM_SHUFFLE(3, 1, 2, 0);
  HEAPBENCH_AVX2_CODE static V nodeOrder(V v) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), kMiddleSwapped));
  }
  HEAPBENCH_AVX2_CODE static V load(const void* at) {
    return _mm256_loadu_ps(static_cast<const float*>(at));
  }
  HEAPBENCH_AVX2_CODE static void store(void* at, V v) {
    _mm256_storeu_ps(static_cast<float*>(at), v);
  }
  HEAPBENCH_AVX2_CODE static void loadChildren(const void* at, V& lefts, V& rights) {
    const V c0 = load(at), c1 = load(static_cast<const float*>(at) + 8);
    lefts = _mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0));
    rights = _mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1));
  }
  HEAPBENCH_AVX2_CODE static void storeChildren(void* at, V lefts, V rights) {
    store(at, _mm256_unpacklo_ps(lefts, rights));
    store(static_cast<float*>(at) + 8, _mm256_unpackhi_ps(lefts, rights));
  }
  // Each 128-bit half holds, once the halves are paired, the grandchildren of
  // four nodes in the lanes' order; a 4 x 4 transpose within each half then
  // gives each kind of grandchild a vector.
  HEAPBENCH_AVX2_CODE static void loadGrandchildren(const void* at, V (&g)[4]) {
    const float* const f = static_cast<const float*>(at);
    const V g0 = load(f), g1 = load(f + 8), g2 = load(f + 16), g3 = load(f + 24);
    const V h0 = _mm256_permute2f128_ps(g0, g1, 0x20), h1 = _mm256_permute2f128_ps(g0, g1, 0x31);
    const V h2 = _mm256_permute2f128_ps(g2, g3, 0x20), h3 = _mm256_permute2f128_ps(g2, g3, 0x31);
    const V t0 = _mm256_unpacklo_ps(h0, h1), t1 = _mm256_unpacklo_ps(h2, h3);
    const V t2 = _mm256_unpackhi_ps(h0, h1), t3 = _mm256_unpackhi_ps(h2, h3);
    g[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    g[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    g[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    g[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
  }
  HEAPBENCH_AVX2_CODE static void storeGrandchildren(void* at, const V (&g)[4]) {
    float* const f = static_cast<float*>(at);
    const V t0 = _mm256_unpacklo_ps(g[0], g[1]), t1 = _mm256_unpackhi_ps(g[0], g[1]);
    const V t2 = _mm256_unpacklo_ps(g[2], g[3]), t3 = _mm256_unpackhi_ps(g[2], g[3]);
    const V h0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const V h1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const V h2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const V h3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    store(f, _mm256_permute2f128_ps(h0, h1, 0x20));
    store(f + 8, _mm256_permute2f128_ps(h0, h1, 0x31));
    store(f + 16, _mm256_permute2f128_ps(h2, h3, 0x20));
    store(f + 24, _mm256_permute2f128_ps(h2, h3, 0x31));
  }
};

// Eight lanes of a 32-bit type: the layout of EightLanes on the bits,
// the comparisons of Compare (floats or signed integers) on the values.
template <class T, class Compare>
struct WideOfEight : Compare {
  using V = typename Compare::V;
  static constexpr int kLanes = 8;
  HEAPBENCH_AVX2_CODE static V in(__m256 bits) { return Compare::fromBits(bits); }
  HEAPBENCH_AVX2_CODE static __m256 out(V v) { return Compare::toBits(v); }
  HEAPBENCH_AVX2_CODE static void store(T* at, V v) { EightLanes::store(at, out(v)); }
  HEAPBENCH_AVX2_CODE static V loadNodes(const T* at) {
    return in(EightLanes::nodeOrder(EightLanes::load(at)));
  }
  HEAPBENCH_AVX2_CODE static void storeNodes(T* at, V v) {
    EightLanes::store(at, EightLanes::nodeOrder(out(v)));
  }
  HEAPBENCH_AVX2_CODE static void loadChildren(const T* at, V& lefts, V& rights) {
    __m256 l, r;
    EightLanes::loadChildren(at, l, r);
    lefts = in(l);
    rights = in(r);
  }
  HEAPBENCH_AVX2_CODE static void storeChildren(T* at, V lefts, V rights) {
    EightLanes::storeChildren(at, out(lefts), out(rights));
  }
  HEAPBENCH_AVX2_CODE static void loadGrandchildren(const T* at, V (&g)[4]) {
    __m256 bits[4];
    EightLanes::loadGrandchildren(at, bits);
    for (int q = 0; q < 4; ++q) g[q] = in(bits[q]);
  }
  HEAPBENCH_AVX2_CODE static void storeGrandchildren(T* at, const V (&g)[4]) {
    const __m256 bits[4] = {out(g[0]), out(g[1]), out(g[2]), out(g[3])};
    EightLanes::storeGrandchildren(at, bits);
  }
};

// The comparisons of floats: those of doubles, eight lanes wide.
struct FloatCompare {
  using V = __m256;
  HEAPBENCH_AVX2_CODE static V fromBits(__m256 bits) { return bits; }
  HEAPBENCH_AVX2_CODE static __m256 toBits(V v) { return v; }
  HEAPBENCH_AVX2_CODE static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  HEAPBENCH_AVX2_CODE static V notLess(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLT_UQ); }
  HEAPBENCH_AVX2_CODE static V maxOf(V a, V b) { return _mm256_max_ps(a, b); }
  HEAPBENCH_AVX2_CODE static V minOf(V a, V b) { return _mm256_min_ps(a, b); }
  HEAPBENCH_AVX2_CODE static V blend(V a, V b, V mask) { return _mm256_blendv_ps(a, b, mask); }
  HEAPBENCH_AVX2_CODE static unsigned bits(V mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(mask));
  }
};

// The comparisons of signed 32-bit integers, which have no NaN.
struct Int32Compare {
  using V = __m256i;
  HEAPBENCH_AVX2_CODE static V fromBits(__m256 bits) { return _mm256_castps_si256(bits); }
  HEAPBENCH_AVX2_CODE static __m256 toBits(V v) { return _mm256_castsi256_ps(v); }
  HEAPBENCH_AVX2_CODE static V less(V a, V b) { return _mm256_cmpgt_epi32(b, a); }
  HEAPBENCH_AVX2_CODE static V notLess(V a, V b) {
    return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), _mm256_set1_epi32(-1));
  }
  HEAPBENCH_AVX2_CODE static V maxOf(V a, V b) { return _mm256_max_epi32(a, b); }
  HEAPBENCH_AVX2_CODE static V minOf(V a, V b) { return _mm256_min_epi32(a, b); }
  HEAPBENCH_AVX2_CODE static V blend(V a, V b, V mask) { return _mm256_blendv_epi8(a, b, mask); }
  HEAPBENCH_AVX2_CODE static unsigned bits(V mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
  }
};

template <>
inline constexpr bool kHasWide<float> = true;
template <>
struct Wide<float> : WideOfEight<float, FloatCompare> {};

template <>
inline constexpr bool kHasWide<std::int32_t> = true;
template <>
struct Wide<std::int32_t> : WideOfEight<std::int32_t, Int32Compare> {};

// Whether WideCheck<T> is defined: whether risers (heap/vector_checks.h)
// takes four lanes of T at once in an AVX2 vector, on a path of four lanes
// or more, for a type that SSE2 cannot compare (Quad).
template <class T>
inline constexpr bool kHasWideCheck = false;

template <class T>
struct WideCheck;

// Four unsigned 64-bit integers, for risers alone, nodes in their own order.
// Each lane holds its value's bits with the top bit flipped, which signed
// comparisons order as the values are ordered (AVX2 compares 64-bit lanes as
// signed only).
template <>
inline constexpr bool kHasWideCheck<std::uint64_t> = true;
template <>
struct WideCheck<std::uint64_t> {
  using V = __m256i;
  HEAPBENCH_AVX2_CODE static V load(const std::uint64_t* at) {
    const V bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_xor_si256(bits, _mm256_set1_epi64x(INT64_MIN));
  }
  HEAPBENCH_AVX2_CODE static V less(V a, V b) { return _mm256_cmpgt_epi64(b, a); }
  HEAPBENCH_AVX2_CODE static unsigned bits(V mask) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(mask)));
  }
  // The lanes 0, 0, 1, 1 and 2, 2, 3, 3.
  HEAPBENCH_AVX2_CODE static V lowTwice(V v) {
    return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(1, 1, 0, 0));
  }
  HEAPBENCH_AVX2_CODE static V highTwice(V v) {
    return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 3, 2, 2));
  }
};

}  // namespace sift
#endif
