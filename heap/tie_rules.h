// The tie rules, each defined once, in every form the kernels use: scalar,
// over any element type ordered by its strict <, two lanes (a path's Pair),
// four floats or integers (SSE2, heap/wide.h's Quad) and an AVX2 vector
// (heap/wide.h's Wide: four doubles, eight floats or integers). Where values
// are equal, they fix which slot each value ends in; every comparison is a
// strict <, false where a NaN takes part. Each algorithm names its rule at
// the end of this header, and every form of it (branching, branch-free,
// vector), the paths it samples and its plain form in heap/plain.h take the
// rule from there.
#pragma once

#include <functional>

#include "heap/config.h"

namespace sift {

// Whether a value equal to the one above it stops: it does. A lower value
// passes an upper one (the child rises past the sinking value, or the
// rising value past its parent) only where upper < lower.
struct StopAtEqual {
  // Whether lower passes upper, by less(x, y), the strict comparison of two
  // operands: values, or slots of an array.
  template <class Operand, class Less>
  static bool passesBy(const Operand& upper, const Operand& lower, Less less) {
    return less(upper, lower);
  }
  template <class T>
  static bool passes(const T& upper, const T& lower) {
    return passesBy(upper, lower, std::less<>{});
  }
  // Of each lane, bit q where the lower value passes the upper.
  template <class Isa>
  static unsigned passesBits(typename Isa::Pair uppers, typename Isa::Pair lowers) {
    return Isa::lessBits(uppers, lowers);
  }
  // Whether no lower value passes its upper one.
  template <class Isa>
  static bool nonePasses(typename Isa::Pair uppers, typename Isa::Pair lowers) {
    return Isa::neitherLess(uppers, lowers);
  }
  // Without a branch, what the upper slot and the lower one end with.
  template <class Isa, class T>
  static T upperAfter(T upper, T lower) {
    return Isa::maxOf(upper, lower);  // upper on ties and NaNs
  }
  template <class Isa, class T>
  static T lowerAfter(T upper, T lower) {
    return Isa::minOf(lower, upper);  // lower on ties and NaNs
  }
#ifdef HEAPBENCH_HAVE_SSE2
  // The same, four lanes of heap/wide.h's Quad (Q), for SSE2 code.
  template <class Q>
  static typename Q::V passesQuad(typename Q::V uppers, typename Q::V lowers) {
    return Q::less(uppers, lowers);
  }
#endif
#ifdef HEAPBENCH_HAVE_AVX2
  // The same, an AVX2 vector of heap/wide.h's Wide (W); its maxOf and minOf,
  // as maxpd and minpd, return their second operand on ties and NaNs.
  template <class W>
  HEAPBENCH_AVX2_CODE static typename W::V passesWide(typename W::V uppers, typename W::V lowers) {
    return W::less(uppers, lowers);
  }
  template <class W>
  HEAPBENCH_AVX2_CODE static typename W::V upperAfterWide(typename W::V uppers,
                                                          typename W::V lowers) {
    return W::maxOf(lowers, uppers);
  }
  template <class W>
  HEAPBENCH_AVX2_CODE static typename W::V lowerAfterWide(typename W::V uppers,
                                                          typename W::V lowers) {
    return W::minOf(uppers, lowers);
  }
#endif
};

// Which of two children rises where they are equal, or either is a NaN: the
// right one if RightOnTie, else the left. A sinking value equal to the child
// that rises stays (StopAtEqual).
template <bool RightOnTie>
struct ChildTies : StopAtEqual {
  // Whether the right child rises rather than the left, by less(x, y), the
  // strict comparison of two operands: values, or slots of an array.
  template <class Operand, class Less>
  static bool rightRisesBy(const Operand& left, const Operand& right, Less less) {
    return RightOnTie ? !less(right, left) : less(left, right);
  }
  template <class T>
  static bool rightRises(const T& left, const T& right) {
    return rightRisesBy(left, right, std::less<>{});
  }
  // The value of the child that rises, without a branch, for elements or
  // for a path's pairs lane by lane: maxOf returns its first argument on ties
  // and NaNs, so the child the rule takes goes first.
  template <class Isa, class T>
  static T risingOf(T left, T right) {
    return RightOnTie ? Isa::maxOf(right, left) : Isa::maxOf(left, right);
  }
  // Of each lane of two pairs, bit q where the right child rises.
  template <class Isa>
  static unsigned rightRisesBits(typename Isa::Pair lefts, typename Isa::Pair rights) {
    return RightOnTie ? ~Isa::lessBits(rights, lefts) & 3u : Isa::lessBits(lefts, rights);
  }
#ifdef HEAPBENCH_HAVE_SSE2
  // The value of the child that rises, four lanes of heap/wide.h's Quad (Q),
  // for SSE2 code: Q::maxOf returns its second operand on ties and NaNs.
  template <class Q>
  static typename Q::V risingQuad(typename Q::V lefts, typename Q::V rights) {
    return RightOnTie ? Q::maxOf(lefts, rights) : Q::maxOf(rights, lefts);
  }
#endif
#ifdef HEAPBENCH_HAVE_AVX2
  // The same, an AVX2 vector of heap/wide.h's Wide (W): a mask where the right child rises,
  // and the rising child's value (maxOf returns its second operand on ties
  // and NaNs).
  template <class W>
  HEAPBENCH_AVX2_CODE static typename W::V rightRisesWide(typename W::V lefts,
                                                          typename W::V rights) {
    return RightOnTie ? W::notLess(rights, lefts) : W::less(lefts, rights);
  }
  template <class W>
  HEAPBENCH_AVX2_CODE static typename W::V risingWide(typename W::V lefts, typename W::V rights) {
    return RightOnTie ? W::maxOf(lefts, rights) : W::maxOf(rights, lefts);
  }
#endif
};

using PreferRight = ChildTies<true>;
using PreferLeft = ChildTies<false>;

// Each algorithm's rule, chosen here once.
using BottomUpTies = PreferRight;  // buildBottomUp: of two equal children the right rises
using TopDownTies = StopAtEqual;   // buildTopDown: a value equal to its parent stops
using DrainTies = PreferLeft;      // pop and drain: of two equal children the left rises

}  // namespace sift
