// What the heap routines tell as they go. Each routine takes a tally that is
// told of every comparison of two elements and of every exchange of two slots,
// as the rules count them, and of every move the routine itself makes: each
// element written into a slot or set aside to be written back later (so a swap
// is three moves, a step of a hole one). Heap passes NoTally, whose calls
// compile to nothing; the study passes one that counts, so what it counts is
// exactly the code that is timed.
#pragma once

#include <cstdint>

namespace sift {

// A tally that ignores everything.
struct NoTally {
  void compared() {}
  void exchanged() {}
  void moved(int) {}
};

// A tally that counts everything: the study's counts, and the tests'.
struct Counts {
  std::uint64_t comparisons = 0;  // of two elements, as the rules make them
  std::uint64_t exchanges = 0;    // of two slots, as the rules make them
  std::uint64_t moves = 0;        // of elements, as the routine makes them
  void compared() { ++comparisons; }
  void exchanged() { ++exchanges; }
  void moved(int count) { moves += static_cast<std::uint64_t>(count); }
};

}  // namespace sift
