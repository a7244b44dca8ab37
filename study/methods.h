// The methods the study measures, each named once in kMethods: heapbench's
// two builds and its drain, the same three read plainly, and the standard
// library's counterparts. The benchmark program, the counts and the tests all
// go through this list.
//
// To add a method, write a routine as below and give it a line in kMethods.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "heap/plain.h"
#include "heap/sift.h"
#include "study/standard.h"
#include "study/workload.h"

namespace study {

// What a method tells as it runs: each comparison and exchange as the rules
// count them, each move it makes (see heap/sift.h), and each element a drain
// pops. Counting runs and tests derive
// from it; timed runs use a tally whose calls compile to almost nothing.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void compared() {}
  virtual void exchanged() {}
  virtual void moved(int) {}
  virtual void popped(double) {}
};

// The tally of timed runs. Each popped value is stored, as a caller that
// used it would, so that the load of the root is not left out.
struct Timed : sift::NoTally {
  volatile double lastPopped = 0.0;
  void popped(double top) { lastPopped = top; }
};

struct Method {
  const char* name;  // in benchmark names: <name>/<distribution>/<n>
  // Whether the method takes apart a heap, the one heapbench's bottom-up
  // build makes of the data, rather than working on the data as drawn.
  bool drains;
  // The plain method that this one must match bit for bit, and in the
  // comparisons and exchanges of the heap rules, which it reports; none for
  // the standard library's, which follow rules of their own.
  const char* plain;
  // Whether its moves are reported: not where no count of them can be of the
  // code that is timed.
  bool movesCounted;
  // The method on data[0..n), as timed.
  void (*run)(double* data, std::int32_t n);
  // The same code, telling observer of every step.
  void (*observe)(double* data, std::int32_t n, Observer& observer);
};

namespace routines {

// Each routine runs its method on data[0..n), telling tally what it does.
struct BottomUp {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    sift::buildBottomUp(data, n, tally);
  }
};

struct TopDown {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    sift::buildTopDown(data, n, tally);
  }
};

struct Drain {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    for (std::int32_t size = n; size > 0;) tally.popped(sift::pop(data, size, tally));
  }
};

// The heap rules read literally, as heap/plain.h has them.
struct BottomUpPlain {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    plain::buildBottomUp(data, static_cast<std::size_t>(n), tally);
  }
};

struct TopDownPlain {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    plain::buildTopDown(data, static_cast<std::size_t>(n), tally);
  }
};

struct DrainPlain {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    for (std::size_t size = static_cast<std::size_t>(n); size > 0;)
      tally.popped(plain::pop(data, size, tally));
  }
};

// The standard library's, counted as study/standard.h says.
struct StdMakeHeap {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    standard::makeHeap(data, n, tally);
  }
};

struct StdPushHeap {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    standard::pushHeaps(data, n, tally);
  }
};

struct StdPopHeap {
  template <class Tally>
  static void apply(double* data, std::int32_t n, Tally& tally) {
    standard::popHeaps(data, n, tally);
  }
};

template <class Routine>
void timed(double* data, std::int32_t n) {
  Timed tally;
  Routine::apply(data, n, tally);
}

template <class Routine>
void observed(double* data, std::int32_t n, Observer& observer) {
  Routine::apply(data, n, observer);
}

template <class Routine>
constexpr Method method(const char* name, bool drains, const char* plain,
                        bool movesCounted = true) {
  return {name, drains, plain, movesCounted, &timed<Routine>, &observed<Routine>};
}

}  // namespace routines

inline constexpr Method kMethods[] = {
    routines::method<routines::BottomUp>("bottom_up", /*drains=*/false, "bottom_up_plain"),
    routines::method<routines::TopDown>("top_down", /*drains=*/false, "top_down_plain"),
    routines::method<routines::Drain>("drain", /*drains=*/true, "drain_plain"),
    routines::method<routines::BottomUpPlain>("bottom_up_plain", /*drains=*/false,
                                              "bottom_up_plain"),
    routines::method<routines::TopDownPlain>("top_down_plain", /*drains=*/false, "top_down_plain"),
    routines::method<routines::DrainPlain>("drain_plain", /*drains=*/true, "drain_plain"),
    routines::method<routines::StdMakeHeap>("std_make_heap", /*drains=*/false, /*plain=*/nullptr,
                                            standard::kMakeHeapMovesCounted),
    routines::method<routines::StdPushHeap>("std_push_heap", /*drains=*/false, /*plain=*/nullptr),
    routines::method<routines::StdPopHeap>("std_pop_heap", /*drains=*/true, /*plain=*/nullptr),
};

// Makes values what method starts from: for a drain, the heap that
// heapbench's bottom-up build makes of them; builds take them as they are.
void prepare(const Method& method, std::vector<double>& values);

// What the timed runs of method on n values of distribution start from, side
// by side: copies of n values each, every copy of other values (the sample
// number is its place), each prepared for method.
std::vector<double> makeBatch(const Method& method, Distribution distribution, std::size_t n,
                              std::size_t copies);

}  // namespace study
