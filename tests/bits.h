// Elements compared by their bits, so that a swap of -0.0 and 0.0, which ==
// cannot see, still shows, and NaNs compare at all: the tie rules of the heap
// are observable this way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "study/element_types.h"

inline std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
  return bits;
}

// Elements of any of the study's types as bits: a floating value's bits, a
// record's key's bits with its payload; integers and strings as they are.
inline std::vector<std::uint64_t> elementBits(const std::vector<double>& values) {
  return bitsOf(values);
}

inline std::vector<std::uint32_t> elementBits(const std::vector<float>& values) {
  std::vector<std::uint32_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

inline std::vector<std::pair<std::uint64_t, std::uint64_t>> elementBits(
    const std::vector<study::Record>& values) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bits(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::memcpy(&bits[i].first, &values[i].key, sizeof(double));
    bits[i].second = values[i].payload;
  }
  return bits;
}

template <class T>
const std::vector<T>& elementBits(const std::vector<T>& values) {
  return values;
}
