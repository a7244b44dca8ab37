// Prints the counters that each of the study's methods must report, one line
// for each method and counter: "<method> <counter> 1" where the study must
// report it, "... 0" where it must not. Every method reports its time and its
// comparisons; those that follow the heap rules, their exchanges; and those
// whose counting run counts moves, its moves. tests/check_study_counters.cmake
// holds the study's output to them.
#include <cstdio>

#include "study/counts.h"
#include "study/methods.h"
#include "study/workload.h"

int main() {
  for (const study::Method& method : study::kMethods) {
    // Random values, on which every method that counts its moves makes some.
    const bool movesCounted =
        study::countOperations(method, study::makeData(study::Distribution::kRand15, 16)).moves > 0;
    const struct {
      const char* name;
      bool reported;
    } counters[] = {
        {"time_per_element", true},
        {"comparisons_per_element", true},
        {"exchanges_per_element", method.followsHeapRules()},
        {"moves_per_element", movesCounted},
    };
    for (const auto& counter : counters)
      std::printf("%s %s %d\n", method.name, counter.name, counter.reported ? 1 : 0);
  }
  return 0;
}
