#include "heap/heap.h"

#include "heap/cpu.h"
#include "heap/report_line.h"
#include "heap/sift.h"
#include "timing/stopwatch.h"

namespace {

// Runs construct() between a reset and a read of globalStopwatch, which must
// be running, and then prints label, the time in milliseconds and "ms".
template <class Construct>
void timedBuild(const char* label, Construct construct) {
  globalStopwatch.reset();
  construct();
  const float seconds = globalStopwatch.elapsed();
  const float milliseconds = static_cast<float>(static_cast<double>(seconds) * 1000.0);
  ReportLine() << label << milliseconds << "ms\n";
}

}  // namespace

void Heap::buildBottomUp() {
  timedBuild("bottom-Up building: ", [this] {
    sift::NoTally tally;
    sift::onChosenPath([&](auto path) { sift::buildBottomUp<decltype(path)>(data, size, tally); });
  });
}

void Heap::buildTopDown() {
  timedBuild("top-down building: ", [this] {
    sift::NoTally tally;
    sift::onChosenPath([&](auto path) { sift::buildTopDown<decltype(path)>(data, size, tally); });
  });
}

bool Heap::isHeap() const {
  // Written as "child < size" rather than "child <= size - 1" so that no
  // negative size can overflow.
  for (std::int32_t p = 0; 2 * p + 1 < size; ++p) {
    const std::int32_t left = 2 * p + 1;
    if (data[left] > data[p]) return false;
    if (left + 1 < size && data[left + 1] > data[p]) return false;
  }
  return true;
}

double Heap::pop() {
  sift::NoTally tally;
  return sift::pop(data, size, tally);
}
