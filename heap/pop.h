// The removal of the largest element, whose sift from the root follows
// DrainTies (heap/tie_rules.h): of two equal children the left rises; and
// the drain, this pop over and over, which chooses the sift's form for the
// whole drain. The pop has no path parameter: it runs BaselinePath.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "heap/config.h"
#include "heap/element.h"
#include "heap/leaf_search.h"
#include "heap/sift_down.h"
#include "heap/simd.h"
#include "heap/tie_rules.h"

namespace sift {

// The forms of the sift from the root. Each leaves the same bits and tells
// its tally the same steps; only their speed differs.
enum class Descent {
  kBranching,       // one level a round, a branch for each choice
  kBranchFree,      // two or three levels a round, the path chosen without branches
  kBranchFreeDeep,  // the same, asking the cache for six levels below rather than four
};
inline constexpr Descent kDescents[] = {Descent::kBranching, Descent::kBranchFree,
                                        Descent::kBranchFreeDeep};

// Tuning constants, each with its reason; docs/against_libraries.md has what
// was measured.
// Heaps larger than this outgrow the caches: the sift asks further ahead,
// where the paths cannot be foreseen.
constexpr std::int64_t kDeepPrefetchSize = std::int64_t{1} << 17;
// Where the paths turn alike, drains of heaps up to this size take the
// branching sift, whose branches are then foreseen; above it the branch-free
// one is faster.
constexpr std::int32_t kBranchingSize = std::int32_t{1} << 11;
// Where most pairs of children on the first pops' paths are equal, as when
// a few values repeat, drains of heaps above this size take the branching
// sift: the left one of equal children is taken every time, which the
// processor foresees. Up to it the branch-free sift is faster.
constexpr std::int32_t kTiedBranchingAbove = std::int32_t{1} << 16;
// The pops at the start of a drain whose paths decide its form, and the
// share of their turns (level by level, as far as each sinks) that must be
// those of the pop before for the paths to count as foreseeable: 2 in 3.
constexpr int kSampledPops = 16;
constexpr int kAlikeTurnsNumerator = 2, kAlikeTurnsDenominator = 3;
// Three levels a round rather than two, for elements of type T: faster with
// GCC; with Clang faster for records, slower for arithmetic types, which keep
// two there.
template <class T>
inline constexpr bool kThreeLevelRounds =
#if defined(__clang__)
    !std::is_arithmetic<T>::value;
#else
    true;
#endif

// One level of a round: where `child`, at slot `next`, passes `sinking`, it
// moves up into the hole at i, which goes down to next, and the sift goes
// on; else the sinking value, set aside by the caller, goes into the hole,
// and the sift ends. Tells the tally the rules' two comparisons of a level.
template <class Ties, class T, class Tally>
HEAPBENCH_ALWAYS_INLINE inline bool sinkPast(T* data, std::int64_t& i, std::int64_t next, T child,
                                             const T& sinking, Tally& tally) {
  tally.compared();
  tally.compared();
  if (!Ties::passes(sinking, child)) {
    tally.moved(2);
    data[i] = sinking;
    return false;
  }
  tally.exchanged();
  tally.moved(1);
  data[i] = child;
  i = next;
  return true;
}

// Sinks `sinking`, bound for slot 0, below every child within data[0..n)
// that passes it, assuming n >= 0 and that both subtrees of the root are
// heaps; Ties says which child rises. Indices are 64-bit so that doubling
// one cannot overflow.
//
// Fast because it takes two levels per round, or three (kThreeLevelRounds):
// the two children and the four grandchildren (and the eight below them) are
// loaded together, and the grandchild to go to is chosen for both children
// before it is known which child wins. The chain of dependent loads, which
// bounds the speed of a sift, is thus half (a third) as long.
// Comparisons beyond those of the rules only feed that choice and are not
// told to the tally. The rounds ask the cache early for the levels below,
// which lie side by side whichever way the path turns, and the children are
// chosen without branches, as in the bottom-up sift.
//
// The prefetches are written out in each round, one a line, rather than
// shared through a helper or a loop: GCC 12 deletes the prefetches of a
// helper, inlined or not, which made the deep drains of large heaps take half
// as long again to twice as long (see docs/against_libraries.md), and the
// test machine_code_prefetches counts one instruction a line.
//
// The branching form (Descent::kBranching), one level a round with a branch
// for each choice, is siftDown's (heap/sift_down.h): where the paths of pop
// after pop turn alike, the processor foresees them and loads the levels
// below before the comparisons above are done. So are the last levels, one
// a round without a branch. Elements whose drains sink by a leaf search
// (kPopsByLeafSearch) take it, sinkFromRoot, whatever form is asked for.
template <class Ties, Descent form, class T, class Tally>
void siftRootDown(T* data, std::int32_t n, T sinking, Tally& tally) {
  assert(n >= 0);
  if constexpr (kPopsByLeafSearch<T>) {
    return sinkFromRoot<Ties, BaselinePath>(data, n, std::move(sinking), tally);
  } else if constexpr (form == Descent::kBranching || !kSelects<T, Job::kDrain>) {
    return siftDown<Ties, true, Job::kDrain>(data, n, 0, std::move(sinking), tally);
  } else {
    using Isa = OpsFor<T, BaselinePath>;
    using Pair = typename Isa::Pair;
    constexpr bool deepPrefetch = form == Descent::kBranchFreeDeep;
    // The deep requests of a level go out only where the whole level lies in
    // the heap: beyond the caches, lines past its end would only crowd out those
    // the sift reads. (Holding each request to the heap's last slot instead
    // slowed pops of patterned heaps by half.)
    // Elements of fewer than eight a cache line, as records are, have lines
    // between those of the slots that the requests below ask for (every
    // eighth of a level from its first, and its last, which suits doubles):
    // Between::ask asks for the rest, one request a line, in loops that the
    // compiler unrolls. GCC 12 keeps the prefetches of this local class's
    // function, forced inline (machine_code_prefetches counts them), where it
    // deleted some of those of a helper outside siftRootDown.
    struct Between {
      HEAPBENCH_ALWAYS_INLINE static void ask(const T* data, std::int64_t i, std::int64_t n) {
        constexpr std::int64_t kLine = kPerCacheLine<T>;
        for (std::int64_t k = kLine; k < 15; k += kLine)
          if (k % 8 != 0) Isa::prefetch(data, 16 * i + 15 + k);
        if (deepPrefetch && 32 * i + 62 < n) {
          for (std::int64_t k = kLine; k < 31; k += kLine)
            if (k % 8 != 0) Isa::prefetchOnce(data, 32 * i + 31 + k);
        }
        if (deepPrefetch && 64 * i + 126 < n) {
          for (std::int64_t k = kLine; k < 63; k += kLine)
            if (k % 8 != 0) Isa::prefetchOnce(data, 64 * i + 63 + k);
        }
      }
    };
    std::int64_t i = 0;
    // Three levels a round while all eight great-grandchildren are there, where
    // the compiler makes fast code of it.
    while (kThreeLevelRounds<T>) {
      const std::int64_t left = 2 * i + 1;
      const std::int64_t grandchildren = 2 * left + 1;
      const std::int64_t greatGrandchildren = 2 * grandchildren + 1;
      if (greatGrandchildren + 7 >= n) break;
      // The descendants of i four levels down, 16 side by side, and for large
      // heaps those five and six levels down, which are read once if at all (a
      // non-temporal hint): one prefetch a cache line, and one for the last,
      // which may start a line of its own; the deep ones within the heap.
      Isa::prefetch(data, 16 * i + 15);
      Isa::prefetch(data, 16 * i + 23);
      Isa::prefetch(data, 16 * i + 30);
      if (deepPrefetch && 32 * i + 62 < n) {
        Isa::prefetchOnce(data, 32 * i + 31);
        Isa::prefetchOnce(data, 32 * i + 39);
        Isa::prefetchOnce(data, 32 * i + 47);
        Isa::prefetchOnce(data, 32 * i + 55);
        Isa::prefetchOnce(data, 32 * i + 62);
      }
      if (deepPrefetch && 64 * i + 126 < n) {
        Isa::prefetchOnce(data, 64 * i + 63);
        Isa::prefetchOnce(data, 64 * i + 71);
        Isa::prefetchOnce(data, 64 * i + 79);
        Isa::prefetchOnce(data, 64 * i + 87);
        Isa::prefetchOnce(data, 64 * i + 95);
        Isa::prefetchOnce(data, 64 * i + 103);
        Isa::prefetchOnce(data, 64 * i + 111);
        Isa::prefetchOnce(data, 64 * i + 119);
        Isa::prefetchOnce(data, 64 * i + 126);
      }
      if constexpr (kPerCacheLine<T> < 8) Between::ask(data, i, n);
      const T leftChild = data[left];
      const T rightChild = data[left + 1];
      // Bit q: the right one of the q-th pair of grandchildren (rightsMiddle)
      // or of great-grandchildren (rightsBelow) rises.
      unsigned rightsMiddle, rightsBelow;
      if constexpr (std::is_arithmetic<T>::value) {
        const Pair g01 = Isa::loadPair(data + grandchildren),
                   g23 = Isa::loadPair(data + grandchildren + 2);
        const T* below = data + greatGrandchildren;
        // Each pair loaded twice, as written: naming the four loads changed
        // GCC's code for the round.
        rightsBelow = Ties::template rightRisesBits<Isa>(
                          Isa::firsts(Isa::loadPair(below), Isa::loadPair(below + 2)),
                          Isa::seconds(Isa::loadPair(below), Isa::loadPair(below + 2))) |
                      Ties::template rightRisesBits<Isa>(
                          Isa::firsts(Isa::loadPair(below + 4), Isa::loadPair(below + 6)),
                          Isa::seconds(Isa::loadPair(below + 4), Isa::loadPair(below + 6)))
                          << 2;
        rightsMiddle =
            Ties::template rightRisesBits<Isa>(Isa::firsts(g01, g23), Isa::seconds(g01, g23));
      } else {
        // Other elements, as records, are compared where they lie, a pair at
        // a time: copied into the pairs of Scalar, records went through the
        // stack. (Floats and integers keep the pairs, which suit them.)
        const T* middle = data + grandchildren;
        const T* below = data + greatGrandchildren;
        rightsMiddle = unsigned{Ties::rightRises(middle[0], middle[1])} |
                       unsigned{Ties::rightRises(middle[2], middle[3])} << 1;
        rightsBelow = unsigned{Ties::rightRises(below[0], below[1])} |
                      unsigned{Ties::rightRises(below[2], below[3])} << 1 |
                      unsigned{Ties::rightRises(below[4], below[5])} << 2 |
                      unsigned{Ties::rightRises(below[6], below[7])} << 3;
      }
      const bool rightWins = Ties::rightRises(leftChild, rightChild);
      const std::int64_t j = left + rightWins;
      const std::int64_t pairBelow = 2 * rightWins + ((rightsMiddle >> rightWins) & 1);  // 0..3
      const std::int64_t k = grandchildren + pairBelow;
      const std::int64_t l = greatGrandchildren + 2 * pairBelow + ((rightsBelow >> pairBelow) & 1);
      // data[j], as one maxsd
      const T child = Ties::template risingOf<PlainOps<T>>(leftChild, rightChild);
      if (!sinkPast<Ties>(data, i, j, child, sinking, tally)) return;
      if (!sinkPast<Ties>(data, i, k, data[k], sinking, tally)) return;
      if (!sinkPast<Ties>(data, i, l, data[l], sinking, tally)) return;
    }
    for (;;) {
      const std::int64_t left = 2 * i + 1;
      const std::int64_t grandchildren = 2 * left + 1;
      if (grandchildren + 3 >= n) break;
      Isa::prefetch(data, 16 * i + 15);
      Isa::prefetch(data, 16 * i + 23);
      Isa::prefetch(data, 16 * i + 30);
      if (deepPrefetch && 32 * i + 62 < n) {
        Isa::prefetchOnce(data, 32 * i + 31);
        Isa::prefetchOnce(data, 32 * i + 39);
        Isa::prefetchOnce(data, 32 * i + 47);
        Isa::prefetchOnce(data, 32 * i + 55);
        Isa::prefetchOnce(data, 32 * i + 62);
      }
      if (deepPrefetch && 64 * i + 126 < n) {
        Isa::prefetchOnce(data, 64 * i + 63);
        Isa::prefetchOnce(data, 64 * i + 71);
        Isa::prefetchOnce(data, 64 * i + 79);
        Isa::prefetchOnce(data, 64 * i + 87);
        Isa::prefetchOnce(data, 64 * i + 95);
        Isa::prefetchOnce(data, 64 * i + 103);
        Isa::prefetchOnce(data, 64 * i + 111);
        Isa::prefetchOnce(data, 64 * i + 119);
        Isa::prefetchOnce(data, 64 * i + 126);
      }
      if constexpr (kPerCacheLine<T> < 8) Between::ask(data, i, n);
      const T leftChild = data[left];
      const T rightChild = data[left + 1];
      const T g0 = data[grandchildren];
      const T g1 = data[grandchildren + 1];
      const T g2 = data[grandchildren + 2];
      const T g3 = data[grandchildren + 3];
      const bool rightWins = Ties::rightRises(leftChild, rightChild);
      const bool underLeftRightWins = Ties::rightRises(g0, g1);
      const bool underRightRightWins = Ties::rightRises(g2, g3);
      const std::int64_t j = left + rightWins;
      const std::int64_t k =
          2 * j + 1 + ((rightWins & underRightRightWins) | (!rightWins & underLeftRightWins));
      // data[j], as one maxsd
      const T child = Ties::template risingOf<PlainOps<T>>(leftChild, rightChild);
      if (!sinkPast<Ties>(data, i, j, child, sinking, tally)) return;
      if (!sinkPast<Ties>(data, i, k, data[k], sinking, tally)) return;
    }
    // The last levels, where some grandchildren are missing.
    siftDown<Ties, false, Job::kDrain>(data, n, static_cast<std::int32_t>(i), sinking, tally);
  }
}

// Removes the largest of data[0..size), assuming max-heap order, lowers size
// and restores the order over the rest with the sift of the given form;
// returns 0.0 and changes nothing when size is 0 or less. The old last slot
// keeps its value, or, for elements that take no selects (kSelects), is left
// moved from.
template <Descent form, class T, class Tally>
T pop(T* data, std::int32_t& size, Tally& tally) {
  if (size <= 0) return T{};
  T top = std::move(data[0]);
  --size;
  // The last element moves to the root and sinks; its old slot keeps its
  // value but no longer belongs to the heap.
  siftRootDown<DrainTies, form>(data, size, std::move(data[size]), tally);
  return top;
}

// The same, with the form that the size alone chooses: one pop can know no
// more of the heap.
template <class T, class Tally>
T pop(T* data, std::int32_t& size, Tally& tally) {
  if (size - 1 > kDeepPrefetchSize) return pop<Descent::kBranchFreeDeep>(data, size, tally);
  return pop<Descent::kBranchFree>(data, size, tally);
}

// Removes the largest of data[0..size), assuming max-heap order, into the
// slot it frees, data[size - 1], lowers size and restores the order over the
// rest as pop() does, as std::pop_heap does: nothing leaves the array, so no
// element is destroyed. For elements that take no selects (kSelects), whose
// drain leaves the array ascending. The move of the top into the freed slot
// is not told, as pop() does not tell its move out.
template <class T, class Tally>
void popToLast(T* data, std::int32_t& size, Tally& tally) {
  static_assert(!kSelects<T, Job::kDrain>, "elements that take selects are popped by pop()");
  if (--size <= 0) return;
  T sinking = std::move(data[size]);
  data[size] = std::move(data[0]);
  siftRootDown<DrainTies, Descent::kBranching>(data, size, std::move(sinking), tally);
}

// Pops while size is above until, with the sift of the given form.
template <Descent form, class T, class Tally, class Popped>
void popDownTo(T* data, std::int32_t& size, std::int32_t until, Tally& tally, Popped& popped) {
  while (size > until) popped(pop<form>(data, size, tally));
}

// What the first pops of a drain show of its paths: the path of each sinking
// value, as far as it sinks, turn by turn against the path of the pop before.
struct PathSample {
  int alikeTurns = 0;  // turns as the pop before's took them at the same level
  int turns = 0;       // turns that both paths took
  int levelsSunk = 0;  // levels that the sinking values went down, all told
  int pairs = 0;       // pairs of children compared on the way
  int ties = 0;        // of those, pairs of equal children

