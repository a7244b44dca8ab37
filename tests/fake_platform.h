// A scripted stand-in for the platform calls, linked into the unit tests in
// place of the real ones. Counts every call and hands out readings that
// advance by a fixed step, so timings are exact and no real time must pass;
// records tones instead of sounding them. The C runtime's calendar clock,
// time(), is scripted the same way.
#pragma once

#include <cstdint>

namespace fake_platform {

// Counts per second reported to the stopwatch. The stopwatch asks once, while
// the program starts, so this is fixed for the whole test process.
constexpr std::int64_t kFrequency = 1000000000;

// Calls made so far.
extern int counterQueries;
extern int frequencyQueries;

// The reading the next counter query returns, and what each query adds to it.
extern std::int64_t nextReading;
extern std::int64_t step;

// The tones asked for, in order; only the first kMaxBeeps are kept, beepCount
// counts them all. A fixed array, so that recording allocates nothing.
struct BeepCall {
  unsigned long frequency;
  unsigned long duration;
};
constexpr int kMaxBeeps = 64;
extern BeepCall beeps[kMaxBeeps];
extern int beepCount;

// Forgets the tones asked for so far.
void resetBeeps();

// Called, when set, at the end of every counter query with the number of
// queries so far. The stopwatch queries at either end of each timed build, so
// this lets a test look at or change the data inside a build's interval.
extern void (*afterCounterQuery)(int query);

// Zeroes the counter-query count, sets the readings' start and step and
// clears afterCounterQuery.
void resetCounter(std::int64_t firstReading = 0, std::int64_t stepPerQuery = 0);

// time() calls made so far, the calendar time the next one returns, and what
// each one adds to it.
extern int timeQueries;
extern std::int64_t nextTime;
extern std::int64_t timeStep;

// Zeroes the time() count and sets the times' start and step.
void resetTime(std::int64_t firstTime, std::int64_t stepPerQuery);

}  // namespace fake_platform
