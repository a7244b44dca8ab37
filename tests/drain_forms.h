// The pop of heap/pop.h with the form of its sift given at run time, so that
// tests can iterate sift::kDescents; a form added there without a case here
// is an error of -Wswitch.
#pragma once

#include <cstdint>

#include "heap/pop.h"

namespace tests {

template <class T, class Tally>
T popAs(sift::Descent form, T* data, std::int32_t& size, Tally& tally) {
  switch (form) {
    case sift::Descent::kBranching:
      return sift::pop<sift::Descent::kBranching>(data, size, tally);
    case sift::Descent::kBranchFree:
      return sift::pop<sift::Descent::kBranchFree>(data, size, tally);
    case sift::Descent::kBranchFreeDeep:
      return sift::pop<sift::Descent::kBranchFreeDeep>(data, size, tally);
  }
  return T{};
}

// The form's name in test messages.
inline const char* nameOf(sift::Descent form) {
  switch (form) {
    case sift::Descent::kBranching:
      return "branching";
    case sift::Descent::kBranchFree:
      return "branch-free";
    case sift::Descent::kBranchFreeDeep:
      return "branch-free, deep";
  }
  return "?";
}

}  // namespace tests
