// The top-down build: every element sifted up in turn, as if inserted one at
// a time, under TopDownTies (heap/tie_rules.h): an equal parent stops it. A
// composition of the climb (heap/climb.h), the vector check that finds the
// risers (heap/vector_checks.h), and the climbs of a riser's first levels
// without a branch and of two siblings together.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "heap/climb.h"
#include "heap/config.h"
#include "heap/element.h"
#include "heap/simd.h"
#include "heap/tally.h"
#include "heap/tie_rules.h"
#include "heap/vector_checks.h"

namespace sift {

// Tuning constants, each with its reason; docs/against_libraries.md has what
// was measured.
// Risers found before any is inserted: one loop's end, unforeseeable on random
// data, for 32 elements rather than one for each 8.
constexpr std::int32_t kRisersAtOnce = 32;
static_assert(kRisersAtOnce <= 32, "the risers' mask is an unsigned of 32 bits");
// Levels a riser climbs without a branch on the data, before a loop: on
// random data few rise further, so the loop's end is rarely guessed wrong.
constexpr int kBranchFreeRise = 4;

// Raises data[j], for j >= 2^kBranchFreeRise - 1, as siftUp does,
// but climbs its first kBranchFreeRise levels without a branch on the data:
// the ancestors are loaded at once, compared with the rising value, and each
// of their slots written with the value it ends with (its own where nothing
// moves). Only a value that rises past them all takes the loop on. Fast
// because an insertion's end, a coin toss on random data, is not guessed.
template <class Ties, class T, class Tally>
void siftRiserUp(T* data, std::int32_t j, Tally& tally) {
  static_assert(kSelects<T, Job::kBuild>, "the branch-free climb copies elements");
  constexpr int kLevels = kBranchFreeRise;
  assert(j >= (1 << kLevels) - 1);
  const T rising = data[j];
  std::size_t slot[kLevels + 1];
  T value[kLevels + 1];
  bool rises[kLevels + 1];  // past the ancestor k levels up, and all below it
  slot[0] = static_cast<std::size_t>(j);
  value[0] = rising;
  rises[0] = true;
  for (int k = 1; k <= kLevels; ++k) {
    slot[k] = (slot[k - 1] - 1) / 2;
    value[k] = data[slot[k]];
    rises[k] = rises[k - 1] & Ties::passes(value[k], rising);
  }
  for (int k = 0; k < kLevels; ++k)
    data[slot[k]] = pickBits(rises[k + 1], value[k + 1], pickBits(rises[k], rising, value[k]));
  if (!std::is_same<Tally, NoTally>::value) {
    int risen = 0;
    for (int k = 1; k <= kLevels; ++k) risen += rises[k];
    for (int k = 0; k < std::min(risen + 1, kLevels); ++k) tally.compared();
    for (int k = 0; k < risen; ++k) tally.exchanged();
    tally.moved(1 + kLevels);  // set aside, and every slot of the stretch written
  }
  if (rises[kLevels]) climb<Ties>(data, slot[kLevels], rising, tally);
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
  static_assert(kSelects<T, Job::kBuild>, "the climb in pairs copies elements");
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

// Whether slot k is the first of its level.
inline bool startsLevel(std::int32_t k) { return ((k + 1) & k) == 0; }

// Arranges data[0..size) in max-heap order by sifting each element up in
// turn, as if inserted one at a time, with the operations of Isa
// (the path of heap/simd.h). Elements that take no selects (kSelects) are
// each sifted up in turn by siftUp.
template <class Isa = BaselinePath, class T, class Tally>
void buildTopDown(T* data, std::int32_t size, Tally& tally) {
  using Ties = TopDownTies;
  if constexpr (!kSelects<T, Job::kBuild>) {
    for (std::int32_t i = 1; i < size; ++i) siftUp<Ties>(data, i, tally);
  } else {
    // Up to 7, a parent may lie among the next eight.
    std::int32_t i = 1;
    for (; i < size && i < 7; ++i) siftUp<Ties>(data, i, tally);
    // A riser climbs its first levels without a branch from the level with
    // that many above it.
    constexpr std::int32_t kFirstBranchFree = (1 << kBranchFreeRise) - 1;
    // Eight at a time: one vector comparison finds those that rise above their
    // parents, and only those are inserted, in order, so that no branch asks of
    // each whether it rises, which on random data is a coin toss. The rest
    // stay where they are, as the rules would leave them: an insertion changes
    // one parent of the eight, its own, which it shares with its neighbour, and
    // only for a greater one. (The new parent is the riser, or the value from
    // the slot above, which the riser passed and so is no NaN; in a heap built
    // this way every parent is at least its child where neither is a NaN. So a
    // neighbour not greater than the old parent is not greater than the new.)
    // The eights that follow in the same level are checked before any of
    // these is inserted: their parents are other slots of the parents' level,
    // which no insertion from this level touches, and their own slots too.
    while (size - i >= 8) {
      unsigned rising = risers<Ties, Isa>(data, i);
      if (rising == kAllEight) {  // an ascending input: siblings climb in pairs
        for (std::int32_t k = i; k < i + 8; k += 2) siftPairUp<Ties>(data, k, tally);
        i += 8;
        continue;
      }
      if (rising == 0) {  // as on descending and equal inputs: on at once
        if (!std::is_same<Tally, NoTally>::value) {
          for (int k = 0; k < 8; ++k) tally.compared();
        }
        i += 8;
        continue;
      }
      std::int32_t width = 8;
      for (std::int32_t next = i + 8;
           width < kRisersAtOnce && size - next >= 8 && !startsLevel(next); next += 8) {
        const unsigned more = risers<Ties, Isa>(data, next);
        if (more == kAllEight) break;  // its own turn, in pairs
        rising |= more << width;
        width += 8;
      }
      if (!std::is_same<Tally, NoTally>::value) {
        const unsigned all = ~0u >> (32 - width);
        for (unsigned stay = ~rising & all; stay != 0; stay &= stay - 1) tally.compared();
      }
      for (; rising != 0; rising &= rising - 1) {
        const std::int32_t j = i + lowestBit(rising);
        if (j >= kFirstBranchFree) {
          siftRiserUp<Ties>(data, j, tally);
        } else {
          siftUp<Ties>(data, j, tally);
        }
      }
      i += width;
    }
    for (; i < size; ++i) siftUp<Ties>(data, i, tally);
  }
}

}  // namespace sift
