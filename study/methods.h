// The methods the study measures, each named once in kMethods, each with its
// code on every element type of study/element_types.h: heapbench's
// two builds and its drain, the comparison-lean builds and drain of the
// literature (leaf searches), each of them read plainly too, the standard
// library's counterparts, and the floor that every method's time is set
// against: one pass that reads and writes every element. The benchmark program, the counts and the
// tests all go through this list.
//
// To add a method:
//   1. its routine: the algorithm (a header of heap/ for an engineered one),
//      and a struct in `routines` below that applies it;
//   2. its plain form, for an engineered method: the same rules read plainly
//      in heap/plain.h, with a routine and a line of its own in kMethods;
//   3. its line in kMethods, made by engineered() (which names its plain
//      form and the standard library method it is set against),
//      plainForm() or standardLibrary() (floorMethod() makes the floor's);
//   4. hand counts of its moves, in tests/study_moves_test.cpp.
// The benchmarks, the counts and the tests then take it up from the list:
// the tests hold every engineered method to its plain form, bit for bit and
// count for count, on every input they have. A standard library method also
// needs its comparisons' bound in tests/study_test.cpp, which says so.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "heap/cpu.h"
#include "heap/plain.h"
#include "heap/sift.h"
#include "study/element_types.h"
#include "study/standard.h"
#include "study/workload.h"

namespace study {

// What a method tells as it runs on elements of type T: each comparison and
// exchange as the rules count them, each move it makes (see heap/sift.h),
// and each element a drain pops. Counting runs and tests derive from it;
// timed runs use a tally whose calls compile to almost nothing.
template <class T>
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void compared() {}
  virtual void exchanged() {}
  virtual void moved(int) {}
  virtual void popped(const T&) {}
};

// What the timed runs keep of each element popped, as a caller that used it
// would, so that the load of the root is not left out: a number itself, a
// record's key, a string's length.
template <class T>
inline T keptOf(const T& top) {
  return top;
}
inline double keptOf(const Record& top) { return top.key; }
inline std::size_t keptOf(const std::string& top) { return top.size(); }

// The tally of timed runs, which stores what it keeps of each popped element.
template <class T>
struct Timed : sift::NoTally {
  volatile decltype(keptOf(std::declval<const T&>())) lastPopped{};
  void popped(const T& top) { lastPopped = keptOf(top); }
};

// Where a method's code comes from, and so what it is held to.
enum class Family {
  kEngineered,       // heapbench's routines (heap/sift.h), held to their plain form
  kPlain,            // the heap rules read plainly (heap/plain.h): its own plain form
  kStandardLibrary,  // the standard library's, which follow rules of their own
  kFloor,            // no heap method: what touching every element once costs
};

// The family's name in the study's output: "engineered", "plain",
// "standard_library" or "floor".
constexpr const char* nameOf(Family family) {
  switch (family) {
    case Family::kEngineered:
      return "engineered";
    case Family::kPlain:
      return "plain";
    case Family::kStandardLibrary:
      return "standard_library";
    case Family::kFloor:
      return "floor";
  }
  return "";
}

// A method's code on elements of type T; every method has it on every type.
template <class T>
struct Code {
  // The method on data[0..n), as timed, on the path heap/cpu.h chooses.
  void (*run)(T* data, std::int32_t n) = nullptr;
  // The same code, telling observer of every step.
  void (*observe)(T* data, std::int32_t n, Observer<T>& observer) = nullptr;
  // run and observe on the given path, which this CPU must run; the same as
  // they for a method that has no paths (any but an engineered one).
  void (*runOn)(sift::PathId path, T* data, std::int32_t n) = nullptr;
  void (*observeOn)(sift::PathId path, T* data, std::int32_t n, Observer<T>& observer) = nullptr;
  // Whether its moves are reported: not where no count of them can be of the
  // code that is timed.
  bool movesCounted = false;
};

template <class List>
struct CodesOf;
template <class... Types>
struct CodesOf<TypeList<Types...>> {
  using type = std::tuple<Code<Types>...>;
};
// A method's code on every element type.
using Codes = typename CodesOf<ElementTypes>::type;

