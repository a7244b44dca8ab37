// The vector checks that let the builds skip nodes the rules would leave as
// they are: whether four nodes would stay where a sift down would leave them
// (fourStay), and which of eight elements would rise past their parents
// (risers). Each takes its tie rule (heap/tie_rules.h) as Ties, and the
// operations of Path, a path of heap/simd.h, on doubles; on floats and
// 32-bit integers four lanes of heap/wide.h's Quad on an SSE2 path, on
// unsigned 64-bit integers four of its WideCheck on an AVX2 path, and on
// other types Scalar's (heap/element.h).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "heap/element.h"
#include "heap/simd.h"
#include "heap/tie_rules.h"
#include "heap/wide.h"

namespace sift {

// Whether none of the four nodes p..p+3, each with both children, is passed
// by the child that a sift down would take (Ties), so that sifting them
// would move nothing. One vector check for the four, where a sift each would
// cost two comparisons and a branch.
template <class Ties, class Path, class T>
bool fourStay(const T* data, std::int32_t p) {
#ifdef HEAPBENCH_HAVE_SSE2
  if constexpr (kHasQuad<T> && Path::kLanes >= 2) {
    if constexpr (Quad<T>::kStays) {
      using Q = Quad<T>;
      typename Q::V lefts, rights;
      Q::loadChildren(data + 2 * std::int64_t{p} + 1, lefts, rights);
      return Q::bits(Ties::template passesQuad<Q>(
                 Q::load(data + p), Ties::template risingQuad<Q>(lefts, rights))) == 0;
    }
  }
#endif
  using Isa = OpsFor<T, Path>;
  using Pair = typename Isa::Pair;
  const T* children = data + 2 * std::int64_t{p} + 1;
  const Pair a = Isa::loadPair(children), b = Isa::loadPair(children + 2);
  const Pair c = Isa::loadPair(children + 4), d = Isa::loadPair(children + 6);
  const Pair rising01 = Ties::template risingOf<Isa>(Isa::firsts(a, b), Isa::seconds(a, b));
  const Pair rising23 = Ties::template risingOf<Isa>(Isa::firsts(c, d), Isa::seconds(c, d));
  return Ties::template nonePasses<Isa>(Isa::loadPair(data + p), rising01) &&
         Ties::template nonePasses<Isa>(Isa::loadPair(data + p + 2), rising23);
}

#ifdef HEAPBENCH_HAVE_AVX2
// risers in four lanes of heap/wide.h's WideCheck<T>, compiled for AVX2: a
// function of its own, which code for the baseline calls, with the parents'
// four lanes loaded once and each compared with its two children.
template <class Ties, class T>
HEAPBENCH_AVX2_CODE unsigned risersWide(const T* data, std::int32_t i) {
  using W = WideCheck<T>;
  const typename W::V parents = W::load(data + static_cast<std::size_t>(i - 1) / 2);
  return W::bits(Ties::template passesWide<W>(W::lowTwice(parents), W::load(data + i))) |
         W::bits(Ties::template passesWide<W>(W::highTwice(parents), W::load(data + i + 4))) << 4;
}
#endif

// Of data[i..i+8), for an odd i >= 7, those that pass their parents (Ties),
// as bits: bit k for data[i + k]. Their parents are the four side by side
// from (i - 1) / 2, below i, each parent of two neighbours. One vector
// comparison for two, or for four (WideCheck).
template <class Ties, class Path, class T>
unsigned risers(const T* data, std::int32_t i) {
  assert(i >= 7 && i % 2 == 1);
#ifdef HEAPBENCH_HAVE_AVX2
  if constexpr (kHasWideCheck<T> && Path::kLanes >= 4) return risersWide<Ties>(data, i);
#endif
#ifdef HEAPBENCH_HAVE_SSE2
  if constexpr (kHasQuad<T> && Path::kLanes >= 2) {
    using Q = Quad<T>;
    const typename Q::V parents = Q::load(data + static_cast<std::size_t>(i - 1) / 2);
    return Q::bits(Ties::template passesQuad<Q>(Q::lowTwice(parents), Q::load(data + i))) |
           Q::bits(Ties::template passesQuad<Q>(Q::highTwice(parents), Q::load(data + i + 4))) << 4;
  }
#endif
  using Isa = OpsFor<T, Path>;
  using Pair = typename Isa::Pair;
  // Unsigned, so that the compiler can halve with one shift.
  const T* parents = data + static_cast<std::size_t>(i - 1) / 2;
  const Pair p01 = Isa::loadPair(parents), p23 = Isa::loadPair(parents + 2);
  // Each parent twice, against its two children.
  return Ties::template passesBits<Isa>(Isa::firsts(p01, p01), Isa::loadPair(data + i)) |
         Ties::template passesBits<Isa>(Isa::seconds(p01, p01), Isa::loadPair(data + i + 2)) << 2 |
         Ties::template passesBits<Isa>(Isa::firsts(p23, p23), Isa::loadPair(data + i + 4)) << 4 |
         Ties::template passesBits<Isa>(Isa::seconds(p23, p23), Isa::loadPair(data + i + 6)) << 6;
}

// The bits of risers for all eight.
constexpr unsigned kAllEight = 0xff;

}  // namespace sift
