// The benchmark run: builds a heap both ways over the same data, trial after
// trial, reports each build's time and any heap that came out wrong, and
// sounds an alarm wherever the two heaps, drained in step, disagree.
#pragma once

#include <cstdint>

#include "heap/example_count.h"

// Trials per run; each reseeds and refills both arrays.
constexpr std::int32_t trialCount = 115;

// The alarm for a step where the two heaps disagree: 1000 Hz for 3000 ms.
constexpr unsigned long alarmFrequency = 1000;
constexpr unsigned long alarmDuration = 3000;

// The arrays every trial fills and builds, bottom-up and top-down.
extern double bottomUpData[exampleCount];
extern double topDownData[exampleCount];

struct Heap;

// Pops both heaps exampleCount times in step, bottom-up first, and sounds the
// alarm, blocking while it sounds, at every step that yields two different
// values. Leaves heaps of up to exampleCount elements empty.
void drainAndCompare(Heap& bottomUpHeap, Heap& topDownHeap);

// Prints the header line, starts globalStopwatch and runs every trial,
// writing all text to std::cerr. Allocates nothing unless the alarm sounds.
void testBuildMethods();