struct Method {
  const char* name;  // in benchmark names: [<type>/]<name>/<distribution>/<n>
  Family family;
  // Whether the method takes apart a heap, the one heapbench's bottom-up
  // build makes of the data, rather than working on the data as drawn.
  bool drains;
  // The plain method that this one must match bit for bit, and in the
  // comparisons and exchanges of the heap rules: its own name for a plain
  // method, none (nullptr) for the standard library's and the floor.
  const char* plain;
  // For a drain, the plain method it must match instead on the element types
  // whose drains sink by a leaf search (sift::kPopsByLeafSearch); none
  // (nullptr) where plain holds on every type.
  const char* plainByLeafSearch;
  // The standard library's method an engineered one is set against, which
  // does the same job; none (nullptr) for the other families.
  const char* counterpart;
  Codes codes;

  // Its code on elements of type T.
  template <class T>
  constexpr const Code<T>& on() const {
    return std::get<Code<T>>(codes);
  }
  // Whether it makes or takes apart a heap, as every family but the floor does.
  constexpr bool isHeapMethod() const { return family != Family::kFloor; }
  // Whether it follows the heap rules, whose exchanges it then reports.
  constexpr bool followsHeapRules() const {
    return family == Family::kEngineered || family == Family::kPlain;
  }
};

namespace routines {

// Each routine runs its method on data[0..n), telling tally what it does;
// heapbench's own, on the path of heap/simd.h that it is given.
struct BottomUp {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    sift::buildBottomUp<Path>(data, n, tally);
  }
};

struct TopDown {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    sift::buildTopDown<Path>(data, n, tally);
  }
};

// The pop has one path, the baseline.
struct Drain {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    sift::drain(data, n, tally, [&tally](const auto& top) { tally.popped(top); });
  }
};

// The comparison-lean builds and drain of heap/leaf_search.h.
struct LeafSearch {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    sift::buildLeafSearch<Path>(data, n, tally);
  }
};

struct McDiarmidReed {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    sift::buildMcDiarmidReed<Path>(data, n, tally);
  }
};

struct DrainLeafSearch {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    sift::drainLeafSearch<Path>(data, n, tally, [&tally](const auto& top) { tally.popped(top); });
  }
};

// The drain as the program takes it (Heap::pop): one pop at a time, each
// with the form its size alone chooses.
struct PopEach {
  template <class Path, class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    for (std::int32_t size = n; size > 0;) tally.popped(sift::pop(data, size, tally));
  }
};

// The heap rules read plainly, as heap/plain.h has them.
struct BottomUpPlain {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    plain::buildBottomUp(data, static_cast<std::size_t>(n), tally);
  }
};

struct TopDownPlain {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    plain::buildTopDown(data, static_cast<std::size_t>(n), tally);
  }
};

struct DrainPlain {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    for (std::size_t size = static_cast<std::size_t>(n); size > 0;)
      tally.popped(plain::pop(data, size, tally));
  }
};

struct LeafSearchPlain {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    plain::buildLeafSearch(data, static_cast<std::size_t>(n), tally);
  }
};

struct McDiarmidReedPlain {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    plain::buildMcDiarmidReed(data, static_cast<std::size_t>(n), tally);
  }
};

struct DrainLeafSearchPlain {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    for (std::size_t size = static_cast<std::size_t>(n); size > 0;)
      tally.popped(plain::popLeafSearch(data, size, tally));
  }
};

// The standard library's, counted as study/standard.h says.
struct StdMakeHeap {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    standard::makeHeap(data, n, tally);
  }
};

struct StdPushHeap {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    standard::pushHeaps(data, n, tally);
  }
};

struct StdPopHeap {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally& tally) {
    standard::popHeaps(data, n, tally);
  }
};

