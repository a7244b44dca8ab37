// The Windows calls heapbench makes: the performance counter and the tone.
//
// On Windows these are the system's own, from <windows.h>. Elsewhere this
// header declares stand-ins with the same names and meaning, so the code above
// this layer reads the same on every platform.
//
// The tests replace these calls at link time (see tests/fake_platform.cpp), so
// a call added here must be added to that stand-in too, and platform sources
// define nothing else with external linkage (see platform/CMakeLists.txt).
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <cstdint>

// A signed 64-bit counter reading, in the shape the counter calls exchange it.
struct LARGE_INTEGER {
  std::int64_t QuadPart;
};

// Stores the current reading of a monotonic high-resolution counter in *count;
// returns nonzero on success.
int QueryPerformanceCounter(LARGE_INTEGER* count);

// Stores the counter's counts per second in *frequency; the value is fixed for
// the life of the process. Returns nonzero on success.
int QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Sounds a tone of frequency Hz for duration ms and returns once that time has
// passed, also where no sound could be played. Returns nonzero if it played.
int Beep(unsigned long frequency, unsigned long duration);

#endif
