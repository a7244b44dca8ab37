#include "study/methods.h"

namespace study {

namespace {

// <method>=<value> of every method of kMethods whose value is not null,
// comma-separated.
std::string listed(const char* (*valueOf)(const Method&)) {
  std::string list;
  for (const Method& method : kMethods)
    if (const char* value = valueOf(method))
      list += (list.empty() ? "" : ",") + std::string(method.name) + "=" + value;
  return list;
}

}  // namespace

std::string familiesContext() {
  return listed([](const Method& method) { return nameOf(method.family); });
}

std::string plainFormsContext() {
  return listed([](const Method& method) {
    return method.family == Family::kEngineered ? method.plain : nullptr;
  });
}

std::string counterpartsContext() {
  return listed([](const Method& method) { return method.counterpart; });
}

}  // namespace study
