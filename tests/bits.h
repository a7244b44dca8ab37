// Doubles compared by their bits, so that a swap of -0.0 and 0.0, which ==
// cannot see, still shows: the tie rules of the heap are observable this way.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
  return bits;
}
