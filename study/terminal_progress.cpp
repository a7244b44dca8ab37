#include "study/terminal_progress.h"

#include <csignal>
#include <cstdio>
#include <ostream>
#include <regex>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace study {
namespace {

// The length of the line on the terminal, for a signal handler to wipe.
volatile std::sig_atomic_t shownLength = 0;

// Writes text[0..size) to stderr, as a signal handler may.
void writeRaw(const char* text, std::size_t size) {
  while (size > 0) {
#ifdef _WIN32
    const int written = _write(2, text, static_cast<unsigned>(size));
#else
    const ssize_t written = write(STDERR_FILENO, text, size);
#endif
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The terminal's width in columns, or 0 where it does not say.
std::size_t terminalWidth() {
#if defined(TIOCGWINSZ)
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
#endif
  return 0;
}

}  // namespace

void wipeProgressFromSignal() {
  static const char spaces[] = "                                                                ";
  std::size_t left = static_cast<std::size_t>(shownLength);
  if (left == 0) return;
  writeRaw("\r", 1);
  for (; left > 0;) {
    const std::size_t part = left < sizeof spaces - 1 ? left : sizeof spaces - 1;
    writeRaw(spaces, part);
    left -= part;
  }
  writeRaw("\r", 1);
  shownLength = 0;
}

bool stderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

std::optional<std::vector<std::int32_t>> selectedSizes(const std::vector<Registered>& benchmarks,
                                                       std::string filter) {
  if (filter.empty() || filter == "all") filter = ".";
  const bool negative = filter[0] == '-';
  if (negative) filter.erase(0, 1);
  std::regex expression;
  try {
    expression = std::regex(filter, std::regex::extended);
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  std::vector<std::int32_t> sizes;
  for (const Registered& benchmark : benchmarks)
    if (std::regex_search(benchmark.name, expression) != negative) sizes.push_back(benchmark.n);
  return sizes;
}

TerminalProgress::TerminalProgress(benchmark::BenchmarkReporter& shown, Progress progress)
    : shown_(shown), progress_(std::move(progress)) {}

void TerminalProgress::called(const Cell& cell, std::int64_t iterations) {
  if (progress_.called(cell, iterations, Progress::Clock::now())) draw();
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
  std::string line = progress_.line(Progress::Clock::now());
  // A line as wide as the terminal, or wider, would wrap, and wiping it
  // would leave all but its last row.
  const std::size_t width = terminalWidth();
  if (width > 0 && line.size() >= width) line.resize(width - 1);
  // Its length is known before it is written: a signal that comes while it
  // goes out still wipes it.
  drawn_ = line.size();
  shownLength = static_cast<std::sig_atomic_t>(drawn_);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void TerminalProgress::wipe() {
  if (drawn_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_), "");
  std::fflush(stderr);
  drawn_ = 0;
  shownLength = 0;
}

}  // namespace study