// The floor's step on one element: read it and write it back unchanged,
// through a zero that only the running program knows, so that the compiler
// cannot leave the pass out. A floating zero is -0.0, which, unlike 0.0,
// leaves every value's bits, -0.0's too; a record adds an integer zero to
// both its words, the key's bits and the payload, so that its 16 bytes
// move as one; a string is moved out and back, and its first character
// has the zero added, without which clang on libc++ leaves the loop out.
template <class T>
inline void passOver(T& element, const T& zero) {
  element += zero;
}
inline void passOver(Record& element, const Record& zero) {
  std::uint64_t words[2];
  std::memcpy(words, &element, sizeof words);
  words[0] += zero.payload;
  words[1] += zero.payload;
  std::memcpy(&element, words, sizeof words);
}
inline void passOver(std::string& element, const std::string&) {
  static volatile char zero = 0;
  std::string moved = std::move(element);
  element = std::move(moved);
  if (!element.empty()) element.front() = static_cast<char>(element.front() + zero);
}

// The zero of passOver, for T.
template <class T>
T passZero() {
  static volatile T zero = std::is_floating_point_v<T> ? T(-0.0) : T(0);
  return zero;
}
template <>
inline Record passZero<Record>() {
  return {0.0, passZero<std::uint64_t>()};
}
template <>
inline std::string passZero<std::string>() {
  return {};
}

// The floor: every element read and written back once, unchanged.
struct Pass {
  template <class T, class Tally>
  static void apply(T* data, std::int32_t n, Tally&) {
    const T zero = passZero<T>();
    for (std::int32_t i = 0; i < n; ++i) passOver(data[i], zero);
  }
};

template <class Routine, class T>
void timed(T* data, std::int32_t n) {
  Timed<T> tally;
  Routine::apply(data, n, tally);
}

template <class Routine, class T>
void observed(T* data, std::int32_t n, Observer<T>& observer) {
  Routine::apply(data, n, observer);
}

// A routine without paths, on any.
template <class Routine, class T>
void timedOn(sift::PathId, T* data, std::int32_t n) {
  timed<Routine>(data, n);
}

template <class Routine, class T>
void observedOn(sift::PathId, T* data, std::int32_t n, Observer<T>& observer) {
  observed<Routine>(data, n, observer);
}

// A routine with paths, on the path given and on the path chosen.
template <class Routine, class T>
void timedOnPath(sift::PathId path, T* data, std::int32_t n) {
  Timed<T> tally;
  sift::onPath(path, [&](auto on) { Routine::template apply<decltype(on)>(data, n, tally); });
}

template <class Routine, class T>
void observedOnPath(sift::PathId path, T* data, std::int32_t n, Observer<T>& observer) {
  sift::onPath(path, [&](auto on) { Routine::template apply<decltype(on)>(data, n, observer); });
}

template <class Routine, class T>
void timedOnChosenPath(T* data, std::int32_t n) {
  timedOnPath<Routine>(sift::chosenPath(), data, n);
}

template <class Routine, class T>
void observedOnChosenPath(T* data, std::int32_t n, Observer<T>& observer) {
  observedOnPath<Routine>(sift::chosenPath(), data, n, observer);
}

// The code of a routine with paths, and of one without, on T.
template <class Routine, class T>
constexpr Code<T> withPaths() {
  return {&timedOnChosenPath<Routine, T>, &observedOnChosenPath<Routine, T>,
          &timedOnPath<Routine, T>, &observedOnPath<Routine, T>, true};
}

template <class Routine, class T>
constexpr Code<T> withoutPaths(bool movesCounted) {
  return {&timed<Routine, T>, &observed<Routine, T>, &timedOn<Routine, T>, &observedOn<Routine, T>,
          movesCounted};
}

// The code of a method of heap/'s kernels on T.
template <class Routine, bool paths, class T>
constexpr Code<T> heapCode() {
  if constexpr (paths)
    return withPaths<Routine, T>();
  else
    return withoutPaths<Routine, T>(true);
}

template <class Routine, bool paths, class... Types>
constexpr Codes heapCodes(TypeList<Types...>) {
  return {heapCode<Routine, paths, Types>()...};
}

}  // namespace routines

