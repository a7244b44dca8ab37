// The timed loop that both study programs run: each iteration runs on the
// next array of a pool, refilled while the clock is paused, from clean vector
// registers, and each benchmark reports its time per element.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "heap/config.h"
#include "heap/cpu.h"
#include "study/workload.h"

#ifdef HEAPBENCH_HAVE_AVX2
#include <immintrin.h>
#endif

namespace study {

#ifdef HEAPBENCH_HAVE_AVX2
HEAPBENCH_AVX2_CODE inline void clearUpperHalves() { _mm256_zeroupper(); }
#endif

// Clears the upper halves of the vector registers on CPUs that have them, so
// that every timed run starts from the same clean state whatever ran before
// it: SSE code run while they are dirty is slowed until something clears
// them, which would charge one method's time to another's exit.
inline void clearVectorState() {
#ifdef HEAPBENCH_HAVE_AVX2
  static const bool wide = sift::featuresHere().avx;
  if (wide) clearUpperHalves();
#endif
}

// Times run(array) over the arrays of pool, one an iteration, and reports
// time_per_element for arrays of n elements.
template <class T, class Run>
void timeOnPool(benchmark::State& state, Pool<T>& pool, std::int32_t n, Run run) {
  std::size_t next = pool.arrays();
  for (auto _ : state) {
    if (next == pool.arrays()) {
      state.PauseTiming();
      pool.refill();
      next = 0;
      state.ResumeTiming();
    }
    clearVectorState();
    run(pool.array(next));
    benchmark::ClobberMemory();
    ++next;
  }
  state.counters["time_per_element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

}  // namespace study
