// The study's method of a given name, for tests that name one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "study/methods.h"

inline const study::Method& methodNamed(const std::string& name) {
  for (const study::Method& method : study::kMethods)
    if (name == method.name) return method;
  ADD_FAILURE() << "no method " << name;
  return study::kMethods[0];
}
