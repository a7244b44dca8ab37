// The two lowest levels of the bottom-up build a vector of nodes at a time,
// side by side, p to p + N - 1 (N = Wide<T>::kLanes: four doubles, eight
// floats or 32-bit integers), for a path with four lanes or more (kLanes >=
// 4): the very steps of stepToLeaves and twoStepsToLeaves
// (heap/steps_to_leaves.h), lane by lane, which are the same max, min and
// comparisons in every lane, so the same bits. Each function is compiled for
// AVX2 alone (HEAPBENCH_AVX2_CODE) and takes and returns no vector to code
// compiled for the baseline. Vectors of the nodes' parents, children and
// grandchildren hold them in the order of heap/wide.h, in which
// deinterleaving their children leaves them.
#pragma once

#include "heap/config.h"

#ifdef HEAPBENCH_HAVE_AVX2
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "heap/sift_down.h"
#include "heap/steps_to_leaves.h"
#include "heap/tally.h"
#include "heap/tie_rules.h"
#include "heap/wide.h"

namespace sift {
namespace four_wide {

// One step at N nodes, whose values are `parents`, between their children
// `lefts` and `rights`: as stepToLeaves, the rising child (rights where
// takeRight), the new parents, and what the rising child's slot gets
// (`sunk`). sinks is where the step swaps.
template <class W>
struct Step {
  typename W::V takeRight, sinks, parents, sunk;
};

template <class Ties, class W>
HEAPBENCH_AVX2_CODE inline Step<W> step(typename W::V parents, typename W::V lefts,
                                        typename W::V rights) {
  const typename W::V child = Ties::template risingWide<W>(lefts, rights);
  return {Ties::template rightRisesWide<W>(lefts, rights),
          Ties::template passesWide<W>(parents, child),
          Ties::template upperAfterWide<W>(parents, child),
          Ties::template lowerAfterWide<W>(parents, child)};
}

// N nodes' children, left and right, and the nodes' values, loaded.
template <class W>
struct Nodes {
  typename W::V lefts, rights, parents;
};

template <class W, class T>
HEAPBENCH_AVX2_CODE inline Nodes<W> load(const T* data, std::int32_t p) {
  Nodes<W> nodes;
  W::loadChildren(data + 2 * std::size_t(p) + 1, nodes.lefts, nodes.rights);
  nodes.parents = W::loadNodes(data + p);
  return nodes;
}

// The children after a step: `sunk` in the rising one's slot.
template <class W, class V = typename W::V>
HEAPBENCH_AVX2_CODE inline V leftsAfter(const Step<W>& s, V lefts) {
  return W::blend(s.sunk, lefts, s.takeRight);
}
template <class W, class V = typename W::V>
HEAPBENCH_AVX2_CODE inline V rightsAfter(const Step<W>& s, V rights) {
  return W::blend(rights, s.sunk, s.takeRight);
}

// Tells tally of the steps' comparisons, two a node where `counted`, and of
// their exchanges.
template <class Tally>
void tell(unsigned counted, unsigned exchanged, Tally& tally) {
  if (std::is_same<Tally, NoTally>::value) return;
  for (; counted != 0; counted &= counted - 1) {
    tally.compared();
    tally.compared();
  }
  for (; exchanged != 0; exchanged &= exchanged - 1) tally.exchanged();
}

// The step of stepToLeaves at p..p+N-1, whose children all exist and are
// leaves.
template <class Ties, class T, class Tally>
HEAPBENCH_AVX2_CODE inline void stepsToLeaves(T* data, std::int32_t p, Tally& tally) {
  using W = Wide<T>;
  constexpr unsigned kAll = (1u << W::kLanes) - 1;
  T* const children = data + 2 * std::size_t(p) + 1;
  const auto [lefts, rights, parents] = load<W>(data, p);
  const auto s = step<Ties, W>(parents, lefts, rights);
  const unsigned sinks = W::bits(s.sinks);
  tell(kAll, sinks, tally);
  if (sinks == 0) return;      // then every slot keeps its value, and nothing is written
  tally.moved(3 * W::kLanes);  // a swap each, due or not
  W::storeNodes(data + p, s.parents);
  W::storeChildren(children, leftsAfter<W>(s, lefts), rightsAfter<W>(s, rights));
}

// twoStepsToLeaves at p..p+N-1, whose grandchildren all exist and are
// leaves: the first step, then the second at the rising child, between the
// grandchildren below it.
template <class Ties, class T, class Tally>
HEAPBENCH_AVX2_CODE inline void twoStepsToLeaves(T* data, std::int32_t p, Tally& tally) {
  using W = Wide<T>;
  using V = typename W::V;
  constexpr unsigned kAll = (1u << W::kLanes) - 1;
  T* const children = data + 2 * std::size_t(p) + 1;
  T* const grandchildren = data + 4 * std::size_t(p) + 3;
  const auto [lefts, rights, parents] = load<W>(data, p);
  const auto first = step<Ties, W>(parents, lefts, rights);
  const unsigned sinks = W::bits(first.sinks);
  tell(kAll, sinks, tally);
  // Where no node sinks, the rules stop at once, the grandchildren are not
  // read, and nothing is written.
  if (sinks == 0) return;
  tally.moved(6 * W::kLanes);  // two swaps each, due or not
  // Each node's four grandchildren, left-left, left-right, right-left and
  // right-right, in a vector of their own each.
  V below[4];
  W::loadGrandchildren(grandchildren, below);
  const V leftLefts = below[0], leftRights = below[1];
  const V rightLefts = below[2], rightRights = below[3];

  const V belowLefts = W::blend(leftLefts, rightLefts, first.takeRight);
  const V belowRights = W::blend(leftRights, rightRights, first.takeRight);
  const auto second = step<Ties, W>(first.sunk, belowLefts, belowRights);
  const unsigned sinksOnward = W::bits(second.sinks);
  tell(sinks, sinks & sinksOnward, tally);

  W::storeNodes(data + p, first.parents);
  W::storeChildren(children, W::blend(second.parents, lefts, first.takeRight),
                   W::blend(rights, second.parents, first.takeRight));
  const V newBelowLefts = leftsAfter<W>(second, belowLefts);
  const V newBelowRights = rightsAfter<W>(second, belowRights);
  const V after[4] = {W::blend(newBelowLefts, leftLefts, first.takeRight),
                      W::blend(newBelowRights, leftRights, first.takeRight),
                      W::blend(rightLefts, newBelowLefts, first.takeRight),
                      W::blend(rightRights, newBelowRights, first.takeRight)};
  W::storeGrandchildren(grandchildren, after);
}

// The two lowest levels of internal nodes among first down to last, last
// first: those above leaves, down to lastAboveLeaves + 1, and then those
// above grandchildren that are leaves, down to lastAboveGrandchildren + 1;
// N nodes at a time wherever N have all that the vectors load, and the rest
// one at a time with the operations of Isa.
template <class Ties, class Isa, class T, class Tally>
HEAPBENCH_AVX2_CODE void siftTwoLowestLevels(T* data, std::int32_t size, std::int32_t first,
                                             std::int32_t last, std::int32_t lastAboveLeaves,
                                             std::int32_t lastAboveGrandchildren, Tally& tally) {
  constexpr std::int32_t kNodes = Wide<T>::kLanes;
  std::int32_t k = std::min(first, size / 2 - 1);
  std::int32_t to = std::max(last, lastAboveLeaves + 1);
  // The last parent may lack a right child.
  if (k >= to && 2 * std::int64_t{k} + 2 >= size)
    stepToLeaves<Ties, Isa>(data, size, k--, true, tally);
  for (; k - (kNodes - 1) >= to; k -= kNodes) stepsToLeaves<Ties>(data, k - (kNodes - 1), tally);
  // Each vector loop ends with the upper halves of the vector registers
  // cleared, on every exit: the SSE code after it, here or in the caller,
  // would otherwise run slowly (GCC's own vzeroupper misses an exit).
  _mm256_zeroupper();
  for (; k >= to; --k) stepToLeaves<Ties, Isa>(data, size, k, true, tally);
  k = std::min(first, lastAboveLeaves);
  to = std::max(last, lastAboveGrandchildren + 1);
  // The last nodes above the leaves may lack grandchildren.
  for (; k >= to && 4 * std::int64_t{k} + 6 >= size; --k)
    siftDown<Ties, false, Job::kBuild>(data, size, k, data[k], tally);
  for (; k - (kNodes - 1) >= to; k -= kNodes) twoStepsToLeaves<Ties>(data, k - (kNodes - 1), tally);
  _mm256_zeroupper();
  for (; k >= to; --k) sift::twoStepsToLeaves<Ties, Isa>(data, size, k, tally);
}

}  // namespace four_wide
}  // namespace sift
#endif
