#include "study/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace study {
namespace {

// As m:ss, or h:mm:ss from an hour.
std::string clockFace(Progress::Clock::duration time) {
  const long long seconds =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(time).count());
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

Progress::Progress(const std::vector<std::int32_t>& planned, std::int32_t repetitions,
                   Clock::time_point start)
    : start_(start) {
  for (std::int32_t n : planned) sizes_[n].planned += repetitions;
  total_ = static_cast<std::int64_t>(planned.size()) * repetitions;
}

bool Progress::called(const Cell& cell, std::int64_t iterations, Clock::time_point now) {
  const bool continues = running_ && std::strcmp(cell.type, cell_.type) == 0 &&
                         cell.method == cell_.method && cell.distribution == cell_.distribution &&
                         cell.n == cell_.n && iterations > iterations_;
  iterations_ = iterations;
  if (continues) return false;
  endRepetition(now);
  running_ = true;
  cell_ = cell;
  started_ = now;
  return true;
}

void Progress::finished(Clock::time_point now) { endRepetition(now); }

void Progress::endRepetition(Clock::time_point now) {
  if (!running_) return;
  running_ = false;
  OfSize& size = sizes_[cell_.n];
  ++size.done;
  size.time += now - started_;
  ++done_;
}

std::optional<Progress::Clock::duration> Progress::left(Clock::time_point now) const {
  if (done_ == 0) return std::nullopt;
  Clock::duration rest{};
  const OfSize* below = nullptr;  // the largest size so far with a repetition done
  for (const auto& [n, size] : sizes_) {
    const bool running = running_ && n == cell_.n;
    if (size.done > 0) below = &size;
    if (below == nullptr) continue;
    const Clock::duration mean = below->time / below->done;
    const std::int64_t toRun = size.planned - size.done - (running ? 1 : 0);
    if (toRun > 0) rest += mean * toRun;
    if (running) rest += std::max(Clock::duration{}, mean - (now - started_));
  }
  return rest;
}

bool Progress::leftIsABound() const {
  for (const auto& [n, size] : sizes_)
    if (size.done == 0) return true;
  return false;
}

std::string Progress::line(Clock::time_point now) const {
  std::string text = "[" + std::to_string(done_) + " of " + std::to_string(total_) + "] " +
                     clockFace(now - start_) + " elapsed";
  if (const std::optional<Clock::duration> rest = left(now))
    text += (leftIsABound() ? ", at least " : ", about ") + clockFace(*rest) + " left";
  return text;
}

}  // namespace study
