// The comparison-lean builds and drain of the literature, each a leaf
// search: the hole that the sinking value leaves goes down the greater
// children to a leaf, one comparison a level, and the value climbs back up
// that path to where the sift of its rule would stop it. The bottom-up build
// by leaf search, McDiarmid and Reed's build (the same, remembering which
// child won at each slot), and the drain by leaf-search pops (Wegener's
// bottom-up heapsort). Each keeps the tie rule of the build or pop it varies,
// as heap/tie_rules.h names it (BottomUpTies, DrainTies): its choices between
// children are theirs, and a value equal to the child that would rise stays.
// Each piece takes that rule as Ties. The values of a path fall from top to
// bottom, so each leaves the very bits of its plain counterpart wherever no
// NaN takes part; the tests hold each to its own plain form of heap/plain.h,
// NaNs included.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/cache_order.h"
#include "heap/element.h"
#include "heap/simd.h"
#include "heap/steps_to_leaves.h"
#include "heap/tally.h"
#include "heap/tie_rules.h"

namespace sift {

// Tuning constant, with its reason; docs/study.md has what was measured.
// Pops of heaps above this many elements ask the cache for the slots four,
// five and six levels below each round of three, which the next round loads:
// they pay once the heap is well beyond the second cache, and cost nothing
// that the noise shows from about the first cache's size up to there. The
// searches of elements that own memory (kOwnsData), one level a round, ask
// from the same size for the slots three levels below and for what those two
// levels below own.
constexpr std::int32_t kLeafSearchPrefetchSize = std::int32_t{1} << 12;

// Whether a and b have the same bits: whether a slot still holds a value.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The ancestor of slot j `levels` levels above it: slots numbered from 1
// halve to their parents.
inline std::size_t ancestorOf(std::size_t j, int levels) { return ((j + 1) >> levels) - 1; }

// Climbs from slot j, `levels` levels below a slot k on a path of rising
// children, to the lowest slot of that path whose value passes `sinking`
// (Ties, by less), or k: sets j to it, and returns its levels below k. Unlike
// the climb of heap/climb.h, it moves nothing, and a value that passes no
// slot stays above it, so that it climbs past equal ones.
template <class Ties, class T, class Tally, class Less = std::less<>>
int climbToPlace(const T* data, std::size_t& j, int levels, const T& sinking, Tally& tally,
                 Less less = {}) {
  for (; levels > 0; --levels, j = (j - 1) / 2) {
    tally.compared();
    if (Ties::passesBy(sinking, data[j], less)) break;
  }
  return levels;
}

// Moves the values of the path that ends in slot j up one level each, from
// the slot `levels` above j down, and writes `sinking`, set aside, into j:
// the moves of a hole, one a level.
template <class T, class Tally>
void shiftDown(T* data, std::size_t j, int levels, T sinking, Tally& tally) {
  for (int above = levels - 1; above >= 0; --above) {
    tally.exchanged();
    tally.moved(1);
    data[ancestorOf(j, above + 1)] = std::move(data[ancestorOf(j, above)]);
  }
  tally.moved(2);  // the sinking value, set aside, into its slot
  data[j] = std::move(sinking);
}

// The leaf search from a slot k whose grandchildren are all present and are
// leaves, without a branch on the data: both levels' choices, then the climb
// from the grandchild, which compares the sinking value with the child too
// where it has already stopped below the grandchild (that comparison is not
// told). Writes all three slots of the path, due or not.
template <class Ties, class T, class Tally>
void leafSearchTwoLevels(T* data, std::size_t k, Tally& tally) {
  static_assert(kSelects<T, Job::kBuild>, "the branch-free search copies elements");
  tally.compared();
  tally.compared();
  const std::size_t j = 2 * k + 1 + Ties::rightRises(data[2 * k + 1], data[2 * k + 2]);
  const std::size_t g = 2 * j + 1 + Ties::rightRises(data[2 * j + 1], data[2 * j + 2]);
  const T sinking = data[k], child = data[j], grandchild = data[g];
  const bool belowGrandchild = Ties::passes(sinking, grandchild);
  const bool passesChild = Ties::passes(sinking, child);
  const bool belowChild = belowGrandchild | passesChild;
  tally.compared();
  if (!belowGrandchild) tally.compared();
  if (belowChild) tally.exchanged();
  if (belowGrandchild) tally.exchanged();
  tally.moved(4);  // the sinking value set aside, and three slots written
  data[k] = pick(belowChild, child, sinking);
  data[j] = pick(belowGrandchild, grandchild, pick(belowChild, sinking, child));
  data[g] = pick(belowGrandchild, sinking, grandchild);
}

// The sift of node k of buildLeafSearch over data[0..n), for elements that
// own memory (kOwnsData): the bottom-up build's step where the children are
// leaves, else the leaf search, each level of which, in large heaps, asks
// for the slots three levels below and for what the slots two levels below
// own (written out here, as in siftDown of heap/sift_down.h).
template <class Ties, class Isa, class T, class Tally>
void leafSearchOwning(T* data, std::int32_t n, std::int32_t k, Tally& tally) {
  static_assert(kOwnsData<T>, "for elements that own memory");
  const std::size_t size = static_cast<std::size_t>(n);
  const std::size_t from = static_cast<std::size_t>(k);
  if (4 * from + 3 >= size) {
    stepToLeaves<Ties, Isa>(data, n, k, true, tally);
    return;
  }
  std::size_t j = from;
  int levels = 0;
  for (; 2 * j + 2 < size; ++levels) {
    if (n > kLeafSearchPrefetchSize && 8 * j + 14 < size) {
      for (std::size_t at = 8 * j + 7; at < 8 * j + 15; at += kPerCacheLine<T>)
        Scalar<T>::prefetch(data, static_cast<std::int64_t>(at));
      Scalar<T>::prefetch(data, static_cast<std::int64_t>(8 * j + 14));
      for (std::size_t at = 4 * j + 3; at < 4 * j + 7; ++at) prefetchOwned(data[at]);
    }
    tally.compared();
    j = 2 * j + 1 + Ties::rightRises(data[2 * j + 1], data[2 * j + 2]);
  }
  if (2 * j + 1 < size) {
    j = 2 * j + 1;
    ++levels;
  }
  const int sunk = climbToPlace<Ties>(data, j, levels, data[from], tally);
  if (sunk > 0) shiftDown(data, j, sunk, T(std::move(data[from])), tally);  // else it stays
}

// Arranges data[0..n) in max-heap order by sifting every internal node down,
// last first, each by a leaf search with the bottom-up build's rule: the
// nodes above the leaves by the bottom-up build's step (heap/steps_to_leaves.h),
// which is the leaf search there, comparisons and all; the nodes above them by
// leafSearchTwoLevels (where T takes selects, kSelects); the rest with the
// choice of child at each level an index computed without a branch. Elements
// that own memory (kOwnsData) are sifted by leafSearchOwning in the bottom-up
// build's cache order (heap/cache_order.h), which leaves the same array.
template <class Isa, class T, class Tally>
void buildLeafSearch(T* data, std::int32_t n, Tally& tally) {
  using Ties = BottomUpTies;
  assert(n >= 0);
  if constexpr (kOwnsData<T>) {
    const auto siftOne = [&](std::int32_t k) { leafSearchOwning<Ties, Isa>(data, n, k, tally); };
    siftInCacheOrder<Ties, Isa>(
        data, n,
        [&](std::int32_t first, std::int32_t last) {
          for (std::int32_t k = first; k >= last; --k) {
            prefetchOwnedFamily(data, n, k - kOwnedPrefetchAhead);
            siftOne(k);
          }
        },
        siftOne);
    return;
  }
  const std::size_t size = static_cast<std::size_t>(n);
  std::size_t k = size / 2;
  // The last parent may lack a right child.
  if (k > 0 && 2 * k >= size)
    stepToLeaves<Ties, Isa>(data, n, static_cast<std::int32_t>(--k), true, tally);
  for (; k > 0 && 4 * (k - 1) + 3 >= size; --k)
    stepToLeaves<Ties, Isa>(data, n, static_cast<std::int32_t>(k - 1), true, tally);
  for (; k > 0; --k) {
    const std::size_t from = k - 1;
    if constexpr (kSelects<T, Job::kBuild>) {
      if (4 * from + 6 < size && 8 * from + 7 >= size) {
        leafSearchTwoLevels<Ties>(data, from, tally);
        continue;
      }
    }
    std::size_t j = from;
    int levels = 0;
    for (; 2 * j + 2 < size; ++levels) {
      tally.compared();
      j = 2 * j + 1 + Ties::rightRises(data[2 * j + 1], data[2 * j + 2]);
    }
    if (2 * j + 1 < size) {
      j = 2 * j + 1;
      ++levels;
    }
    const int sunk = climbToPlace<Ties>(data, j, levels, data[from], tally);
    if (sunk > 0) shiftDown(data, j, sunk, T(std::move(data[from])), tally);  // else it stays
  }
}

// Which child of each slot below n / 2 won when the two were last compared,
// as long as neither has changed since: two bits a slot, in words of 64.
class Winners {
 public:
  explicit Winners(std::size_t slots) : known_(slots / 64 + 1), right_(slots / 64 + 1) {}
  bool known(std::size_t j) const { return (known_[j / 64] >> (j % 64)) & 1; }
  bool right(std::size_t j) const { return (right_[j / 64] >> (j % 64)) & 1; }
  // Remembers that the right child of j won, or the left, where `keep`.
  void rememberWhere(std::size_t j, bool right, bool keep) {
    const int bit = static_cast<int>(j % 64);
    known_[j / 64] |= std::uint64_t{keep} << bit;
    right_[j / 64] = (right_[j / 64] & ~(std::uint64_t{1} << bit)) | (std::uint64_t{right} << bit);
  }
  void forget(std::size_t j) { known_[j / 64] &= ~(std::uint64_t{1} << (j % 64)); }

