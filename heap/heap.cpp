#include "heap/heap.h"

#include <iostream>
#include <utility>

#include "timing/stopwatch.h"

namespace {

// Sinks data[u] below every greater child, assuming the subtrees below u are
// heaps. Ties go to the right child; a parent equal to its child stays.
void siftDownPreferRight(double* data, std::int32_t n, std::int32_t u) {
  const std::int32_t lastParent = n / 2 - 1;
  while (u <= lastParent) {
    const std::int32_t left = 2 * u + 1;
    const std::int32_t right = left + 1;
    const std::int32_t larger = (right >= n || data[right] < data[left]) ? left : right;
    if (!(data[larger] > data[u])) return;
    std::swap(data[larger], data[u]);
    u = larger;
  }
}

// Raises data[j] past every smaller ancestor; an equal parent stops it.
void siftUp(double* data, std::int32_t j) {
  std::int32_t parent = (j + 1) / 2 - 1;
  while (parent >= 0 && data[parent] < data[j]) {
    std::swap(data[parent], data[j]);
    j = parent;
    parent = (j + 1) / 2 - 1;
  }
}

// Sinks data[0] below every greater child, assuming both subtrees of the root
// are heaps. Ties go to the left child; an element equal to its child stays.
// Indices are 64-bit so that doubling one cannot overflow.
void siftDownPreferLeft(double* data, std::int32_t n) {
  std::int64_t i = 0;
  std::int64_t j = 1;
  while (j < n) {
    if (j + 1 < n && data[j + 1] > data[j]) ++j;
    if (!(data[i] < data[j])) return;
    std::swap(data[i], data[j]);
    i = j;
    j = 2 * j + 1;
  }
}

// Runs construct() between a reset and a read of globalStopwatch, which must
// be running, and then prints label, the time in milliseconds and "ms".
template <class Construct>
void timedBuild(const char* label, Construct construct) {
  globalStopwatch.reset();
  construct();
  const float seconds = globalStopwatch.elapsed();
  const float milliseconds = static_cast<float>(static_cast<double>(seconds) * 1000.0);
  std::cerr << label << milliseconds << "ms\n";
}

}  // namespace

void Heap::buildBottomUp() {
  timedBuild("bottom-Up building: ", [this] {
    for (std::int32_t k = size / 2 - 1; k >= 0; --k) siftDownPreferRight(data, size, k);
  });
}

void Heap::buildTopDown() {
  timedBuild("top-down building: ", [this] {
    for (std::int32_t i = 0; i < size; ++i) siftUp(data, i);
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
  if (size <= 0) return 0.0;
  const double top = data[0];
  --size;
  // The old last slot keeps its value; it just no longer belongs to the heap.
  data[0] = data[size];
  siftDownPreferLeft(data, size);
  return top;
}