  // Whether the paths turned alike often enough that the processor will
  // foresee them.
  bool turnAlike() const {
    return kAlikeTurnsDenominator * alikeTurns >= kAlikeTurnsNumerator * turns;
  }
  // Whether the sinking values stopped at the root, or nearly, as where all
  // values are equal: no level below is worth loading ahead.
  bool staysAtTheTop() const { return levelsSunk < kSampledPops; }
  // Whether half the pairs of children or more were equal.
  bool mostlyTied() const { return 2 * ties >= pairs && pairs > 0; }
};

// Pops the first kSampledPops of a drain, as pop() does, handing each to
// popped, and tells what their paths showed.
template <class T, class Tally, class Popped>
PathSample samplePaths(T* data, std::int32_t& size, Tally& tally, Popped& popped) {
  PathSample sample;
  std::uint64_t lastPath = 0;  // bit d: the path turned right below level d
  int lastDepth = 0;
  for (int sampled = 0; sampled < kSampledPops && size > 0; ++sampled) {
    // The last element sinks into data[0..last), as far as the rules take it.
    const std::int32_t last = size - 1;
    const T sinking = data[last];
    std::uint64_t path = 0;
    int depth = 0;
    for (std::int64_t i = 0, j = 1; j < last; j = 2 * i + 1, ++depth) {
      const bool right = j + 1 < last && DrainTies::rightRises(data[j], data[j + 1]);
      if (j + 1 < last) {
        ++sample.pairs;
        sample.ties += tied(data[j + 1], data[j]);
      }
      if (!DrainTies::passes(sinking, data[j + right])) break;
      path |= std::uint64_t{right} << depth;
      if (depth < lastDepth) {
        ++sample.turns;
        sample.alikeTurns += ((lastPath >> depth) & 1) == right;
      }
      i = j + right;
    }
    sample.levelsSunk += depth;
    lastPath = path;
    lastDepth = depth;
    popped(pop(data, size, tally));
  }
  return sample;
}

// Pops every element of the heap data[0..n), largest first, handing each to
// popped, with the same bits and steps as n calls of pop(). The form of the
// sift is chosen for the whole drain from the first pops' paths and the
// size: where the values stay at the top, the branching sift, which loads
// nothing ahead; where most children are tied, the branching sift above
// kTiedBranchingAbove and the branch-free one up to it, without the deeper
// requests; where the paths turn alike, the branching sift for heaps up
// to kBranchingSize and the branch-free one above, without the deeper
// requests to the cache, which would only crowd out the levels already on
// their way; elsewhere the branch-free sift with the requests that the size
// calls for. Elements that take no selects (kSelects) take siftRootDown's form
// for them throughout, each popped into the slot it frees (popToLast) and
// handed to popped there: the array ends ascending, as std::sort_heap leaves it.
template <class T, class Tally, class Popped>
void drain(T* data, std::int32_t n, Tally& tally, Popped popped) {
  std::int32_t size = n;
  if constexpr (!kSelects<T, Job::kDrain>) {
    while (size > 0) {
      popToLast(data, size, tally);
      popped(data[size]);
    }
    return;
  } else {
    const PathSample sample = samplePaths(data, size, tally, popped);
    if (sample.staysAtTheTop()) {
      popDownTo<Descent::kBranching>(data, size, 0, tally, popped);
    } else if (sample.mostlyTied()) {
      if (n > kTiedBranchingAbove) {
        popDownTo<Descent::kBranching>(data, size, 0, tally, popped);
      } else {
        popDownTo<Descent::kBranchFree>(data, size, 0, tally, popped);
      }
    } else if (sample.turnAlike()) {
      if (n <= kBranchingSize) {
        popDownTo<Descent::kBranching>(data, size, 0, tally, popped);
      } else {
        popDownTo<Descent::kBranchFree>(data, size, 0, tally, popped);
      }
    } else {
      popDownTo<Descent::kBranchFreeDeep>(
          data, size, static_cast<std::int32_t>(kDeepPrefetchSize) + 1, tally, popped);
      popDownTo<Descent::kBranchFree>(data, size, 0, tally, popped);
    }
  }
}

}  // namespace sift
