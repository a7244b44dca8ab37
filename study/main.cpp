// heapbench-study: times heapbench's two builds and its drain beside the
// standard library's heap algorithms, on the same data, over many sizes and
// distributions, with Google Benchmark. Each benchmark is named
// <method>/<distribution>/<n> and reports time_per_element in seconds;
// heapbench's own methods also report comparisons_per_element and
// exchanges_per_element from a separate, counting run of the same routines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "heap/sift.h"
#include "study/counts.h"
#include "study/workload.h"

namespace {

using study::Distribution;

// Small arrays are prepared this many elements' worth at a time, so that
// pausing the clock to refill them is rare next to the work measured. Each
// array of a batch holds other values: the same ones over and over would
// train the branch predictor on them, flattering methods that branch.
constexpr std::size_t kBatchElements = std::size_t{1} << 16;

enum class Operation { kBottomUp, kTopDown, kDrain, kStdMakeHeap, kStdPushHeap, kStdPopHeap };

struct MethodInfo {
  Operation operation;
  const char* name;
  bool drains;  // works on a heap rather than on the raw data
  // heapbench's own methods are counted too; the standard library's are not.
  std::optional<study::Method> counted;
};

const MethodInfo kMethods[] = {
    {Operation::kBottomUp, "bottom_up", false, study::Method::kBottomUp},
    {Operation::kTopDown, "top_down", false, study::Method::kTopDown},
    {Operation::kDrain, "drain", true, study::Method::kDrain},
    {Operation::kStdMakeHeap, "std_make_heap", false, std::nullopt},
    {Operation::kStdPushHeap, "std_push_heap", false, std::nullopt},
    {Operation::kStdPopHeap, "std_pop_heap", true, std::nullopt},
};

// Runs one operation on data[0..n).
void runOperation(Operation operation, double* data, std::int32_t n) {
  sift::NoTally tally;
  switch (operation) {
    case Operation::kBottomUp:
      sift::buildBottomUp(data, n, tally);
      break;
    case Operation::kTopDown:
      sift::buildTopDown(data, n, tally);
      break;
    case Operation::kDrain:
      for (std::int32_t size = n; size > 0;) {
        double top = sift::pop(data, size, tally);
        benchmark::DoNotOptimize(top);
      }
      break;
    case Operation::kStdMakeHeap:
      std::make_heap(data, data + n);
      break;
    case Operation::kStdPushHeap:
      for (std::int32_t i = 2; i <= n; ++i) std::push_heap(data, data + i);
      break;
    case Operation::kStdPopHeap:
      for (std::int32_t end = n; end > 1; --end) std::pop_heap(data, data + end);
      break;
  }
}

// The counts of one of heapbench's own methods, computed once per benchmark
// even though Google Benchmark calls its function several times.
study::Counts countsFor(study::Method method, Distribution distribution, std::int32_t n) {
  static std::map<std::tuple<study::Method, Distribution, std::int32_t>, study::Counts> known;
  const auto key = std::make_tuple(method, distribution, n);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  return known[key] = study::countOperations(method, study::makeData(distribution, n));
}

void measure(benchmark::State& state, MethodInfo method, Distribution distribution,
             std::int32_t n) {
  const std::size_t length = static_cast<std::size_t>(n);
  const std::size_t copies = std::max<std::size_t>(1, kBatchElements / length);
  std::vector<double> inputs;
  inputs.reserve(copies * length);
  for (std::size_t c = 0; c < copies; ++c) {
    std::vector<double> input =
        study::makeData(distribution, length, static_cast<std::uint32_t>(c));
    // Both drains take apart the heap that heapbench's bottom-up build makes.
    if (method.drains) {
      sift::NoTally tally;
      sift::buildBottomUp(input.data(), n, tally);
    }
    inputs.insert(inputs.end(), input.begin(), input.end());
  }
  std::vector<double> work(inputs.size());
  std::size_t next = copies;

  for (auto _ : state) {
    if (next == copies) {
      state.PauseTiming();
      std::copy(inputs.begin(), inputs.end(), work.begin());
      next = 0;
      state.ResumeTiming();
    }
    runOperation(method.operation, work.data() + next * length, n);
    benchmark::ClobberMemory();
    ++next;
  }

  state.counters["time_per_element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  if (method.counted) {
    const study::Counts counts = countsFor(*method.counted, distribution, n);
    state.counters["comparisons_per_element"] = static_cast<double>(counts.comparisons) / n;
    state.counters["exchanges_per_element"] = static_cast<double>(counts.exchanges) / n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const MethodInfo& method : kMethods)
    for (Distribution distribution : study::kDistributions)
      for (std::int32_t n : study::studySizes()) {
        const std::string name =
            std::string(method.name) + "/" + study::nameOf(distribution) + "/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(), measure, method, distribution, n);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
