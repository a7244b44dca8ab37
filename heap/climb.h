// The sift up of one value through a hole, past every ancestor it passes
// (heap/tie_rules.h's StopAtEqual: an equal ancestor stops it): the climb,
// and the sift up of an element that starts it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "heap/tie_rules.h"

namespace sift {

// Moves the hole at `hole`, bound for `rising`, set aside, up past every
// ancestor that it passes (Ties) and writes it there.
template <class Ties, class T, class Tally>
void climb(T* data, std::size_t hole, T rising, Tally& tally) {
  while (hole != 0) {
    const std::size_t parent = (hole - 1) / 2;
    tally.compared();
    if (!Ties::passes(data[parent], rising)) break;
    tally.exchanged();
    tally.moved(1);
    data[hole] = std::move(data[parent]);
    hole = parent;
  }
  tally.moved(1);
  data[hole] = std::move(rising);
}

// Raises data[j], for j >= 1, past every ancestor that it passes (Ties).
// Fast because the rising value stays in a register while each passed parent
// moves down into the hole with one write, nothing is written when the
// element stays where it is (often, on random data), and the parent's index
// is one shift of an unsigned, pointer-wide number, which needs no widening
// before it addresses the array. Unlike the sifts down, it keeps its
// branches: an insertion's writes feed the next one's reads, and only
// speculation past the branches lets them overlap.
template <class Ties, class T, class Tally>
void siftUp(T* data, std::int32_t j, Tally& tally) {
  assert(j >= 1);
  const std::size_t hole = static_cast<std::size_t>(j);
  const std::size_t parent = (hole - 1) / 2;
  tally.compared();
  if (!Ties::passes(data[parent], data[hole])) return;
  T rising = std::move(data[hole]);
  tally.moved(1);  // the rising value, set aside
  tally.exchanged();
  tally.moved(1);
  data[hole] = std::move(data[parent]);
  climb<Ties>(data, parent, std::move(rising), tally);
}

}  // namespace sift
