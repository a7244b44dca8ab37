#include "study/workload.h"

#include <algorithm>
#include <random>

#include "heap/example_count.h"

namespace study {

namespace {

// Any fixed seed does; mt19937's output is the same on every platform.
constexpr std::uint32_t kSeed = 5489;

}  // namespace

const char* nameOf(Distribution distribution) {
  switch (distribution) {
    case Distribution::kRand15:
      return "rand15";
    case Distribution::kRand31:
      return "rand31";
    case Distribution::kAscending:
      return "ascending";
    case Distribution::kDescending:
      return "descending";
    case Distribution::kEqual:
      return "equal";
    case Distribution::kFour:
      return "four";
  }
  return "unknown";
}

std::vector<double> makeData(Distribution distribution, std::size_t n, std::uint32_t sample) {
  std::vector<double> values(n);
  std::mt19937 bits(kSeed + sample);
  // The top bits of each 32-bit draw, taken by shifting, are uniform over
  // their range: no distribution object, whose results differ between
  // standard libraries.
  const auto draw = [&](int width) { return static_cast<double>(bits() >> (32 - width)); };
  for (std::size_t i = 0; i < n; ++i) {
    switch (distribution) {
      case Distribution::kRand15:
        values[i] = draw(15);
        break;
      case Distribution::kRand31:
        values[i] = draw(31);
        break;
      case Distribution::kAscending:
        values[i] = static_cast<double>(i);
        break;
      case Distribution::kDescending:
        values[i] = static_cast<double>(n - 1 - i);
        break;
      case Distribution::kEqual:
        values[i] = 1.0;
        break;
      case Distribution::kFour:
        values[i] = draw(2);
        break;
    }
  }
  return values;
}

std::vector<std::int32_t> studySizes() {
  std::vector<std::int32_t> sizes;
  for (int exponent = 4; exponent <= 24; ++exponent) sizes.push_back(std::int32_t{1} << exponent);
  sizes.push_back(exampleCount);  // the benchmark run's
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

}  // namespace study
