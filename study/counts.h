// How many comparisons, exchanges and moves each of the study's methods
// makes, counted by running the very routines that are timed, told of every
// step (the standard library's, as study/standard.h says).
#pragma once

#include <cstdint>
#include <vector>

#include "heap/tally.h"
#include "study/methods.h"
#include "study/workload.h"

namespace study {

// The counts of method run on what it starts from given values (see
// prepare): for a drain, popping every element of the heap built of them
// (that build is not counted).
sift::Counts countOperations(const Method& method, std::vector<double> values);

struct PerElement {
  double comparisons = 0.0;
  double exchanges = 0.0;
  double moves = 0.0;
};

// The counts of method on n values of distribution, each divided by n; each
// is counted once, however often it is asked for.
PerElement countsPerElement(const Method& method, Distribution distribution, std::int32_t n);

}  // namespace study
