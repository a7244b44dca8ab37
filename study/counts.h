// How many comparisons, exchanges and moves each of the study's methods
// makes, counted by running the very routines that are timed, told of every
// step (the standard library's, as study/standard.h says), on every element
// type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "heap/tally.h"
#include "study/methods.h"
#include "study/workload.h"

namespace study {

// A method that did not do its job: a build that left no heap, or a drain
// that popped an element greater than the one before.
struct BrokenMethod : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace counting {

template <class T>
class CountingObserver : public Observer<T> {
 public:
  sift::Counts counts;
  bool poppedInOrder = true;
  void compared() override { counts.compared(); }
  void exchanged() override { counts.exchanged(); }
  void moved(int count) override { counts.moved(count); }
  void popped(const T& top) override {
    poppedInOrder = poppedInOrder && !(last_ && *last_ < top);
    last_ = top;
  }

 private:
  std::optional<T> last_;
};

// Throws where method builds and left data out of heap order.
template <class T>
void expectHeap(const Method& method, const std::vector<T>& data) {
  if (method.isHeapMethod() && !method.drains && !std::is_heap(data.begin(), data.end()))
    throw BrokenMethod(std::string(method.name) + " left " + std::to_string(data.size()) +
                       " values out of heap order");
}

}  // namespace counting

// The counts of method run on what it starts from given values (see
// prepare): for a drain, popping every element of the heap built of them
// (that build is not counted). Throws BrokenMethod where it did not do its
// job.
template <class T>
sift::Counts countOperations(const Method& method, std::vector<T> values) {
  prepare(method, values);
  counting::CountingObserver<T> observer;
  method.on<T>().observe(values.data(), static_cast<std::int32_t>(values.size()), observer);
  counting::expectHeap(method, values);
  if (!observer.poppedInOrder)
    throw BrokenMethod(std::string(method.name) +
                       " popped a value greater than the one before, of " +
                       std::to_string(values.size()));
  return observer.counts;
}

// Runs method as timed on prepared, what it starts from, and throws
// BrokenMethod where a build leaves no heap.
template <class T>
void checkTimedRun(const Method& method, std::vector<T> prepared) {
  method.on<T>().run(prepared.data(), static_cast<std::int32_t>(prepared.size()));
  counting::expectHeap(method, prepared);
}

struct PerElement {
  double comparisons = 0.0;
  double exchanges = 0.0;
  double moves = 0.0;
};

// The counts of method on n elements of type T of distribution, each
// divided by n; each is counted once, however often it is asked for.
template <class T>
PerElement countsPerElement(const Method& method, Distribution distribution, std::int32_t n) {
  // Google Benchmark calls a benchmark's function several times; counting a
  // large heap takes longer than timing it.
  static std::map<std::tuple<const Method*, Distribution, std::int32_t>, PerElement> known;
  const auto key = std::make_tuple(&method, distribution, n);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  const sift::Counts counts =
      countOperations(method, makeData<T>(distribution, static_cast<std::size_t>(n)));
  const double size = static_cast<double>(n);
  return known[key] = {static_cast<double>(counts.comparisons) / size,
                       static_cast<double>(counts.exchanges) / size,
                       static_cast<double>(counts.moves) / size};
}

}  // namespace study
