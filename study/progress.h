// How far a run of the study has got, for the line that shows it on a
// terminal: how many repetitions of benchmarks have run, of how many, the
// time taken and about how long the rest will take.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "study/grid.h"

namespace study {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // A run that repeats each of the benchmarks planned (given by their sizes,
  // one entry each) `repetitions` times, started at start.
  Progress(const std::vector<std::int32_t>& planned, std::int32_t repetitions,
           Clock::time_point start);

  // Tells of a call of the benchmark cell, asked for
  // `iterations` iterations, at now. The library calls a benchmark's first
  // repetition with ever more iterations until its time is long enough, and
  // each further one once with the last count: so a call starts a repetition,
  // and ends the one before, unless it is of the last call's benchmark with
  // more iterations. Gives whether this one did.
  bool called(const Cell& cell, std::int64_t iterations, Clock::time_point now);
  // Ends the repetition running, if one is, at now.
  void finished(Clock::time_point now);

  std::int64_t done() const { return done_; }
  std::int64_t total() const { return total_; }
  // What the rest should take: each repetition still to run, or running, as
  // long as the mean of those done of its size, less what the running one
  // has taken. A size with none done yet counts as the largest smaller size
  // with one done, or as nothing where there is none, since a larger size
  // takes no less time: then the sum is a bound. Nothing before any is done.
  std::optional<Clock::duration> left(Clock::time_point now) const;
  // Whether left() is only the least the rest takes: some size has no
  // repetition done yet.
  bool leftIsABound() const;
  // As "[12 of 1188] 0:42 elapsed, about 27:10 left", or "at least" where
  // left() is a bound.
  std::string line(Clock::time_point now) const;

 private:
  struct OfSize {
    std::int64_t planned = 0;
    std::int64_t done = 0;
    Clock::duration time{};
  };
  void endRepetition(Clock::time_point now);

  std::map<std::int32_t, OfSize> sizes_;
  Clock::time_point start_;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  // The repetition running: its benchmark, the iterations its last call was
  // asked for, and when it started.
  bool running_ = false;
  Cell cell_{};
  std::int64_t iterations_ = 0;
  Clock::time_point started_;
};

}  // namespace study
