// heapbench-study: times heapbench's two builds and its drain, the leaf
// searches that compare less, the same read plainly and the standard
// library's heap algorithms, on the same data, over many sizes,
// distributions and element types, with Google Benchmark. Each benchmark is
// named <method>/<distribution>/<n> on doubles and
// <type>/<method>/<distribution>/<n> on the other types, and reports
// time_per_element in seconds, and
// comparisons_per_element and moves_per_element from a separate, counting run
// of the same routines; the methods that follow the heap rules also report
// exchanges_per_element.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "study/command_line.h"
#include "study/counts.h"
#include "study/grid.h"
#include "study/methods.h"
#include "study/results_run.h"
#include "study/terminal_progress.h"
#include "study/timed_runs.h"
#include "study/workload.h"

namespace {

using study::Distribution;

// The progress line, while one is shown.
study::TerminalProgress* progress = nullptr;

// Ends the run at once, with line, leaving no new file behind.
[[noreturn]] void stop(const std::string& line) {
  study::wipeProgressFromSignal();
  study::removePartialResults();
  std::fprintf(stderr, "heapbench-study: %s\n", line.c_str());
  std::exit(1);
}

// Stops the run where the cell's method, as timed, leaves no heap of the
// first sample (checked once per benchmark, outside the timed runs), or
// where its counting run finds it did not do its job.
template <class T>
void checkOnce(const study::Cell& cell, const std::vector<T>& samples) {
  static std::set<std::tuple<const study::Method*, Distribution, std::int32_t>> checked;
  if (!checked.insert({cell.method, cell.distribution, cell.n}).second) return;
  try {
    study::checkTimedRun(*cell.method, std::vector<T>(samples.begin(), samples.begin() + cell.n));
  } catch (const study::BrokenMethod& broken) {
    stop(study::nameOf(cell) + ": " + broken.what() +
         "; no run is timed of a method that does not do its job");
  }
}

// The prepared samples of a pool for the cell's method on its inputs. The
// library calls a benchmark several times in a row while it settles on a
// number of iterations, so the samples of the last one are kept where they
// are many small ones, which take longer to make than to copy.
template <class T>
std::vector<T> samplesFor(const study::Cell& cell) {
  const std::size_t n = static_cast<std::size_t>(cell.n);
  if (study::poolSamples(n) <= 2) return study::makeBatch<T>(*cell.method, cell.distribution, n, 2);
  static const study::Method* lastMethod = nullptr;
  static Distribution lastDistribution{};
  static std::size_t lastN = 0;
  static std::vector<T> samples;
  if (cell.method != lastMethod || cell.distribution != lastDistribution || n != lastN ||
      samples.empty()) {
    samples = study::makeBatch<T>(*cell.method, cell.distribution, n, study::poolSamples(n));
    lastMethod = cell.method;
    lastDistribution = cell.distribution;
    lastN = n;
  }
  return samples;
}

// Every timed run starts from values that the processor has not just
// processed: the samples of a pool, cycled (see study::Pool).
template <class T>
void measure(benchmark::State& state, study::Cell cell) {
  if (progress != nullptr) progress->called(cell, state.max_iterations);
  const study::Method& method = *cell.method;
  const study::Code<T>& code = method.on<T>();
  const std::int32_t n = cell.n;
  std::vector<T> samples = samplesFor<T>(cell);
  checkOnce(cell, samples);
  study::Pool<T> pool(std::move(samples), static_cast<std::size_t>(n),
                      /*scrub=*/!study::variesBySample(cell.distribution));
  study::timeOnPool(state, pool, n, [&](T* data) { code.run(data, n); });
  study::PerElement counts;
  try {
    counts = study::countsPerElement<T>(method, cell.distribution, n);
  } catch (const study::BrokenMethod& broken) {
    stop(study::nameOf(cell) + ": " + broken.what() + " when counted");
  }
  state.counters["comparisons_per_element"] = counts.comparisons;
  if (method.followsHeapRules()) state.counters["exchanges_per_element"] = counts.exchanges;
  if (code.movesCounted) state.counters["moves_per_element"] = counts.moves;
}

// The study's own usage, then the library's flags, which then ends the run.
void printUsage() {
  std::fputs(study::usage().c_str(), stdout);
  benchmark::PrintDefaultHelp();
  if (!study::stdoutWritten()) stop("the usage could not be written whole to standard output");
}

// Runs the benchmarks selected, of sizes given, with the progress line where
// stderr is a terminal and the results also to `results` where it is not
// null; gives how many were selected.
std::size_t run(const std::vector<std::int32_t>& sizes, std::int32_t repetitions,
                benchmark::BenchmarkReporter* results) {
  if (!study::stderrIsTerminal()) return benchmark::RunSpecifiedBenchmarks(nullptr, results);
  const std::unique_ptr<benchmark::BenchmarkReporter> display(
      benchmark::CreateDefaultDisplayReporter());
  study::TerminalProgress shown(*display,
                                study::Progress(sizes, repetitions, study::Progress::Clock::now()));
  progress = &shown;
  const std::size_t selected = benchmark::RunSpecifiedBenchmarks(&shown, results);
  progress = nullptr;
  return selected;
}

}  // namespace

int main(int argc, char** argv) {
  // The study's own flag, taken out before anything reads the library's.
  const study::Grid grid = study::gridAsked(argc, argv);
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i)
    if (i == 0 || std::strcmp(argv[i], study::kFullFlag) != 0) kept.push_back(argv[i]);
  argc = static_cast<int>(kept.size());
  kept.push_back(nullptr);
  argv = kept.data();
  // Reads its flags before the library takes them out of argv.
  study::ResultsRun output("heapbench-study", argc, argv);
  if (const std::optional<std::string> problem = study::checkArguments(argc, argv))
    return output.fail(*problem);
  if (const std::optional<std::string> problem = study::pathProblem(sift::pathChoice()))
    return output.fail(*problem);
  const std::int32_t repetitions = study::repetitions(argc, argv);

  std::vector<study::Registered> registered;
  const std::vector<study::Cell> cells = study::studyGrid(grid);
  study::forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    for (const study::Cell& cell : cells) {
      if (std::strcmp(cell.type, study::kTypeName<T>) != 0) continue;
      const std::string name = study::nameOf(cell);
      benchmark::RegisterBenchmark(name.c_str(), measure<T>, cell);
      registered.push_back({name, cell.n});
    }
  });
  int count = 0;
  char** args = output.libraryArguments(count);
  benchmark::Initialize(&count, args, printUsage);
  if (benchmark::ReportUnrecognizedArguments(count, args)) return 1;
  // Nothing selected: said before any file is opened.
  const std::optional<std::vector<std::int32_t>> sizes = output.start(registered);
  if (!sizes) return 1;
  // The path the engineered methods ran on, and what each method is, in the
  // context of every output, so that the tools need no list of names of
  // their own.
  benchmark::AddCustomContext("path", sift::nameOf(sift::chosenPath()));
  benchmark::AddCustomContext("types", study::typesContext());
  benchmark::AddCustomContext("families", study::familiesContext());
  benchmark::AddCustomContext("plain_forms", study::plainFormsContext());
  benchmark::AddCustomContext("counterparts", study::counterpartsContext());
  study::catchStopSignals();
  const std::size_t selected = run(*sizes, repetitions, output.reporter());
  benchmark::Shutdown();
  return output.finish(selected);
}
