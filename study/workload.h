// The inputs the study measures on: the distributions of values and the sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace study {

enum class Distribution {
  kRand15,      // uniform integers 0..32767, the range of the original platform's rand()
  kRand31,      // uniform integers 0..2^31-1, the range of glibc's rand()
  kAscending,   // 0, 1, 2, ...: every insertion rises to the root
  kDescending,  // n-1, n-2, ...: already a heap, nothing moves
  kEqual,       // one value throughout: every tie rule at once
  kFour,        // uniform over 0, 1, 2, 3: ties everywhere
};

inline constexpr Distribution kDistributions[] = {
    Distribution::kRand15,     Distribution::kRand31, Distribution::kAscending,
    Distribution::kDescending, Distribution::kEqual,  Distribution::kFour};

// The distribution's name in benchmark names: rand15, rand31, ascending, ...
const char* nameOf(Distribution distribution);

// n values of the distribution, the same for the same arguments on every
// platform, so that every method is measured on the same data. Each sample
// number gives other random values (the ordered and constant distributions
// are the same for all).
std::vector<double> makeData(Distribution distribution, std::size_t n, std::uint32_t sample = 0);

// The sizes measured: every power of two from 2^4 to 2^24, and exampleCount,
// the benchmark run's, in increasing order.
std::vector<std::int32_t> studySizes();

}  // namespace study
