// Every instruction set's path of heap/simd.h that this build compiles, held
// to the standard library's bits for every operation: the sifts' tie rules
// rest on each giving the same results, ties, signed zeros and NaNs included;
// and the vector check of risers held to the scalar rule on each type.
#include "heap/simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "heap/cpu.h"
#include "heap/tie_rules.h"
#include "heap/vector_checks.h"
#include "tests/bits.h"
#include "tests/path_name.h"

namespace {

template <class List>
struct AsTypes;
template <class... Paths>
struct AsTypes<sift::PathList<Paths...>> {
  using type = testing::Types<Paths...>;
};

struct PathName {
  template <class Path>
  static std::string GetName(int) {
    return tests::pathTestName(sift::PathId::of<Path>());
  }
};

template <class Path>
class SimdPath : public testing::Test {
 protected:
  void SetUp() override {
    if (!sift::runsHere(sift::PathId::of<Path>()))
      GTEST_SKIP() << "this CPU does not run " << Path::kName;
  }

  // Equal values, zeros of either sign, infinities and NaNs of either sign
  // and another payload, beside a few ordinary values.
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::nan(""),
                                      -std::nan(""),
                                      std::nan("7")};

  using Pair = typename Path::Pair;
  static_assert(sizeof(Pair) == 2 * sizeof(double), "a pair is two doubles, first lane first");

  static std::vector<double> lanes(Pair pair) {
    std::vector<double> both(2);
    std::memcpy(both.data(), &pair, sizeof pair);
    return both;
  }
};

TYPED_TEST_SUITE(SimdPath, typename AsTypes<sift::CompiledPaths>::type, PathName);

TYPED_TEST(SimdPath, MaxAndMinGiveTheStandardLibrarysBits) {
  for (double a : this->values)
    for (double b : this->values) {
      EXPECT_EQ(bitsOf({TypeParam::maxOf(a, b)}), bitsOf({std::max(a, b)})) << a << " max " << b;
      EXPECT_EQ(bitsOf({TypeParam::minOf(a, b)}), bitsOf({std::min(a, b)})) << a << " min " << b;
    }
}

// Every operation on pairs, for every choice of the four lanes: each lane
// as the standard library's max or the built-in < would have it.
TYPED_TEST(SimdPath, PairOperationsWorkLaneByLaneAsTheStandardLibrary) {
  using Pair = typename TypeParam::Pair;
  for (double a0 : this->values)
    for (double a1 : this->values)
      for (double b0 : this->values)
        for (double b1 : this->values) {
          // Loaded from odd slots, as the sifts load them, unaligned.
          const double memory[] = {0.0, a0, a1, b0, b1};
          const Pair a = TypeParam::loadPair(memory + 1), b = TypeParam::loadPair(memory + 3);
          const std::string where = testing::PrintToString(std::vector<double>{a0, a1, b0, b1});
          ASSERT_EQ(bitsOf(this->lanes(a)), bitsOf({a0, a1})) << "load " << where;
          ASSERT_EQ(bitsOf(this->lanes(TypeParam::firsts(a, b))), bitsOf({a0, b0})) << where;
          ASSERT_EQ(bitsOf(this->lanes(TypeParam::seconds(a, b))), bitsOf({a1, b1})) << where;
          ASSERT_EQ(bitsOf(this->lanes(TypeParam::maxOf(a, b))),
                    bitsOf({std::max(a0, b0), std::max(a1, b1)}))
              << "max " << where;
          ASSERT_EQ(TypeParam::lessBits(a, b), (a0 < b0 ? 1u : 0u) | (a1 < b1 ? 2u : 0u))
              << "lessBits " << where;
          ASSERT_EQ(TypeParam::neitherLess(a, b), !(a0 < b0) && !(a1 < b1))
              << "neitherLess " << where;
        }
}

// Each value of T that a vector form could get wrong: ties, the least and
// the greatest, values that differ in the top bit alone, and for floating
// types zeros of either sign, infinities and NaNs.
template <class T>
std::vector<T> edgesOf() {
  using Limits = std::numeric_limits<T>;
  if constexpr (std::is_floating_point<T>::value) {
    return {T(0),
            -T(0),
            T(1),
            -T(1),
            Limits::denorm_min(),
            Limits::max(),
            Limits::lowest(),
            Limits::infinity(),
            -Limits::infinity(),
            Limits::quiet_NaN(),
            -Limits::quiet_NaN()};
  } else {
    using Bits = std::make_unsigned_t<T>;
    constexpr Bits top = Bits{1} << (sizeof(T) * 8 - 1);  // the sign bit, or the top bit
    return {Limits::min(), T(Limits::min() + 1), T(0),         T(1), T(top), T(top + 1),
            T(top - 1),    T(Limits::max() - 1), Limits::max()};
  }
}

// risers on Path gives, for eight children drawn from edgesOf<T>() and their
// four parents, the bits of the scalar rule, whatever form T takes there.
template <class Path, class T>
void expectRisersAsTheScalarRule() {
  const std::vector<T> edges = edgesOf<T>();
  std::mt19937 rng(17);
  std::uniform_int_distribution<std::size_t> draw(0, edges.size() - 1);
  T data[15];  // parents in slots 3..6, their children in 7..14
  for (int trial = 0; trial < 2000; ++trial) {
    for (T& value : data) value = edges[draw(rng)];
    unsigned expected = 0;
    for (int k = 0; k < 8; ++k)
      if (sift::TopDownTies::passes(data[(7 + k - 1) / 2], data[7 + k])) expected |= 1u << k;
    ASSERT_EQ((sift::risers<sift::TopDownTies, Path>(data, 7)), expected)
        << testing::PrintToString(std::vector<T>(data, data + 15));
  }
}

TYPED_TEST(SimdPath, RisersAreTheChildrenThatPassTheirParentsOnEveryType) {
  expectRisersAsTheScalarRule<TypeParam, double>();
  expectRisersAsTheScalarRule<TypeParam, float>();
  expectRisersAsTheScalarRule<TypeParam, std::int32_t>();
  expectRisersAsTheScalarRule<TypeParam, std::uint64_t>();
}

}  // namespace
