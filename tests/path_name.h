// A path's name as the tests' names carry it: with the reason the cases are
// skipped where this CPU does not run the path.
#pragma once

#include <string>

#include "heap/cpu.h"

namespace tests {

inline std::string pathTestName(sift::PathId path) {
  return std::string(sift::nameOf(path)) + (sift::runsHere(path) ? "" : "_NotRunByThisCpu");
}

}  // namespace tests
