#include "study/workload.h"

#include <algorithm>
#include <random>
#include <utility>

#include "heap/example_count.h"
#include "heap/plain.h"
#include "heap/tally.h"

namespace study {

namespace {

// Any fixed seed does; mt19937's output is the same on every platform.
constexpr std::uint32_t kSeed = 5489;

// A pool holds at least this many elements: four times the most that the
// branch predictor was seen to learn the builds' branches of (docs/study.md).
constexpr std::size_t kPoolElements = std::size_t{1} << 20;

// Rounds of two unforeseeable branches each per scrub: where the time of a
// repeated ascending drain stopped rising (docs/study.md).
constexpr std::size_t kScrubRounds = std::size_t{1} << 18;

// Strings' lengths, and the letters each has of its own after its stem.
constexpr std::size_t kShortestString = 8;
constexpr std::size_t kLongestString = 40;
constexpr std::size_t kOwnLetters = 4;

// The strings' own stream: another seed than the keys'.
constexpr std::uint32_t kStringSeed = 0x5EED5;

}  // namespace

const char* nameOf(Distribution distribution) {
  switch (distribution) {
    case Distribution::kRand15:
      return "rand15";
    case Distribution::kRand31:
      return "rand31";
    case Distribution::kGauss:
      return "gauss";
    case Distribution::kAscending:
      return "ascending";
    case Distribution::kDescending:
      return "descending";
    case Distribution::kEqual:
      return "equal";
    case Distribution::kFour:
      return "four";
    case Distribution::kOrgan:
      return "organ";
    case Distribution::kHeaped:
      return "heaped";
    case Distribution::kSixteen:
      return "sixteen";
  }
  return "unknown";
}

bool variesBySample(Distribution distribution) {
  switch (distribution) {
    case Distribution::kAscending:
    case Distribution::kDescending:
    case Distribution::kEqual:
    case Distribution::kOrgan:
      return false;
    case Distribution::kRand15:
    case Distribution::kRand31:
    case Distribution::kGauss:
    case Distribution::kFour:
    case Distribution::kHeaped:
    case Distribution::kSixteen:
      return true;
  }
  return true;
}

std::vector<double> makeKeys(Distribution distribution, std::size_t n, std::uint32_t sample) {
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
      case Distribution::kHeaped:
        values[i] = draw(31);
        break;
      case Distribution::kGauss: {
        // Twelve uniform values in (0, 1), (b + 1/2) / 2^32 each, summed, less
        // six: mean 0, variance 1, and as near to normal as the study needs.
        // Integer sums only, exact on every platform, where the C library's
        // logarithms and cosines may round differently.
        std::uint64_t sum = 6;
        for (int k = 0; k < 12; ++k) sum += bits();
        const double scale = 4294967296.0;  // 2^32
        values[i] = (static_cast<double>(sum) - 6.0 * scale) / scale;
        break;
      }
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
      case Distribution::kOrgan:
        values[i] = static_cast<double>(std::min(i, n - 1 - i));
        break;
      case Distribution::kSixteen:
        values[i] = draw(4);
        break;
    }
  }
  if (distribution == Distribution::kHeaped) {
    sift::NoTally tally;
    plain::buildBottomUp(values.data(), n, tally);
  }
  return values;
}

std::vector<std::string> stringsOf(const std::vector<double>& keys, std::uint32_t sample) {
  std::vector<double> distinct(keys);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // As many distinct strings as keys, sorted: the k-th least key stands for
  // the k-th least string. Each is 8 to 40 letters long, a stem of 4 letters
  // or more that it shares with every other string up to the shorter stem's
  // length (a prefix of one root), then letters of its own, 4 at least.
  std::mt19937 bits(kStringSeed + sample);
  const auto letter = [&bits] { return static_cast<char>('a' + bits() % 26); };
  std::string root;
  for (std::size_t i = 0; i < kLongestString - kOwnLetters; ++i) root += letter();
  std::vector<std::string> drawn;
  while (drawn.size() < distinct.size()) {
    for (std::size_t i = drawn.size(); i < distinct.size(); ++i) {
      const std::size_t length = kShortestString + bits() % (kLongestString - kShortestString + 1);
      const std::size_t stem = kOwnLetters + bits() % (length - 2 * kOwnLetters + 1);
      std::string drawnOne = root.substr(0, stem);
      while (drawnOne.size() < length) drawnOne += letter();
      drawn.push_back(std::move(drawnOne));
    }
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
  }
  std::vector<std::string> strings;
  strings.reserve(keys.size());
  for (double key : keys)
    strings.push_back(drawn[static_cast<std::size_t>(
        std::lower_bound(distinct.begin(), distinct.end(), key) - distinct.begin())]);
  return strings;
}

std::size_t poolSamples(std::size_t n) {
  if (n == 0) return 2;
  // Two at least, so that no run starts from the values of the run before.
  return std::max<std::size_t>(2, (kPoolElements + n - 1) / n);
}

void Scrub::run() {
  // Branches on fresh random bits, each taken half the time; the stores to
  // a volatile make the compiler branch rather than select.
  for (std::size_t round = 0; round < kScrubRounds; ++round) {
    bits_ ^= bits_ << 13;
    bits_ ^= bits_ >> 7;
    bits_ ^= bits_ << 17;
    if (bits_ & 1) kept_ = bits_;
    if (bits_ & 2) kept_ = ~bits_;
  }
  ++runs_;
}

std::vector<std::int32_t> studySizes() {
  std::vector<std::int32_t> sizes;
  for (int exponent = 4; exponent <= 24; ++exponent) sizes.push_back(std::int32_t{1} << exponent);
  sizes.push_back(exampleCount);  // the benchmark run's
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

}  // namespace study
