// The timed loop that both study programs run: each iteration runs on the
// next array of a pool, refilled while the clock is paused, and each
// benchmark reports its time per element.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "study/workload.h"

namespace study {

// Times run(array) over the arrays of pool, one an iteration, and reports
// time_per_element for arrays of n elements.
template <class Run>
void timeOnPool(benchmark::State& state, Pool& pool, std::int32_t n, Run run) {
  std::size_t next = pool.arrays();
  for (auto _ : state) {
    if (next == pool.arrays()) {
      state.PauseTiming();
      pool.refill();
      next = 0;
      state.ResumeTiming();
    }
    run(pool.array(next));
    benchmark::ClobberMemory();
    ++next;
  }
  state.counters["time_per_element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

}  // namespace study
