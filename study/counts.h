// How many comparisons, exchanges and moves each of the study's methods
// makes, counted by running the very routines that are timed, told of every
// step (the standard library's, as study/standard.h says).
#pragma once

#include <cstdint>
#include <vector>

#include "study/methods.h"
#include "study/workload.h"

namespace study {

struct Counts {
  std::uint64_t comparisons = 0;  // of two elements; heapbench's, as the rules make them
  std::uint64_t exchanges = 0;    // of two slots, as the rules make them
  std::uint64_t moves = 0;        // of elements, as the routine makes them
};

// The counts of method run on what it starts from given values (see
// prepare): for a drain, popping every element of the heap built of them
// (that build is not counted).
Counts countOperations(const Method& method, std::vector<double> values);

struct PerElement {
  double comparisons = 0.0;
  double exchanges = 0.0;
  double moves = 0.0;
};

// The counts of method on n values of distribution, each divided by n; each
// is counted once, however often it is asked for.
PerElement countsPerElement(const Method& method, Distribution distribution, std::int32_t n);

}  // namespace study
