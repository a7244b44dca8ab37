#include "bench/benchmark_run.h"

#include <cstdlib>
#include <ctime>

#include "heap/heap.h"
#include "heap/report_line.h"
#include "platform/win32.h"
#include "timing/stopwatch.h"

// Static, so that the run allocates nothing; the two hold equal values at
// equal indices whenever a build starts.
double bottomUpData[exampleCount];
double topDownData[exampleCount];

namespace {

// Writes the same pseudo-random values, in the same order, to both arrays.
void fillBoth() {
  for (std::int32_t i = 0; i < exampleCount; ++i) {
    const double v = static_cast<double>(std::rand());
    topDownData[i] = v;
    bottomUpData[i] = v;
  }
}

}  // namespace

void drainAndCompare(Heap& bottomUpHeap, Heap& topDownHeap) {
  // A fixed count of steps: an empty heap yields 0.0, so running out early
  // shows as a difference rather than ending the comparison.
  for (std::int32_t step = 0; step < exampleCount; ++step) {
    const double a = bottomUpHeap.pop();
    const double b = topDownHeap.pop();
    if (a != b) Beep(alarmFrequency, alarmDuration);  // also when either is a NaN
  }
}

void testBuildMethods() {
  ReportLine() << "testing two building method of heapsort, #example =" << exampleCount << "\n";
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
    if (!bottomUpHeap.isHeap()) ReportLine() << "build failed!\n";

    topDownHeap.size = exampleCount;
    topDownHeap.buildTopDown();
    if (!topDownHeap.isHeap()) ReportLine() << "build failed!\n";

    drainAndCompare(bottomUpHeap, topDownHeap);
  }
}