// A line of kMethods for each family.
template <class Routine>
constexpr Method engineered(const char* name, bool drains, const char* plainForm,
                            const char* counterpart, const char* plainByLeafSearch = nullptr) {
  return {name,
          Family::kEngineered,
          drains,
          plainForm,
          plainByLeafSearch,
          counterpart,
          routines::heapCodes<Routine, true>(ElementTypes{})};
}

template <class Routine>
constexpr Method plainForm(const char* name, bool drains) {
  return {name,
          Family::kPlain,
          drains,
          name,
          nullptr,
          nullptr,
          routines::heapCodes<Routine, false>(ElementTypes{})};
}

// movesCounted<T> says, for each type, whether its moves are reported.
template <class Routine, template <class> class MovesCounted, class... Types>
constexpr Codes everyTypeCodes(TypeList<Types...>) {
  return {routines::withoutPaths<Routine, Types>(MovesCounted<Types>::value)...};
}

template <class T>
struct Always : std::true_type {};
template <class T>
struct Never : std::false_type {};
template <class T>
struct MakeHeapMovesCounted : std::bool_constant<standard::kMakeHeapMovesCounted<T>> {};

template <class Routine, template <class> class MovesCounted = Always>
constexpr Method standardLibrary(const char* name, bool drains) {
  return {name,
          Family::kStandardLibrary,
          drains,
          nullptr,
          nullptr,
          nullptr,
          everyTypeCodes<Routine, MovesCounted>(ElementTypes{})};
}

template <class Routine>
constexpr Method floorMethod(const char* name) {
  return {name,
          Family::kFloor,
          /*drains=*/false,
          nullptr,
          nullptr,
          nullptr,
          everyTypeCodes<Routine, Never>(ElementTypes{})};
}

inline constexpr Method kMethods[] = {
    engineered<routines::BottomUp>("bottom_up", /*drains=*/false, "bottom_up_plain",
                                   "std_make_heap"),
    engineered<routines::TopDown>("top_down", /*drains=*/false, "top_down_plain", "std_push_heap"),
    engineered<routines::Drain>("drain", /*drains=*/true, "drain_plain", "std_pop_heap",
                                "drain_leaf_search_plain"),
    engineered<routines::PopEach>("pop_each", /*drains=*/true, "drain_plain", "std_pop_heap",
                                  "drain_leaf_search_plain"),
    plainForm<routines::BottomUpPlain>("bottom_up_plain", /*drains=*/false),
    plainForm<routines::TopDownPlain>("top_down_plain", /*drains=*/false),
    plainForm<routines::DrainPlain>("drain_plain", /*drains=*/true),
    engineered<routines::LeafSearch>("leaf_search", /*drains=*/false, "leaf_search_plain",
                                     "std_make_heap"),
    engineered<routines::McDiarmidReed>("mcdiarmid_reed", /*drains=*/false, "mcdiarmid_reed_plain",
                                        "std_make_heap"),
    engineered<routines::DrainLeafSearch>("drain_leaf_search", /*drains=*/true,
                                          "drain_leaf_search_plain", "std_pop_heap"),
    plainForm<routines::LeafSearchPlain>("leaf_search_plain", /*drains=*/false),
    plainForm<routines::McDiarmidReedPlain>("mcdiarmid_reed_plain", /*drains=*/false),
    plainForm<routines::DrainLeafSearchPlain>("drain_leaf_search_plain", /*drains=*/true),
    standardLibrary<routines::StdMakeHeap, MakeHeapMovesCounted>("std_make_heap",
                                                                 /*drains=*/false),
    standardLibrary<routines::StdPushHeap>("std_push_heap", /*drains=*/false),
    standardLibrary<routines::StdPopHeap>("std_pop_heap", /*drains=*/true),
    floorMethod<routines::Pass>("pass"),
};

