// The heap rules read plainly, one swap at a time, with recursion instead
// of loops and no technique beyond the rules, over any element type T
// ordered by its strict <: the yardstick that the tests
// hold the routines of sift.h against, and the study's plain methods, which
// show what the algorithms cost apart from that engineering.
//
// Each routine tells its tally of every comparison, every exchange and every
// move, as sift.h's routines do: an exchange is a swap of two slots, three
// moves. Each algorithm follows its rule of heap/tie_rules.h. A tally that
// follows the slots (one with the members that FollowsSlots looks for) is
// also told which slots each comparison and exchange takes, what a
// comparison found, and the node each sift starts from.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/tie_rules.h"

namespace plain {

// Whether Tally has comparedSlots(i, j, less), exchangedSlots(i, j) and
// siftStarts(node).
template <class Tally, class = void>
struct FollowsSlots : std::false_type {};
template <class Tally>
struct FollowsSlots<Tally, std::void_t<decltype(std::declval<Tally&>().comparedSlots(0, 0, false)),
                                       decltype(std::declval<Tally&>().exchangedSlots(0, 0)),
                                       decltype(std::declval<Tally&>().siftStarts(0))>>
    : std::true_type {};

// Whether a[i] < a[j]; tells the tally of one comparison.
template <class T, class Tally>
bool less(const T* a, std::size_t i, std::size_t j, Tally& tally) {
  tally.compared();
  const bool result = a[i] < a[j];
  if constexpr (FollowsSlots<Tally>::value) tally.comparedSlots(i, j, result);
  return result;
}

// Whether the child in slot right rises rather than the one in slot left
// under Ties, by the one comparison the rule makes.
template <class Ties, class T, class Tally>
bool rightRises(const T* a, std::size_t left, std::size_t right, Tally& tally) {
  return Ties::rightRisesBy(left, right,
                            [&](std::size_t i, std::size_t j) { return less(a, i, j, tally); });
}

// Whether the value in slot lower passes the one in slot upper under Ties,
// by the one comparison the rule makes.
template <class Ties, class T, class Tally>
bool passes(const T* a, std::size_t upper, std::size_t lower, Tally& tally) {
  return Ties::passesBy(upper, lower,
                        [&](std::size_t i, std::size_t j) { return less(a, i, j, tally); });
}

// Swaps a[i] and a[j] through a temporary; tells the tally of one exchange.
template <class T, class Tally>
void exchange(T* a, std::size_t i, std::size_t j, Tally& tally) {
  tally.exchanged();
  tally.moved(3);
  if constexpr (FollowsSlots<Tally>::value) tally.exchangedSlots(i, j);
  std::swap(a[i], a[j]);
}

// Tells a tally that follows the slots that a sift starts from node.
template <class Tally>
void startSift(std::size_t node, Tally& tally) {
  if constexpr (FollowsSlots<Tally>::value) tally.siftStarts(node);
}

// Sifts a[u] down over a[0..n); Ties says which child rises, and a parent
// that child does not pass stays.
template <class Ties, class T, class Tally>
void siftDown(T* a, std::size_t n, std::size_t u, Tally& tally) {
  const std::size_t left = 2 * u + 1;
  const std::size_t right = 2 * u + 2;
  if (left >= n) return;
  std::size_t larger = left;
  if (right < n && rightRises<Ties>(a, left, right, tally)) larger = right;
  if (passes<Ties>(a, u, larger, tally)) {
    exchange(a, larger, u, tally);
    siftDown<Ties>(a, n, larger, tally);
  }
}

// Arranges a[0..n) in max-heap order by sifting every internal node down,
// last first.
template <class T, class Tally>
void buildBottomUp(T* a, std::size_t n, Tally& tally) {
  for (std::size_t k = n / 2; k-- > 0;) {
    startSift(k, tally);
    siftDown<sift::BottomUpTies>(a, n, k, tally);
  }
}

// Raises a[j] past every ancestor that it passes under Ties.
template <class Ties, class T, class Tally>
void siftUp(T* a, std::size_t j, Tally& tally) {
  if (j == 0) return;
  const std::size_t parent = (j - 1) / 2;
  if (passes<Ties>(a, parent, j, tally)) {
    exchange(a, parent, j, tally);
    siftUp<Ties>(a, parent, tally);
  }
}

// Arranges a[0..n) in max-heap order by sifting each element up in turn, as
// if inserted one at a time.
template <class T, class Tally>
void buildTopDown(T* a, std::size_t n, Tally& tally) {
  for (std::size_t i = 0; i < n; ++i) {
    startSift(i, tally);
    siftUp<sift::TopDownTies>(a, i, tally);
  }
}

// Sinks a[i] over a[0..n); Ties says which child rises, and an element that
// child does not pass stays.
template <class Ties, class T, class Tally>
void siftRootDown(T* a, std::size_t n, std::size_t i, Tally& tally) {
  std::size_t j = 2 * i + 1;
  if (j >= n) return;
  if (j + 1 < n && rightRises<Ties>(a, j, j + 1, tally)) ++j;
  if (passes<Ties>(a, i, j, tally)) {
    exchange(a, i, j, tally);
    siftRootDown<Ties>(a, n, j, tally);
  }
}

// Removes the largest of a[0..size), assuming max-heap order: the top is
// moved out, the last element moves to the root, one move, and sink() sinks
// it over the new size; the old last slot keeps its value where T is
// trivially copyable, and is left moved from otherwise. T{} and nothing
// changed when size is 0.
template <class T, class Tally, class Sink>
T popThen(T* a, std::size_t& size, Tally& tally, Sink sink) {
  if (size == 0) return T{};
  T top = std::move(a[0]);
  --size;
  a[0] = std::move(a[size]);
  tally.moved(1);
  startSift(0, tally);
  sink();
  return top;
}

// Removes the largest of a[0..size) as popThen says, sinking the last element
// from the root.
template <class T, class Tally>
T pop(T* a, std::size_t& size, Tally& tally) {
  return popThen(a, size, tally, [&] { siftRootDown<sift::DrainTies>(a, size, 0, tally); });
}

// The leaf searches: the hole that the sinking value leaves goes down the
// rising children to a leaf, one comparison a level, and the value climbs
// back up that path to where the sift of its rule would stop it. The path's
// values fall from top to bottom, so that place is the same as the sift's
// wherever no NaN takes part; where one does, each leaf search is held to its
// own plain form below.

// The parent of slot j, which must not be the root.
inline std::size_t parentOf(std::size_t j) { return (j - 1) / 2; }

// Climbs from slot j up to slot u, j a descendant of u or u itself: the
// lowest slot of the path from u to j whose value passes a[u] under Ties, or
// u. A value that passes no slot of the path stays at u.
template <class Ties, class T, class Tally>
std::size_t climbToPlace(const T* a, std::size_t u, std::size_t j, Tally& tally) {
  if (j == u || passes<Ties>(a, u, j, tally)) return j;
  return climbToPlace<Ties>(a, u, parentOf(j), tally);
}

// Moves a[u] down the path to its descendant j by exchanges, slot by slot
// from the top: each value of the path below u rises one level.
template <class T, class Tally>
void sinkAlongPath(T* a, std::size_t u, std::size_t j, Tally& tally) {
  if (j == u) return;
  std::size_t child = j;
  while (parentOf(child) != u) child = parentOf(child);
  exchange(a, u, child, tally);
  sinkAlongPath(a, child, j, tally);
}

// The leaf below slot j of a[0..n) that the rising children (Ties) lead to;
// a missing right child costs no comparison.
template <class Ties, class T, class Tally>
std::size_t leafBelow(const T* a, std::size_t n, std::size_t j, Tally& tally) {
  const std::size_t left = 2 * j + 1;
  if (left >= n) return j;
  const std::size_t right = left + 1;
  const bool toRight = right < n && rightRises<Ties>(a, left, right, tally);
  return leafBelow<Ties>(a, n, toRight ? right : left, tally);
}

// Sifts a[u] down over a[0..n) as siftDown does, by a leaf search.
template <class Ties, class T, class Tally>
void siftDownLeafSearch(T* a, std::size_t n, std::size_t u, Tally& tally) {
  sinkAlongPath(a, u, climbToPlace<Ties>(a, u, leafBelow<Ties>(a, n, u, tally), tally), tally);
}

// Arranges a[0..n) in max-heap order by sifting every internal node down,
// last first, each by a leaf search, with the bottom-up build's rule.
template <class T, class Tally>
void buildLeafSearch(T* a, std::size_t n, Tally& tally) {
  for (std::size_t k = n / 2; k-- > 0;) {
    startSift(k, tally);
    siftDownLeafSearch<sift::BottomUpTies>(a, n, k, tally);
  }
}

// What is known of the two children of each slot: which one won when they
// were last compared, as long as neither has changed since.
enum class Winner : unsigned char { kUnknown, kLeft, kRight };

// The leaf below slot j that the rising children lead to, as leafBelow,
// comparing only children whose winner is not known, and keeping what it
// finds.
template <class Ties, class T, class Tally>
std::size_t leafRemembering(const T* a, std::size_t n, std::size_t j, std::vector<Winner>& winners,
                            Tally& tally) {
  const std::size_t left = 2 * j + 1;
  if (left >= n) return j;
  const std::size_t right = left + 1;
  if (right < n && winners[j] == Winner::kUnknown)
    winners[j] = rightRises<Ties>(a, left, right, tally) ? Winner::kRight : Winner::kLeft;
  const bool toRight = right < n && winners[j] == Winner::kRight;
  return leafRemembering<Ties>(a, n, toRight ? right : left, winners, tally);
}

// Arranges a[0..n) in max-heap order as buildLeafSearch does, slot for slot,
// with the comparisons of McDiarmid and Reed's build: each slot remembers
// which of its children won, and forgets it where the sift that follows
// changes one of them, the slots of the path above the sinking value's place.
template <class T, class Tally>
void buildMcDiarmidReed(T* a, std::size_t n, Tally& tally) {
  using Ties = sift::BottomUpTies;
  std::vector<Winner> winners(n / 2, Winner::kUnknown);
  for (std::size_t k = n / 2; k-- > 0;) {
    startSift(k, tally);
    const std::size_t place =
        climbToPlace<Ties>(a, k, leafRemembering<Ties>(a, n, k, winners, tally), tally);
    for (std::size_t j = place; j != k;) {
      j = parentOf(j);
      winners[j] = Winner::kUnknown;
    }
    sinkAlongPath(a, k, place, tally);
  }
}

// Removes the largest of a[0..size) as pop does, the last element sinking
// from the root by a leaf search with the pop's rule (Wegener's bottom-up
// heapsort).
template <class T, class Tally>
T popLeafSearch(T* a, std::size_t& size, Tally& tally) {
  return popThen(a, size, tally, [&] {
    if (size > 0) siftDownLeafSearch<sift::DrainTies>(a, size, 0, tally);
  });
}

}  // namespace plain
