#include "tests/fake_platform.h"

#include <ctime>

#include "platform/win32.h"

namespace fake_platform {

// Constant-initialised, so they are ready before the global stopwatch queries
// the frequency during start-up.
int counterQueries = 0;
int frequencyQueries = 0;
std::int64_t nextReading = 0;
std::int64_t step = 0;

void (*afterCounterQuery)(int query) = nullptr;
int timeQueries = 0;
std::int64_t nextTime = 0;
std::int64_t timeStep = 0;

BeepCall beeps[kMaxBeeps] = {};
int beepCount = 0;

void resetBeeps() { beepCount = 0; }

void resetCounter(std::int64_t firstReading, std::int64_t stepPerQuery) {
  counterQueries = 0;
  nextReading = firstReading;
  step = stepPerQuery;
  afterCounterQuery = nullptr;
}

void resetTime(std::int64_t firstTime, std::int64_t stepPerQuery) {
  timeQueries = 0;
  nextTime = firstTime;
  timeStep = stepPerQuery;
}

}  // namespace fake_platform

namespace {

int countQuery(LARGE_INTEGER* count) {
  using namespace fake_platform;
  ++counterQueries;
  count->QuadPart = nextReading;
  nextReading += step;
  if (afterCounterQuery) afterCounterQuery(counterQueries);
  return 1;
}

std::time_t calendarQuery(std::time_t* result) {
  using namespace fake_platform;
  ++timeQueries;
  const auto now = static_cast<std::time_t>(nextTime);
  nextTime += timeStep;
  if (result) *result = now;
  return now;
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

// time() is an inline function of MinGW's <time.h> that calls msvcrt's
// _time32 or _time64, as time_t is 32 or 64 bits wide, through its import
// slot; these are __cdecl functions, whose names take no "@" suffix.
#ifdef _USE_32BIT_TIME_T
#define HEAPBENCH_TIME_FUNCTION "_time32"
#else
#define HEAPBENCH_TIME_FUNCTION "_time64"
#endif
#ifdef __i386__
#define HEAPBENCH_TIME_SLOT "__imp__" HEAPBENCH_TIME_FUNCTION
#else
#define HEAPBENCH_TIME_SLOT "__imp_" HEAPBENCH_TIME_FUNCTION
#endif

std::time_t __cdecl fakeTime(std::time_t* result) { return calendarQuery(result); }

decltype(&fakeTime) timeSlot asm(HEAPBENCH_TIME_SLOT) = &fakeTime;

#else

int QueryPerformanceCounter(LARGE_INTEGER* count) { return countQuery(count); }
int QueryPerformanceFrequency(LARGE_INTEGER* frequency) { return frequencyQuery(frequency); }
int Beep(unsigned long frequency, unsigned long duration) {
  return recordBeep(frequency, duration);
}

// Takes the place of the C library's time() for every caller in the program.
extern "C" std::time_t time(std::time_t* result) noexcept { return calendarQuery(result); }

#endif
