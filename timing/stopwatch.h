// Stopwatches that measure elapsed wall-clock time in seconds.
//
// StopwatchBase keeps the bookkeeping and reaches its time source only through
// two virtual calls; each concrete class is one time source. The program times
// every heap build with the single globalStopwatch.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Abstract stopwatch: start once, then reset() and elapsed() around the work.
class StopwatchBase {
 public:
  // Bytes of the stored name, its terminating NUL included.
  static constexpr int kNameCapacity = 40;

  // Creates a stopped stopwatch; assumes givenName is NUL-terminated and keeps at
  // most its first kNameCapacity - 1 characters.
  explicit StopwatchBase(const char* givenName = "Stopwatch");
  virtual ~StopwatchBase() = default;

  StopwatchBase(const StopwatchBase&) = delete;
  StopwatchBase& operator=(const StopwatchBase&) = delete;

  // Counts a start; opens an interval if none is open.
  void start();
  // Discards what was measured; an open interval restarts now.
  void reset();
  // The seconds measured so far; reads the clock only while running.
  float elapsed();

  const char* getName() const { return name; }
  const char* getDescription() const { return description; }
  std::int32_t getStartCount() const { return startCount; }
  bool isRunning() const { return running; }

 protected:
  // Names the kind of clock; text must live as long as the program.
  void setDescription(const char* text) { description = text; }

 private:
  // Marks the time source's current moment as the start of the interval.
  virtual void startClock() = 0;
  // Seconds from the last startClock() to now.
  virtual float secondsSinceStart() = 0;

  // Seconds of earlier intervals; nothing closes an interval, so it stays 0.
  float accumulated;
  // Every start() counts; a reset() of a running stopwatch leaves 1.
  std::int32_t startCount;
  char name[kNameCapacity];
  const char* description;
  bool running;
};

// Wall clock over the platform's high-resolution performance counter.
class StopwatchWin32 : public StopwatchBase {
 public:
  // Creates a stopped stopwatch; the first one constructed in the process
  // queries the counter frequency for all.
  explicit StopwatchWin32(const char* givenName = "Stopwatch");

 private:
  void startClock() override;
  float secondsSinceStart() override;

  // Counter reading at the last startClock(); read only after one has run.
  LARGE_INTEGER startTime;

  // Counts per second, shared by all instances and queried once per process.
  static LARGE_INTEGER frequency;
  static bool frequencyKnown;
};

// The stopwatch that times every heap build; constructed before main runs.
extern StopwatchWin32 globalStopwatch;
