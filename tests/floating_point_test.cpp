// Arithmetic rounds every result to double precision, as the benchmark's
// results assume, and not to the x87 unit's 64-bit extended precision.
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// 1 + 2^-53 lies halfway between two doubles and rounds to 1, so adding 2^-53
// twice leaves 1 when each sum is rounded to double. Held to 64 bits, the
// first sum is exact and the second gives 1 + 2^-52.
constexpr double kHalfUlpOfOne = 0x1p-53;

TEST(FloatingPoint, DoubleSumsRoundToDouble) {
  volatile double one = 1.0;
  volatile double tiny = kHalfUlpOfOne;
  const double sum = (one + tiny) + tiny;
  EXPECT_EQ(sum, 1.0) << "sum - 1 = " << sum - 1.0;
}

#if defined(_WIN32) && defined(__i386__) && defined(__GNUC__)

// The x87 control word as the start-up code left it, read during static
// initialisation, before the test program's own code runs.
std::uint16_t readX87ControlWord() {
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
const std::uint16_t startupControlWord = readX87ControlWord();

// The precision-control field of the x87 control word, and its value for a
// 53-bit significand.
constexpr std::uint16_t kPrecisionMask = 0x0300;
constexpr std::uint16_t kPrecision53 = 0x0200;

TEST(FloatingPoint, X87UnitRoundsToDoubleFromStartUp) {
  EXPECT_EQ(startupControlWord & kPrecisionMask, kPrecision53)
      << "control word " << std::hex << startupControlWord;

  // The same sum on the x87 unit, kept in its registers between the steps.
  const double one = 1.0;
  const double tiny = kHalfUlpOfOne;
  double sum = 0.0;
  __asm__ volatile("fldl %1\n\tfaddl %2\n\tfaddl %2\n\tfstpl %0" : "=m"(sum) : "m"(one), "m"(tiny));
  EXPECT_EQ(sum, 1.0) << "sum - 1 = " << sum - 1.0;
}

#endif

}  // namespace
