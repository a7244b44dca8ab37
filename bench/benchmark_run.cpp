#include "bench/benchmark_run.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "heap/heap.h"
#include "timing/stopwatch.h"

namespace {

// Static, so that the run allocates nothing; the two hold equal values at
// equal indices whenever a build starts.
double bottomUpData[exampleCount];
double topDownData[exampleCount];

// Writes the same pseudo-random values, in the same order, to both arrays.
void fillBoth() {
  for (std::int32_t i = 0; i < exampleCount; ++i) {
    const double v = static_cast<double>(std::rand());
    topDownData[i] = v;
    bottomUpData[i] = v;
  }
}

}  // namespace

void testBuildMethods() {
  std::cerr << "testing two building method of heapsort, #example =" << exampleCount << "\n";
  // Started once: from here on every build's reset restarts the clock.
  globalStopwatch.start();

  Heap bottomUpHeap{1, 0, bottomUpData};
  Heap topDownHeap{0, 0, topDownData};

  for (std::int32_t trial = 0; trial < trialCount; ++trial) {
    // The low 32 bits of the calendar time: trials within one second share data.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    fillBoth();

    bottomUpHeap.size = exampleCount;
    bottomUpHeap.buildBottomUp();
    if (!bottomUpHeap.isHeap()) std::cerr << "build failed!\n";

    topDownHeap.size = exampleCount;
    topDownHeap.buildTopDown();
    if (!topDownHeap.isHeap()) std::cerr << "build failed!\n";
  }
}
