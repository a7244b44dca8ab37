// The benchmark's heap size, in a header of its own so that the study, which
// measures that size too, needs nothing else of the benchmark.
#pragma once

#include <cstdint>

// Elements per heap in every trial.
constexpr std::int32_t exampleCount = 66666;
