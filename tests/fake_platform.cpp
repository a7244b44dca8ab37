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

namespace {

int countQuery(LARGE_INTEGER* count) {
  ++fake_platform::counterQueries;
  count->QuadPart = fake_platform::nextReading;
  fake_platform::nextReading += fake_platform::step;
  return 1;
}

int frequencyQuery(LARGE_INTEGER* frequency) {
  ++fake_platform::frequencyQueries;
  frequency->QuadPart = fake_platform::kFrequency;
  return 1;
}

int recordBeep(unsigned long frequency, unsigned long duration) {
  using namespace fake_platform;
  if (beepCount < kMaxBeeps) beeps[beepCount] = BeepCall{frequency, duration};
  ++beepCount;
  return 1;
}

}  // namespace

#ifdef _WIN32

// Windows programs call kernel32 through its import table: each call jumps
// through a pointer named __imp_<symbol>. Defining those pointers here keeps
// the linker from taking kernel32's, so the program's calls land below.
#ifdef __i386__
#define HEAPBENCH_IMPORT_SLOT(name, argumentBytes) "__imp__" #name "@" #argumentBytes
#else
#define HEAPBENCH_IMPORT_SLOT(name, argumentBytes) "__imp_" #name
#endif

BOOL WINAPI fakeQueryPerformanceCounter(LARGE_INTEGER* count) { return countQuery(count); }
BOOL WINAPI fakeQueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  return frequencyQuery(frequency);
}
BOOL WINAPI fakeBeep(DWORD frequency, DWORD duration) { return recordBeep(frequency, duration); }

decltype(&fakeQueryPerformanceCounter) counterSlot asm(
    HEAPBENCH_IMPORT_SLOT(QueryPerformanceCounter, 4)) = &fakeQueryPerformanceCounter;
decltype(&fakeQueryPerformanceFrequency) frequencySlot asm(
    HEAPBENCH_IMPORT_SLOT(QueryPerformanceFrequency, 4)) = &fakeQueryPerformanceFrequency;
decltype(&fakeBeep) beepSlot asm(HEAPBENCH_IMPORT_SLOT(Beep, 8)) = &fakeBeep;

#else

int QueryPerformanceCounter(LARGE_INTEGER* count) { return countQuery(count); }
int QueryPerformanceFrequency(LARGE_INTEGER* frequency) { return frequencyQuery(frequency); }
int Beep(unsigned long frequency, unsigned long duration) { return recordBeep(frequency, duration); }

#endif
