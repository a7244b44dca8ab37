// The top-down build: every element sifted up in turn, as if inserted one at
// a time, under TopDownTies (heap/tie_rules.h): an equal parent stops it. A
// composition of the climb (heap/climb.h), the vector check that finds the
// risers (heap/vector_checks.h), the insertion of eight neighbours through
// their shared ancestors held in registers, and the climb of two siblings
// together.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "heap/climb.h"
#include "heap/config.h"
#include "heap/element.h"
#include "heap/sift_down.h"
#include "heap/simd.h"
#include "heap/tally.h"
#include "heap/tie_rules.h"
#include "heap/vector_checks.h"

namespace sift {

// Whether a NaN is among the four slots from p, the two from g and a3.
template <class T>
bool nanAmong(const T* p, const T* g, const T* a3) {
  if constexpr (std::is_floating_point<T>::value) {
    bool nan = *a3 != *a3;
    for (int k = 0; k < 4; ++k) nan |= p[k] != p[k];
    for (int k = 0; k < 2; ++k) nan |= g[k] != g[k];
    return nan;
  } else {
    (void)p, (void)g, (void)a3;
    return false;
  }
}

// The values that the insertion of eight neighbours holds in registers, and
// the operations it takes on them, min and max as the path's own so that the
// tie rule's forms (Ties::upperAfter, lowerAfter) apply: for doubles and
// floats on a path with SSE2, the low lane of a register (LowLane); for
// other types the elements themselves, with Scalar's (heap/element.h).
template <class T, class Path, class = void>
struct Held {
  using V = T;
  using Ops = OpsFor<T, Path>;
  static V load(const T* p) { return *p; }
  static void store(T* p, V v) { *p = v; }
  static T value(V v) { return v; }
  static V minOf(V a, V b) { return Ops::minOf(a, b); }
  static V maxOf(V a, V b) { return Ops::maxOf(a, b); }
  static bool anyNan(const T* p, const T* g, const T* a3) { return nanAmong(p, g, a3); }
};
#ifdef HEAPBENCH_HAVE_SSE2
// The low lane of an SSE2 register of T, which minsd and maxsd (minss and
// maxss) keep there, each returning its second operand on ties and NaNs:
// Sse2::minOf and maxOf in place. From Scalar's selects on floats, whose min
// and max share one comparison, GCC 12 makes a branch.
template <class T>
struct LowLane;
template <>
struct LowLane<double> {
  using V = __m128d;
  static V load(const double* p) { return _mm_load_sd(p); }
  static void store(double* p, V v) { _mm_store_sd(p, v); }
  static double value(V v) { return _mm_cvtsd_f64(v); }
  static V minOf(V a, V b) { return _mm_min_sd(b, a); }
  static V maxOf(V a, V b) { return _mm_max_sd(b, a); }
};
template <>
struct LowLane<float> {
  using V = __m128;
  static V load(const float* p) { return _mm_load_ss(p); }
  static void store(float* p, V v) { _mm_store_ss(p, v); }
  static float value(V v) { return _mm_cvtss_f32(v); }
  static V minOf(V a, V b) { return _mm_min_ss(b, a); }
  static V maxOf(V a, V b) { return _mm_max_ss(b, a); }
};
template <class T, class Path>
struct Held<T, Path,
            std::enable_if_t<(Path::kLanes >= 2) && (std::is_same<T, double>::value ||
                                                     std::is_same<T, float>::value)>> : LowLane<T> {
  static bool anyNan(const T* p, const T* g, const T* a3) {
    if constexpr (std::is_same<T, double>::value) {
      const __m128d gs = _mm_loadu_pd(g), a3s = _mm_load1_pd(a3);
      return _mm_movemask_pd(_mm_or_pd(_mm_cmpunord_pd(_mm_loadu_pd(p), _mm_loadu_pd(p + 2)),
                                       _mm_cmpunord_pd(gs, a3s))) != 0;
    } else {
      return nanAmong(p, g, a3);
    }
  }
};
#endif

// One insertion of an eight, as siftUp makes it, on held values: v, from the
// slot that x holds, rises past its parent p, grandparent g and
// great-grandparent a3 as far as it passes them, each slot taking what the
// compare-exchanges of a sorted path leave in it, and past a4, slot a4s, and
// on by the climb in memory, after which a4 is read again. For paths in heap
// order without a NaN in p, g or a3 (p <= g <= a3 <= a4): there v passes each
// of them where it passes the one above, so that each slot's min or max makes
// the choice that the climb's comparisons would, ties and a rising NaN
// included, with two operations where the climb has a chain of four.
template <class Ties, class H, class T, class Tally>
HEAPBENCH_ALWAYS_INLINE inline void insertHeld(T* data, std::size_t a4s, typename H::V& x,
                                               typename H::V& p, typename H::V& g,
                                               typename H::V& a3, typename H::V& a4, Tally& tally) {
  const typename H::V v = x;
  const bool climbs = Ties::passes(H::value(a4), H::value(v));
  if (!std::is_same<Tally, NoTally>::value) {
    const bool r1 = Ties::passes(H::value(p), H::value(v));
    const bool r2 = r1 && Ties::passes(H::value(g), H::value(v));
    const bool r3 = r2 && Ties::passes(H::value(a3), H::value(v));
    for (int k = 0; k < 1 + r1 + r2 + r3; ++k) tally.compared();
    for (int k = 0; k < r1 + r2 + r3 + climbs; ++k) tally.exchanged();
  }
  x = Ties::template lowerAfter<H>(p, v);
  p = Ties::template lowerAfter<H>(g, Ties::template upperAfter<H>(p, v));
  g = Ties::template lowerAfter<H>(a3, Ties::template upperAfter<H>(g, v));
  a3 = Ties::template lowerAfter<H>(a4, Ties::template upperAfter<H>(a3, v));
  if (climbs) {
    climb<Ties>(data, a4s, H::value(v), tally);
    a4 = H::load(data + a4s);
  }
}

// Calls f with each of k..., as std::integral_constant, in order.
template <class F, std::size_t... k>
HEAPBENCH_ALWAYS_INLINE inline void forEachOfEight(F& f, std::index_sequence<k...>) {
  (f(std::integral_constant<std::size_t, k>{}), ...);
}

// Inserts data[i..i+8), for i = 7 mod 8 with four levels above it, in turn, as
// eight calls of siftUp would, and returns true; or, where a NaN is among
// their ancestors up to three levels, leaves them all and returns false. The
// eight share those ancestors, four parents, two grandparents and one above,
// which are held in registers from the first insertion to the last, so that
// one insertion feeds the next through two operations rather than through
// memory; only a value that passes the fourth level climbs on in memory. Fast
// because it takes no branch but that one, rare on random data, and each
// value's slot is written once. Kept out of the top-down build's loop, as
// the pairs are, so that the loop's other paths stay as short as they were.
template <class Ties, class Path, class T, class Tally>
HEAPBENCH_NOINLINE bool siftEightUp(T* data, std::int32_t i, Tally& tally) {
  static_assert(kSelects<T, Job::kBuild>, "the insertion of eight copies elements");
  static_assert(std::is_same<Ties, StopAtEqual>::value, "the mins and maxes make its choices");
  using H = Held<T, Path>;
  using V = typename H::V;
  assert(i >= 15 && i % 8 == 7);
  const std::size_t first = static_cast<std::size_t>(i);
  const std::size_t p0 = (first - 1) / 2, g0 = (p0 - 1) / 2, a3s = (g0 - 1) / 2;
  const std::size_t a4s = (a3s - 1) / 2;
  if (H::anyNan(data + p0, data + g0, data + a3s)) return false;
  V p[4], g[2];
  for (int k = 0; k < 4; ++k) p[k] = H::load(data + p0 + k);
  for (int k = 0; k < 2; ++k) g[k] = H::load(data + g0 + k);
  V a3 = H::load(data + a3s), a4 = H::load(data + a4s);
  // One insertion for each k, each with its own constant k, so that p[k / 2]
  // and g[k / 4] are registers; each slot of the eight is final after its own.
  const auto insert = [&](auto k) {
    V x = H::load(data + first + k);
    insertHeld<Ties, H>(data, a4s, x, p[k / 2], g[k / 4], a3, a4, tally);
    H::store(data + first + k, x);
  };
  forEachOfEight(insert, std::make_index_sequence<8>{});
  for (int k = 0; k < 4; ++k) H::store(data + p0 + k, p[k]);
  for (int k = 0; k < 2; ++k) H::store(data + g0 + k, g[k]);
  H::store(data + a3s, a3);
  tally.moved(8 + 15);  // the eight set aside, and every slot of the fifteen written
  return true;
}

// Inserts data[j] and then data[j + 1], for an odd j whose parent data[j]
// passes, as two calls of siftUp would: siblings share every
// ancestor, so while both go on rising they climb together, one load and one
// write a level for the two, the second a level behind the first. Where one
// of them stops, the other goes on alone. Every comparison is one the two
// climbs make, on the value they see. Taken where eight neighbours all rise,
// as on an ascending input, where each climbs to the root. Kept out of the
// top-down build's loop, whose other paths, as on descending input, run
// faster with GCC without it (see docs/against_libraries.md).
template <class Ties, class T, class Tally>
HEAPBENCH_NOINLINE void siftPairUp(T* data, std::int32_t j, Tally& tally) {
  static_assert(kChecksRisers<T>, "the climb in pairs copies elements");
  assert(j >= 1 && j % 2 == 1 && Ties::passes(data[(j - 1) / 2], data[j]));
  const T first = data[j], second = data[j + 1];
  std::size_t above = static_cast<std::size_t>(j - 1) / 2;  // where first is bound
  std::size_t hole = static_cast<std::size_t>(j) + 1;       // where second is bound
  tally.compared();
  tally.exchanged();
  tally.moved(3);  // both set aside, the parent down into slot j
  data[j] = data[above];
  for (;;) {
    if (above == 0) {  // first reached the root, where second meets it
      tally.compared();
      tally.moved(2);
      if (Ties::passes(first, second)) {
        tally.exchanged();
        data[hole] = first;
        data[0] = second;
      } else {
        data[hole] = second;
        data[0] = first;
      }
      return;
    }
    const std::size_t parent = (above - 1) / 2;
    const T value = data[parent];
    tally.compared();
    if (!Ties::passes(value, first)) {  // first stops; second climbs on from its slot
      tally.moved(2);
      data[above] = first;
      data[hole] = second;
      siftUp<Ties>(data, static_cast<std::int32_t>(hole), tally);
      return;
    }
    tally.exchanged();
    // value has come down to `above`, and second meets it there.
    tally.compared();
    if (!Ties::passes(value, second)) {  // second stops; first climbs on from the parent
      tally.moved(3);
      data[hole] = second;
      data[above] = value;
      data[parent] = first;
      if (parent != 0) siftUp<Ties>(data, static_cast<std::int32_t>(parent), tally);
      return;
    }
    tally.exchanged();
    tally.moved(1);
    data[hole] = value;
    hole = above;
    above = parent;
  }
}

// Arranges data[0..size) in max-heap order by sifting each element up in
// turn, as if inserted one at a time, with the operations of Isa
// (the path of heap/simd.h). Elements that the check of risers may not copy
// (kChecksRisers) are each sifted up in turn by siftUp, and those that own
// memory (kOwnsData) ask the cache ahead for what the elements to come and
// their parents own; those that take no selects (kSelects) have their risers
// sifted up by siftUp.
template <class Isa = BaselinePath, class T, class Tally>
void buildTopDown(T* data, std::int32_t size, Tally& tally) {
  using Ties = TopDownTies;
  if constexpr (!kChecksRisers<T>) {
    for (std::int32_t i = 1; i < size; ++i) {
      // What the element kOwnedPrefetchAhead on and its parent own, which its
      // insertion compares first.
      if constexpr (kOwnsData<T>) {
        if (i + kOwnedPrefetchAhead < size) {
          prefetchOwned(data[i + kOwnedPrefetchAhead]);
          prefetchOwned(data[(i + kOwnedPrefetchAhead - 1) / 2]);
        }
      }
      siftUp<Ties>(data, i, tally);
    }
  } else {
    // Up to 7, a parent may lie among the next eight.
    std::int32_t i = 1;
    for (; i < size && i < 7; ++i) siftUp<Ties>(data, i, tally);
    // From the level with four above it, eights are inserted together.
    constexpr std::int32_t kFirstEight = 15;
    // Eight at a time: one vector comparison finds those that rise above their
    // parents. Where all do (as on an ascending input, where each climbs to the
    // root), siblings climb in pairs; where none does (as on descending and
    // equal inputs) the eight stay where they are, as the rules would leave
    // them; else the eight are inserted together (siftEightUp), or, below slot
    // 15 or under a NaN, only the risers, in order. The rest stay: an insertion changes one
    // parent of the eight, its own, which it shares with its neighbour, and
    // only for a greater one. (The new parent is the riser, or the value from
    // the slot above, which the riser passed and so is no NaN; in a heap built
    // this way every parent is at least its child where neither is a NaN. So a
    // neighbour not greater than the old parent is not greater than the new.)
    while (size - i >= 8) {
      unsigned rising = risers<Ties, Isa>(data, i);
      if (rising == kAllEight) {  // an ascending input: siblings climb in pairs
        for (std::int32_t k = i; k < i + 8; k += 2) siftPairUp<Ties>(data, k, tally);
      } else if (rising == 0) {  // as on descending and equal inputs: on at once
        if (!std::is_same<Tally, NoTally>::value) {
          for (int k = 0; k < 8; ++k) tally.compared();
        }
      } else {
        bool inserted = false;
        if constexpr (kSelects<T, Job::kBuild>)
          inserted = i >= kFirstEight && siftEightUp<Ties, Isa>(data, i, tally);
        if (!inserted) {
          if (!std::is_same<Tally, NoTally>::value) {
            for (unsigned stay = ~rising & kAllEight; stay != 0; stay &= stay - 1) tally.compared();
          }
          for (; rising != 0; rising &= rising - 1)
            siftUp<Ties>(data, i + lowestBit(rising), tally);
        }
      }
      i += 8;
    }
    for (; i < size; ++i) siftUp<Ties>(data, i, tally);
  }
}

}  // namespace sift
