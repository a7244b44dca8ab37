#include "tests/fake_platform.h"

#include "platform/win32.h"

namespace fake_platform {

// Constant-initialised, so they are ready before the global stopwatch queries
// the frequency during start-up.
int counterQueries = 0;
int frequencyQueries = 0;
std::int64_t nextReading = 0;
std::int64_t step = 0;

BeepCall beeps[kMaxBeeps] = {};
int beepCount = 0;

void resetBeeps() { beepCount = 0; }

void resetCounter(std::int64_t firstReading, std::int64_t stepPerQuery) {
  counterQueries = 0;
  nextReading = firstReading;
  step = stepPerQuery;
}

}  // namespace fake_platform

int QueryPerformanceCounter(LARGE_INTEGER* count) {
  ++fake_platform::counterQueries;
  count->QuadPart = fake_platform::nextReading;
  fake_platform::nextReading += fake_platform::step;
  return 1;
}

int QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  ++fake_platform::frequencyQueries;
  frequency->QuadPart = fake_platform::kFrequency;
  return 1;
}

int Beep(unsigned long frequency, unsigned long duration) {
  using namespace fake_platform;
  if (beepCount < kMaxBeeps) beeps[beepCount] = BeepCall{frequency, duration};
  ++beepCount;
  return 1;
}
