// The study's element types as GoogleTest's typed tests take them, named by
// their kTypeName, and what the tests read of an element.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "study/element_types.h"

namespace tests {

template <class List>
struct GTestTypesOf;
template <class... Types>
struct GTestTypesOf<study::TypeList<Types...>> {
  using type = testing::Types<Types...>;
};
// Every element type of the study, in its order.
using ElementTypes = typename GTestTypesOf<study::ElementTypes>::type;

// Names a typed test's type as the study does.
struct TypeNames {
  template <class T>
  static std::string GetName(int) {
    return study::kTypeName<T>;
  }
};

// The key an element stands for in the study's order: a record's key, any
// other element itself.
template <class T>
const T& keyOf(const T& element) {
  return element;
}
inline double keyOf(const study::Record& element) { return element.key; }

}  // namespace tests
