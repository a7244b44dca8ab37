// heapbench-study: times heapbench's two builds and its drain beside the
// same algorithms read plainly and the standard library's heap algorithms,
// on the same data, over many sizes and distributions, with Google
// Benchmark. Each benchmark is named <method>/<distribution>/<n> and reports
// time_per_element in seconds, and comparisons_per_element and
// moves_per_element from a separate, counting run of the same routines; the
// methods that follow the heap rules also report exchanges_per_element.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"

namespace {

using study::Distribution;

// Small arrays are prepared this many elements' worth at a time, so that
// pausing the clock to refill them is rare next to the work measured. Each
// array of a batch holds other values: the same ones over and over would
// train the branch predictor on them, flattering methods that branch.
constexpr std::size_t kBatchElements = std::size_t{1} << 16;

void measure(benchmark::State& state, const study::Method* method, Distribution distribution,
             std::int32_t n) {
  const std::size_t length = static_cast<std::size_t>(n);
  const std::size_t copies = std::max<std::size_t>(1, kBatchElements / length);
  const std::vector<double> inputs = study::makeBatch(*method, distribution, length, copies);
  std::vector<double> work(inputs.size());
  std::size_t next = copies;

  for (auto _ : state) {
    if (next == copies) {
      state.PauseTiming();
      std::copy(inputs.begin(), inputs.end(), work.begin());
      next = 0;
      state.ResumeTiming();
    }
    method->run(work.data() + next * length, n);
    benchmark::ClobberMemory();
    ++next;
  }

  state.counters["time_per_element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  const study::PerElement counts = study::countsPerElement(*method, distribution, n);
  state.counters["comparisons_per_element"] = counts.comparisons;
  if (method->plain) state.counters["exchanges_per_element"] = counts.exchanges;
  if (method->movesCounted) state.counters["moves_per_element"] = counts.moves;
}

}  // namespace

int main(int argc, char** argv) {
  for (const study::Method& method : study::kMethods)
    for (Distribution distribution : study::kDistributions)
      for (std::int32_t n : study::studySizes()) {
        const std::string name =
            std::string(method.name) + "/" + study::nameOf(distribution) + "/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(), measure, &method, distribution, n);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
