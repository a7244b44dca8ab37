#include "study/counts.h"

#include "heap/sift.h"

namespace study {

namespace {

struct CountingTally {
  Counts counts;
  void compared() { ++counts.comparisons; }
  void exchanged() { ++counts.exchanges; }
};

}  // namespace

Counts countOperations(Method method, std::vector<double> values) {
  double* data = values.data();
  std::int32_t size = static_cast<std::int32_t>(values.size());
  CountingTally tally;
  switch (method) {
    case Method::kBottomUp:
      sift::buildBottomUp(data, size, tally);
      break;
    case Method::kTopDown:
      sift::buildTopDown(data, size, tally);
      break;
    case Method::kDrain: {
      sift::NoTally uncounted;
      sift::buildBottomUp(data, size, uncounted);
      while (size > 0) sift::pop(data, size, tally);
      break;
    }
  }
  return tally.counts;
}

}  // namespace study
