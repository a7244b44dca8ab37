// The inputs the study measures on: the distributions of values and the sizes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "study/element_types.h"

namespace study {

// Each input is a sequence of keys; every element type stands for the same
// keys (see makeData), so an input means the same on every type.
enum class Distribution {
  kRand15,      // uniform integers 0..32767, the range of the original platform's rand()
  kRand31,      // uniform integers 0..2^31-1, the range of glibc's rand()
  kGauss,       // near normal (twelve uniforms summed), mean 0, spread 1: ties almost never
  kAscending,   // 0, 1, 2, ...: every insertion rises to the root
  kDescending,  // n-1, n-2, ...: already a heap, nothing moves
  kEqual,       // one key throughout: every tie rule at once
  kFour,        // uniform over 0, 1, 2, 3: ties everywhere
  kOrgan,       // a pipe organ: 0, 1, 2, ... up to the middle, then down again
  kHeaped,      // rand31's keys in max-heap order, as the plain bottom-up build leaves them
  kSixteen,     // uniform over 0..15: few distinct keys, spread at random
};

inline constexpr Distribution kDistributions[] = {
    Distribution::kRand15,    Distribution::kRand31,     Distribution::kGauss,
    Distribution::kAscending, Distribution::kDescending, Distribution::kEqual,
    Distribution::kFour,      Distribution::kOrgan,      Distribution::kHeaped,
    Distribution::kSixteen};

// The distribution's name in benchmark names: rand15, rand31, ascending, ...
const char* nameOf(Distribution distribution);

// Whether the distribution's samples differ: not for the ordered and
// constant ones, which are the same in every sample.
bool variesBySample(Distribution distribution);

// The keys of n values of the distribution as doubles, the same for the same
// arguments on every platform, so that every method is measured on the same
// data. Each sample number gives other random keys (the ordered and constant
// distributions are the same for all).
std::vector<double> makeKeys(Distribution distribution, std::size_t n, std::uint32_t sample = 0);

// The element of each type that a key of the distribution, at place index
// of its input, stands for. Every one keeps the keys' order, so ties,
// runs and heap order stay what they are; where a type's range is narrower
// than the keys', as noted, some distinct keys become one.
inline double elementOf(double key, Distribution, std::size_t, TypeTag<double>) { return key; }
// Rounded to the nearest float: rand31's keys above 2^24 lose their lowest
// bits (ties become less rare), gauss keeps 24 bits of its 36.
inline float elementOf(double key, Distribution, std::size_t, TypeTag<float>) {
  return static_cast<float>(key);
}
// The integer keys as they are; gauss, whose keys are multiples of 2^-32
// between -6 and 6, scaled by 2^28 and rounded down, to within the range.
inline std::int32_t elementOf(double key, Distribution distribution, std::size_t,
                              TypeTag<std::int32_t>) {
  return static_cast<std::int32_t>(
      distribution == Distribution::kGauss ? std::floor(key * 268435456.0) : key);
}
// The integer keys as they are; gauss's shifted by 6 and scaled by 2^32:
// every key exactly, none below 0.
inline std::uint64_t elementOf(double key, Distribution distribution, std::size_t,
                               TypeTag<std::uint64_t>) {
  return static_cast<std::uint64_t>(
      distribution == Distribution::kGauss ? (key + 6.0) * 4294967296.0 : key);
}
// The key, with its place in the input as payload.
inline Record elementOf(double key, Distribution, std::size_t index, TypeTag<Record>) {
  return {key, index};
}

// Strings that stand for keys, ordered as the keys are: the same string for
// the same key, and for distinct keys distinct strings, 8 to 40 bytes long,
// drawn (from sample's stream) so that many share a long prefix.
std::vector<std::string> stringsOf(const std::vector<double>& keys, std::uint32_t sample);

// n elements of type T of the distribution: makeKeys's keys as T (see
// elementOf and stringsOf).
template <class T = double>
std::vector<T> makeData(Distribution distribution, std::size_t n, std::uint32_t sample = 0) {
  std::vector<double> keys = makeKeys(distribution, n, sample);
  if constexpr (std::is_same_v<T, double>) {
    return keys;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return stringsOf(keys, variesBySample(distribution) ? sample : 0);
  } else {
    std::vector<T> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      values.push_back(elementOf(keys[i], distribution, i, TypeTag<T>{}));
    return values;
  }
}

// How many samples of n values a benchmark's timed runs cycle through.
std::size_t poolSamples(std::size_t n);

// The branch scrub of Pool::refill: a stretch of unforeseeable branches.
class Scrub {
 public:
  void run();
  std::size_t runs() const { return runs_; }

 private:
  std::uint64_t bits_ = 0x9E3779B97F4A7C15u;  // random bits, never repeating a stretch
  volatile std::uint64_t kept_ = 0;           // what the branches store, so that they are kept
  std::size_t runs_ = 0;
};

// Elements of a pool are copied this many at a time at least, so that the
// pauses are rare next to the work measured.
inline constexpr std::size_t kBatchElements = std::size_t{1} << 16;

// What a benchmark's timed runs start from: the samples of pool, n elements
// each, copied in turn into work arrays while the clock is paused, cycling.
// Small arrays are copied many at a time, so that the pauses are rare next
// to the work measured. Where every sample is the same, each refill also
// overwrites the branch predictor's memory of the runs before it with a
// stretch of unforeseeable branches.
template <class T>
class Pool {
 public:
  // pool holds whole samples, one at least.
  Pool(std::vector<T> pool, std::size_t n, bool scrub)
      : pool_(std::move(pool)),
        n_(n),
        samples_(n == 0 ? 1 : pool_.size() / n),
        arrays_(std::max<std::size_t>(1, n == 0 ? 1 : kBatchElements / n)),
        work_(arrays_ * n),
        scrub_(scrub) {}
  // Copies the next samples into the work arrays, and scrubs if asked to.
  void refill() {
    for (std::size_t i = 0; i < arrays_; ++i) {
      std::copy_n(pool_.begin() + static_cast<std::ptrdiff_t>(next_ * n_), n_, array(i));
      next_ = (next_ + 1) % samples_;
    }
    if (scrub_) scrubbing_.run();
  }
  std::size_t arrays() const { return arrays_; }  // work arrays per refill
  T* array(std::size_t i) { return work_.data() + i * n_; }
  std::size_t scrubs() const { return scrubbing_.runs(); }

 private:
  std::vector<T> pool_;
  std::size_t n_;
  std::size_t samples_;
  std::size_t arrays_;
  std::vector<T> work_;
  std::size_t next_ = 0;  // the sample the next refill starts at
  bool scrub_;
  Scrub scrubbing_;
};

// The sizes measured: every power of two from 2^4 to 2^24, and exampleCount,
// the benchmark run's, in increasing order.
std::vector<std::int32_t> studySizes();

}  // namespace study
