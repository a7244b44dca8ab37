// Prints the counters that each of the study's methods must report on each
// element type, one line for each method, type and counter:
// "<benchmark name's start> <counter> 1" where the study must report it, "... 0" where it
// must not, the start being <method> on doubles and <type>/<method> on the
// others. Every method reports its time and its
// comparisons; those that follow the heap rules, their exchanges; and those
// whose counting run counts moves, its moves. tests/check_study_counters.cmake
// holds the study's output to them.
#include <cstdio>
#include <string>

#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"

// The lines of method on elements of type T.
template <class T>
void print(const study::Method& method) {
  // Random values, on which every method that counts its moves makes some.
  const bool movesCounted =
      study::countOperations(method, study::makeData<T>(study::Distribution::kRand15, 16)).moves >
      0;
  const struct {
    const char* name;
    bool reported;
  } counters[] = {
      {"time_per_element", true},
      {"comparisons_per_element", true},
      {"exchanges_per_element", method.followsHeapRules()},
      {"moves_per_element", movesCounted},
  };
  const std::string start = study::namePrefix(study::kTypeName<T>) + method.name;
  for (const auto& counter : counters)
    std::printf("%s %s %d\n", start.c_str(), counter.name, counter.reported ? 1 : 0);
}

int main() {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    for (const study::Method& method : study::kMethods) print<T>(method);
  });
  return 0;
}
