#include "timing/stopwatch.h"

namespace {

const char kBaseDescription[] = "Stopwatch virtual base class";
const char kWin32Description[] = "Win32 wall clock (QueryPerformanceCounter())";

}  // namespace

StopwatchBase::StopwatchBase(const char* givenName)
    : accumulated(0.0f), startCount(0), description(kBaseDescription), running(false) {
  // Bytes past the terminator are left alone; only a name that fills the whole
  // buffer needs a terminator of its own.
  int i = 0;
  for (; i < kNameCapacity; ++i) {
    name[i] = givenName[i];
    if (givenName[i] == '\0') break;
  }
  if (i == kNameCapacity) name[kNameCapacity - 1] = '\0';
}

void StopwatchBase::start() {
  ++startCount;
  if (!running) {
    running = true;
    startClock();
  }
}

void StopwatchBase::reset() {
  if (running) {
    startClock();
    startCount = 1;  // the interval just reopened counts as one start
  } else {
    startCount = 0;
  }
  accumulated = 0.0f;
}

float StopwatchBase::elapsed() {
  if (!running) return accumulated;
  return static_cast<float>(static_cast<double>(accumulated) +
                            static_cast<double>(secondsSinceStart()));
}

LARGE_INTEGER StopwatchWin32::frequency;
bool StopwatchWin32::frequencyKnown = false;

StopwatchWin32::StopwatchWin32(const char* givenName) : StopwatchBase(givenName) {
  setDescription(kWin32Description);
  // The frequency cannot change while the system runs, so one query serves
  // every instance; its result is taken as it comes.
  if (!frequencyKnown) {
    QueryPerformanceFrequency(&frequency);
    frequencyKnown = true;
  }
}

void StopwatchWin32::startClock() { QueryPerformanceCounter(&startTime); }

float StopwatchWin32::secondsSinceStart() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t ticks = now.QuadPart - startTime.QuadPart;
  return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart));
}

StopwatchWin32 globalStopwatch;
