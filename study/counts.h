// How many comparisons and exchanges each of heapbench's own methods makes,
// counted by running the very routines that are timed, with a counting tally.
#pragma once

#include <cstdint>
#include <vector>

namespace study {

enum class Method { kBottomUp, kTopDown, kDrain };

struct Counts {
  std::uint64_t comparisons = 0;  // of two elements, as the rules make them
  std::uint64_t exchanges = 0;    // of two slots, as the rules make them
};

// The counts of method over values: for the builds, of building a heap from
// them; for the drain, of popping every element of the heap that the
// bottom-up build makes of them (that build is not counted).
Counts countOperations(Method method, std::vector<double> values);

}  // namespace study