 private:
  std::vector<std::uint64_t> known_, right_;
};

// The sift of node k of buildMcDiarmidReed over data[0..n), for elements
// that own memory (kOwnsData), with the requests to the cache of
// leafSearchOwning, written out again.
template <class Ties, class Isa, class T, class Tally>
void mcDiarmidReedOwning(T* data, std::int32_t n, std::int32_t k, Winners& winners, Tally& tally) {
  static_assert(kOwnsData<T>, "for elements that own memory");
  const std::size_t size = static_cast<std::size_t>(n);
  const std::size_t from = static_cast<std::size_t>(k);
  if (2 * from + 2 >= size) {  // the last parent, without a right child
    stepToLeaves<Ties, Isa>(data, n, k, true, tally);
    return;
  }
  if (4 * from + 3 >= size) {  // the bottom-up build's step, which remembers the winner
    const std::size_t left = 2 * from + 1;
    tally.compared();
    tally.compared();
    const bool right = Ties::rightRises(data[left], data[left + 1]);
    const bool sinks = Ties::passes(data[from], data[left + right]);
    if (sinks) {
      tally.exchanged();
      tally.moved(3);
      std::swap(data[from], data[left + right]);
    }
    winners.rememberWhere(from, right, !sinks);
    return;
  }
  std::size_t j = from;
  int levels = 0;
  for (; 2 * j + 2 < size; ++levels) {
    if (n > kLeafSearchPrefetchSize && 8 * j + 14 < size) {
      for (std::size_t at = 8 * j + 7; at < 8 * j + 15; at += kPerCacheLine<T>)
        Scalar<T>::prefetch(data, static_cast<std::int64_t>(at));
      Scalar<T>::prefetch(data, static_cast<std::int64_t>(8 * j + 14));
      for (std::size_t at = 4 * j + 3; at < 4 * j + 7; ++at) prefetchOwned(data[at]);
    }
    bool right;
    if (winners.known(j)) {
      right = winners.right(j);
    } else {
      tally.compared();
      right = Ties::rightRises(data[2 * j + 1], data[2 * j + 2]);
      winners.rememberWhere(j, right, true);
    }
    j = 2 * j + 1 + right;
  }
  if (2 * j + 1 < size) {
    j = 2 * j + 1;
    ++levels;
  }
  const int sunk = climbToPlace<Ties>(data, j, levels, data[from], tally);
  for (std::size_t above = j; above != from;) {
    above = (above - 1) / 2;
    winners.forget(above);
  }
  if (sunk > 0) shiftDown(data, j, sunk, T(std::move(data[from])), tally);
}

// Arranges data[0..n) as buildLeafSearch does, slot for slot, with the
// comparisons of McDiarmid and Reed's build: a slot whose children's winner
// is known is not compared again, and the slots of each path above the
// sinking value's place, one of whose children changes, forget theirs. The
// nodes above the leaves take the bottom-up build's step, whose children no
// search has compared before, and remember the winner where the value stays.
// A slot's winner is remembered and forgotten only by the sifts of the nodes
// above it, so elements that own memory (kOwnsData), sifted by
// mcDiarmidReedOwning in the bottom-up build's cache order
// (heap/cache_order.h), leave the same array with the same comparisons.
template <class Isa, class T, class Tally>
void buildMcDiarmidReed(T* data, std::int32_t n, Tally& tally) {
  using Ties = BottomUpTies;
  assert(n >= 0);
  const std::size_t size = static_cast<std::size_t>(n);
  Winners winners(size / 2);
  if constexpr (kOwnsData<T>) {
    const auto siftOne = [&](std::int32_t k) {
      mcDiarmidReedOwning<Ties, Isa>(data, n, k, winners, tally);
    };
    siftInCacheOrder<Ties, Isa>(
        data, n,
        [&](std::int32_t first, std::int32_t last) {
          for (std::int32_t k = first; k >= last; --k) {
            prefetchOwnedFamily(data, n, k - kOwnedPrefetchAhead);
            siftOne(k);
          }
        },
        siftOne);
    return;
  }
  std::size_t k = size / 2;
  if (k > 0 && 2 * k >= size)
    stepToLeaves<Ties, Isa>(data, n, static_cast<std::int32_t>(--k), true, tally);
  for (; k > 0 && 4 * (k - 1) + 3 >= size; --k) {
    const std::size_t from = k - 1;
    // Where the value stays, its slot keeps its bits, and the children theirs.
    bool stays;
    std::int32_t larger;
    if constexpr (std::is_same<T, double>::value) {
      const double sinking = data[from];
      larger = stepToLeaves<Ties, Isa>(data, n, static_cast<std::int32_t>(from), true, tally);
      stays = sameBits(data[from], sinking);
    } else {
      const std::size_t left = 2 * from + 1;
      stays = !Ties::passes(data[from], data[left + Ties::rightRises(data[left], data[left + 1])]);
      larger = stepToLeaves<Ties, Isa>(data, n, static_cast<std::int32_t>(from), true, tally);
    }
    winners.rememberWhere(from, larger == static_cast<std::int32_t>(2 * from + 2), stays);
  }
  for (; k > 0; --k) {
    const std::size_t from = k - 1;
    std::size_t j = from;
    int levels = 0;
    for (; 2 * j + 2 < size; ++levels) {
      bool right;
      if (winners.known(j)) {
        right = winners.right(j);
      } else {
        tally.compared();
        right = Ties::rightRises(data[2 * j + 1], data[2 * j + 2]);
        winners.rememberWhere(j, right, true);
      }
      j = 2 * j + 1 + right;
    }
    if (2 * j + 1 < size) {
      j = 2 * j + 1;
      ++levels;
    }
    const int sunk = climbToPlace<Ties>(data, j, levels, data[from], tally);
    for (std::size_t above = j; above != from;) {
      above = (above - 1) / 2;
      winners.forget(above);
    }
    if (sunk > 0) shiftDown(data, j, sunk, T(std::move(data[from])), tally);
  }
}

// Removes the largest of data[0..size), assuming max-heap order, lowers size
// and restores the order over the rest: the last element sinks from the root
// by a leaf search with the pop's rule. Returns
// 0.0 and changes nothing when size is 0 or less; the old last slot keeps its
// value.
//
// The search goes down three levels a round while all eight
// great-grandchildren are there, then two while the four grandchildren are:
// the path below is chosen under every child before it is known which child
// wins (those further comparisons are not told), so that the chain of
// dependent loads is a third or a half as long. In heaps beyond the first
// cache each round asks for the 16, 32 and 64 slots four, five and six levels
// below, one request a cache line.
template <class Isa, class T, class Tally>
T popLeafSearch(T* data, std::int32_t& size, Tally& tally) {
  using Ties = DrainTies;
  using Ops = OpsFor<T, Isa>;
  if (size <= 0) return T{};
  T top = std::move(data[0]);
  --size;
  const std::size_t heap = static_cast<std::size_t>(size);
  const bool prefetch = size > kLeafSearchPrefetchSize;
  std::size_t j = 0;
  int levels = 0;
  // Three levels a round while all eight great-grandchildren are there.
  for (; 8 * j + 14 < heap; levels += 3) {
    if (prefetch) {
      for (std::int64_t width = 16; width <= 64; width *= 2) {
        const auto below = static_cast<std::int64_t>(width * j + width - 1);
        for (std::int64_t at = below; at < below + width; at += kPerCacheLine<T>)
          Ops::prefetch(data, at);
        Ops::prefetch(data, below + width - 1);
      }
    }
    tally.compared();
    tally.compared();
    tally.compared();
    const std::size_t left = 2 * j + 1, grandchildren = 4 * j + 3, below = 8 * j + 7;
    const unsigned right = Ties::rightRises(data[left], data[left + 1]);
    const unsigned rightsUnder = Ties::rightRises(data[grandchildren], data[grandchildren + 1]) |
                                 Ties::rightRises(data[grandchildren + 2], data[grandchildren + 3])
                                     << 1;
    const unsigned rightsBelow = Ties::rightRises(data[below], data[below + 1]) |
                                 Ties::rightRises(data[below + 2], data[below + 3]) << 1 |
                                 Ties::rightRises(data[below + 4], data[below + 5]) << 2 |
                                 Ties::rightRises(data[below + 6], data[below + 7]) << 3;
    const unsigned pair = 2 * right + ((rightsUnder >> right) & 1);
    j = below + 2 * pair + ((rightsBelow >> pair) & 1);
  }
  // Then two while all four grandchildren are.
  if (4 * j + 6 < heap) {
    tally.compared();
    tally.compared();
    const std::size_t left = 2 * j + 1, grandchildren = 4 * j + 3;
    const unsigned right = Ties::rightRises(data[left], data[left + 1]);
    const unsigned rightsUnder = Ties::rightRises(data[grandchildren], data[grandchildren + 1]) |
                                 Ties::rightRises(data[grandchildren + 2], data[grandchildren + 3])
                                     << 1;
    j = grandchildren + 2 * right + ((rightsUnder >> right) & 1);
    levels += 2;
  }
  for (; 2 * j + 2 < heap; ++levels) {
    tally.compared();
    j = 2 * j + 1 + Ties::rightRises(data[2 * j + 1], data[2 * j + 2]);
  }
  if (2 * j + 1 < heap) {
    j = 2 * j + 1;
    ++levels;
  }
  // The climb moves j to the place, so it comes first.
  const int sunk = climbToPlace<Ties>(data, j, levels, data[heap], tally);
  shiftDown(data, j, sunk, T(std::move(data[heap])), tally);
  return top;
}

// Sinks `sinking` from the hole at the root of data[0..n) by a leaf search
// with the pop's rule (Ties), for elements that take no selects (kSelects), whose
// comparisons cost more than the wait for their loads: one level a round, one
// comparison a level, each by lessOf (heap/element.h). In heaps beyond the
// first cache each level asks for the slots three levels below and for what
// the slots two levels below own (prefetchOwned), which the level before
// asked for.
template <class Ties, class Isa, class T, class Tally>
void sinkFromRoot(T* data, std::int32_t n, T sinking, Tally& tally) {
  static_assert(!kSelects<T, Job::kDrain>,
                "elements that take selects are popped by popLeafSearch()");
  using Ops = OpsFor<T, Isa>;
  const std::size_t heap = static_cast<std::size_t>(n);
  const bool prefetch = n > kLeafSearchPrefetchSize;
  std::size_t j = 0;
  int levels = 0;
  for (; 2 * j + 2 < heap; ++levels) {
    if (prefetch && 8 * j + 14 < heap) {
      for (std::size_t at = 8 * j + 7; at < 8 * j + 15; at += kPerCacheLine<T>)
        Ops::prefetch(data, static_cast<std::int64_t>(at));
      Ops::prefetch(data, static_cast<std::int64_t>(8 * j + 14));
      for (std::size_t at = 4 * j + 3; at < 4 * j + 7; ++at) prefetchOwned(data[at]);
    }
    tally.compared();
    j = 2 * j + 1 + Ties::rightRisesBy(data[2 * j + 1], data[2 * j + 2], KeyLess{});
  }
  if (2 * j + 1 < heap) {
    j = 2 * j + 1;
    ++levels;
  }
  const int sunk = climbToPlace<Ties>(data, j, levels, sinking, tally, KeyLess{});
  shiftDown(data, j, sunk, std::move(sinking), tally);
}

// The same pop for elements that take no selects (kSelects), by sinkFromRoot,
// and the largest goes into the slot
// it frees, as std::pop_heap leaves it, so that no element leaves the
// array. (The move of the top is not told, as popLeafSearch does not tell
// its move out.)
template <class Isa, class T, class Tally>
void popLeafSearchToLast(T* data, std::int32_t& size, Tally& tally) {
  if (--size <= 0) return;
  T sinking = std::move(data[size]);
  data[size] = std::move(data[0]);
  sinkFromRoot<DrainTies, Isa>(data, size, std::move(sinking), tally);
}

// Pops every element of the heap data[0..n), largest first, handing each to
// popped, as n calls of popLeafSearch. Elements that take no selects
// (kSelects) are popped by popLeafSearchToLast and handed to popped in the
// slots they free: the array ends ascending, and no element is destroyed.
template <class Isa, class T, class Tally, class Popped>
void drainLeafSearch(T* data, std::int32_t n, Tally& tally, Popped popped) {
  if constexpr (!kSelects<T, Job::kDrain>) {
    for (std::int32_t size = n; size > 0;) {
      popLeafSearchToLast<Isa>(data, size, tally);
      popped(data[size]);
    }
  } else {
    for (std::int32_t size = n; size > 0;) popped(popLeafSearch<Isa>(data, size, tally));
  }
}

}  // namespace sift
