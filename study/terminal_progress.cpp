#include "study/terminal_progress.h"

#include <cstdio>
#include <ostream>
#include <regex>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace study {

bool stderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

std::vector<std::int32_t> selectedSizes(const std::vector<Registered>& benchmarks,
                                        std::string filter) {
  if (filter.empty() || filter == "all") filter = ".";
  const bool negative = filter[0] == '-';
  if (negative) filter.erase(0, 1);
  std::regex expression;
  try {
    expression = std::regex(filter, std::regex::extended);
  } catch (const std::regex_error&) {
    return {};
  }
  std::vector<std::int32_t> sizes;
  for (const Registered& benchmark : benchmarks)
    if (std::regex_search(benchmark.name, expression) != negative) sizes.push_back(benchmark.n);
  return sizes;
}

TerminalProgress::TerminalProgress(benchmark::BenchmarkReporter& shown, Progress progress)
    : shown_(shown), progress_(std::move(progress)) {}

void TerminalProgress::called(const Method& method, Distribution distribution, std::int32_t n,
                              std::int64_t iterations) {
  if (progress_.called(method, distribution, n, iterations, Progress::Clock::now())) draw();
}

bool TerminalProgress::ReportContext(const Context& context) {
  wipe();
  const bool go = shown_.ReportContext(context);
  draw();
  return go;
}

void TerminalProgress::ReportRuns(const std::vector<Run>& report) {
  wipe();
  // A report comes once the benchmark has run all its repetitions.
  progress_.finished(Progress::Clock::now());
  shown_.ReportRuns(report);
  draw();
}

void TerminalProgress::Finalize() {
  wipe();
  progress_.finished(Progress::Clock::now());
  shown_.Finalize();
}

void TerminalProgress::draw() {
  // What the library wrote goes out first, so that the line comes after it.
  shown_.GetOutputStream().flush();
  shown_.GetErrorStream().flush();
  wipe();
  const std::string line = progress_.line(Progress::Clock::now());
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = line.size();
}

void TerminalProgress::wipe() {
  if (drawn_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_), "");
  std::fflush(stderr);
  drawn_ = 0;
}

}  // namespace study
