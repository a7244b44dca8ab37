// The benchmark run: builds a heap both ways over the same data, trial after
// trial, and reports each build's time and any heap that came out wrong.
#pragma once

#include <cstdint>

// Elements per heap in every trial.
constexpr std::int32_t exampleCount = 66666;
// Trials per run; each reseeds and refills both arrays.
constexpr std::int32_t trialCount = 115;

// Prints the header line, starts globalStopwatch and runs every trial,
// writing all text to std::cerr. Allocates nothing.
void testBuildMethods();