namespace check {

constexpr bool sameName(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

constexpr std::size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

// The place in kMethods of the method named name, or kMethodCount.
constexpr std::size_t placeOf(const char* name) {
  std::size_t i = 0;
  while (i < kMethodCount && !sameName(kMethods[i].name, name)) ++i;
  return i;
}

constexpr bool namesUnique() {
  for (std::size_t i = 0; i < kMethodCount; ++i)
    if (placeOf(kMethods[i].name) != i) return false;
  return true;
}

// Whether every engineered method's field names a method of kMethods of
// family that works as it does, on data as drawn or on a heap.
constexpr bool everyEngineeredNames(const char* Method::*field, Family family) {
  for (const Method& method : kMethods) {
    if (method.family != Family::kEngineered) continue;
    if (method.*field == nullptr) return false;
    const std::size_t named = placeOf(method.*field);
    if (named == kMethodCount || kMethods[named].family != family ||
        kMethods[named].drains != method.drains)
      return false;
  }
  return true;
}

// Whether every plainByLeafSearch that a method names is a plain method that
// drains, named by a drain.
constexpr bool plainsByLeafSearchDrain() {
  for (const Method& method : kMethods) {
    if (method.plainByLeafSearch == nullptr) continue;
    const std::size_t named = placeOf(method.plainByLeafSearch);
    if (!method.drains || named == kMethodCount || kMethods[named].family != Family::kPlain ||
        !kMethods[named].drains)
      return false;
  }
  return true;
}

constexpr bool onlyEngineeredHaveCounterparts() {
  for (const Method& method : kMethods)
    if (method.family != Family::kEngineered && method.counterpart != nullptr) return false;
  return true;
}

}  // namespace check

static_assert(check::namesUnique(), "two methods of kMethods have the same name");
static_assert(check::everyEngineeredNames(&Method::plain, Family::kPlain),
              "an engineered method of kMethods names no plain method that drains as it does: "
              "give it its plain form (heap/plain.h) and that form's line, made by plainForm()");
static_assert(check::everyEngineeredNames(&Method::counterpart, Family::kStandardLibrary) &&
                  check::onlyEngineeredHaveCounterparts(),
              "an engineered method of kMethods names no standard library method that drains as "
              "it does: name the one it is set against, such as std_make_heap for a build");
static_assert(check::plainsByLeafSearchDrain(),
              "a method's plainByLeafSearch names no plain method that drains");

// The plain method that method must match on elements of type T: itself for
// a plain one, none for the standard library's; a drain's plainByLeafSearch
// where it names one and T's drains sink by a leaf search.
template <class T>
const Method* plainFormOf(const Method& method) {
  const char* plain = sift::kPopsByLeafSearch<T> && method.plainByLeafSearch != nullptr
                          ? method.plainByLeafSearch
                          : method.plain;
  if (plain == nullptr) return nullptr;
  const std::size_t place = check::placeOf(plain);
  return place < check::kMethodCount ? &kMethods[place] : nullptr;
}

// What the study's output context says of the methods, for the tools, each
// as <method>=<name>, comma-separated, in the order of kMethods: every
// method's family ("families"), and each engineered method's plain form
// ("plain_forms") and the standard library's method it is set against
// ("counterparts").
std::string familiesContext();
std::string plainFormsContext();
std::string counterpartsContext();

// Makes values what method starts from: for a drain, the heap that
// heapbench's bottom-up build makes of them; builds take them as they are.
template <class T>
void prepare(const Method& method, std::vector<T>& values) {
  if (!method.drains) return;
  sift::NoTally tally;
  sift::buildBottomUp(values.data(), static_cast<std::int32_t>(values.size()), tally);
}

// What the timed runs of method on n elements of type T of distribution
// start from, side by side: copies of n elements each, every copy of other
// values (the sample number is its place), each prepared for method.
template <class T>
std::vector<T> makeBatch(const Method& method, Distribution distribution, std::size_t n,
                         std::size_t copies) {
  std::vector<T> batch;
  batch.reserve(copies * n);
  // Inputs alike in every sample are made and prepared once.
  const bool varies = variesBySample(distribution);
  std::vector<T> input;
  for (std::size_t c = 0; c < copies; ++c) {
    if (c == 0 || varies) {
      input = makeData<T>(distribution, n, static_cast<std::uint32_t>(c));
      prepare(method, input);
    }
    batch.insert(batch.end(), input.begin(), input.end());
  }
  return batch;
}

}  // namespace study
