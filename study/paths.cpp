// heapbench-paths: times heapbench's engineered methods on every path of
// heap/simd.h that this CPU runs, side by side in one process, on the
// study's fresh samples, so that a kernel of one path is kept only where it
// is faster than the path below it, on every element type they run on. Each
// benchmark is named <method>/<path>/<distribution>/<n> on doubles and
// <type>/<method>/<path>/<distribution>/<n> on the other types; compare them
// as ratios, with
// --benchmark_repetitions and --benchmark_enable_random_interleaving.
// Where HEAPBENCH_PATH names a path, only that path runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "heap/cpu.h"
#include "study/command_line.h"
#include "study/element_types.h"
#include "study/methods.h"
#include "study/results_run.h"
#include "study/timed_runs.h"
#include "study/workload.h"

namespace {

template <class T>
void measure(benchmark::State& state, const study::Method* method, sift::PathId path,
             study::Distribution distribution, std::int32_t n) {
  const std::size_t length = static_cast<std::size_t>(n);
  const std::size_t samples = study::poolSamples(length);
  study::Pool<T> pool(study::makeBatch<T>(*method, distribution, length, samples), length,
                      /*scrub=*/!study::variesBySample(distribution));
  const auto runOn = method->on<T>().runOn;
  study::timeOnPool(state, pool, n, [&](T* data) { runOn(path, data, n); });
}

}  // namespace

int main(int argc, char** argv) {
  // Reads its flags before the library takes them out of argv.
  study::ResultsRun output("heapbench-paths", argc, argv);
  if (const std::optional<std::string> problem = study::checkArguments(argc, argv))
    return output.fail(*problem);
  const sift::PathChoice& choice = sift::pathChoice();
  if (const std::optional<std::string> problem = study::pathProblem(choice))
    return output.fail(*problem);
  std::vector<study::Registered> registered;
  study::forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    const std::string type = study::namePrefix(study::kTypeName<T>);
    for (const study::Method& method : study::kMethods) {
      if (method.family != study::Family::kEngineered) continue;
      for (study::Distribution distribution : study::kDistributions)
        for (std::int32_t n : study::studySizes())
          for (sift::PathId path : sift::compiledPaths()) {
            if (!sift::runsHere(path)) continue;
            if (choice.requested != nullptr && path != choice.path) continue;
            const char* pathName = sift::nameOf(path);
            const std::string name = type + method.name + "/" + pathName + "/" +
                                     study::nameOf(distribution) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), measure<T>, &method, path, distribution, n);
            registered.push_back({name, n});
          }
    }
  });
  int count = 0;
  char** args = output.libraryArguments(count);
  benchmark::Initialize(&count, args);
  if (benchmark::ReportUnrecognizedArguments(count, args)) return 1;
  // Nothing selected: said before any file is opened.
  if (!output.start(registered)) return 1;
  study::catchStopSignals();
  const std::size_t selected = benchmark::RunSpecifiedBenchmarks(nullptr, output.reporter());
  benchmark::Shutdown();
  return output.finish(selected);
}
