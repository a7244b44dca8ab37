// heapbench-study's progress on a terminal: one line on stderr, cut to the
// terminal's width, drawn as each repetition of a benchmark starts and after
// each report, and wiped before the library writes anything, so that it
// never splits the report's rows. It is shown only where stderr is a
// terminal, never in files or pipes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/progress.h"

namespace study {

// Whether stderr is a terminal.
bool stderrIsTerminal();

// Wipes the progress line, if one is shown, with the calls a signal handler
// may make: for a run stopped by a signal, so that the line does not stay.
void wipeProgressFromSignal();

// A benchmark as registered.
struct Registered {
  std::string name;
  std::int32_t n;
};

// The sizes of the benchmarks that filter selects, as Google Benchmark 1.7
// selects them: "" and "all" select all, a leading '-' selects those that the
// rest does not match, and a match is a search for the POSIX extended regular
// expression in the name. Nothing where the expression is not valid.
std::optional<std::vector<std::int32_t>> selectedSizes(const std::vector<Registered>& benchmarks,
                                                       std::string filter);

// Shows what the library's own reporter reports, and the progress around it.
class TerminalProgress : public benchmark::BenchmarkReporter {
 public:
  TerminalProgress(benchmark::BenchmarkReporter& shown, Progress progress);
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Tells of a call of a benchmark's function, as Progress::called.
  void called(const Cell& cell, std::int64_t iterations);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& report) override;
  void Finalize() override;

 private:
  void draw();
  void wipe();

  benchmark::BenchmarkReporter& shown_;
  Progress progress_;
  std::size_t drawn_ = 0;  // the length of the line on the terminal
};

}  // namespace study
