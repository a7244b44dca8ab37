#include "heap/heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/bits.h"
#include "tests/cerr_capture.h"
#include "tests/fake_platform.h"
#include "timing/stopwatch.h"

namespace {

using Values = std::vector<double>;

struct BuildCase {
  const char* what;
  Values input;
  Values bottomUp;
  Values topDown;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.what; }

// Builds over a copy of input the way the benchmark does, keeping the timing
// line out of the test's output.
Values build(const Values& input, void (Heap::*method)(), std::int32_t bottomUpFlag = 0) {
  Values data = input;
  Heap heap{bottomUpFlag, static_cast<std::int32_t>(data.size()), data.data()};
  CerrCapture quiet;
  (heap.*method)();
  EXPECT_EQ(heap.size, static_cast<std::int32_t>(input.size()));
  EXPECT_EQ(heap.bottomUp, bottomUpFlag);
  return data;
}

class HeapBuild : public testing::TestWithParam<BuildCase> {};

TEST_P(HeapBuild, BottomUpGivesTheExpectedLayout) {
  EXPECT_EQ(bitsOf(build(GetParam().input, &Heap::buildBottomUp, 1)), bitsOf(GetParam().bottomUp));
}

TEST_P(HeapBuild, TopDownGivesTheExpectedLayout) {
  EXPECT_EQ(bitsOf(build(GetParam().input, &Heap::buildTopDown)), bitsOf(GetParam().topDown));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapBuild,
    testing::Values(
        BuildCase{"empty", {}, {}, {}}, BuildCase{"single", {7}, {7}, {7}},
        BuildCase{"pairOutOfOrder", {1, 2}, {2, 1}, {2, 1}},
        BuildCase{"pairEqual", {4, 4}, {4, 4}, {4, 4}},
        BuildCase{"allEqual", {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}},
        // Bottom-up raises the right one of two equal children; top-down
        // inserts the left one first and the right one then stops at its equal.
        BuildCase{"equalChildren", {1, 5, 5}, {5, 5, 1}, {5, 1, 5}},
        // -0.0 == 0.0, yet the two are told apart by their bits: a parent
        // equal to its child must stay, and so must a child equal to its parent.
        BuildCase{"signedZeros", {-0.0, 0.0, 0.0}, {-0.0, 0.0, 0.0}, {-0.0, 0.0, 0.0}},
        BuildCase{
            "equalChildrenBits", {1, -0.0, 0.0, 0.0}, {1, -0.0, 0.0, 0.0}, {1, -0.0, 0.0, 0.0}},
        BuildCase{"rightOfEqualZeros", {-1, -0.0, 0.0}, {0.0, -0.0, -1}, {-0.0, -1, 0.0}},
        BuildCase{"largerLeft", {1, 3, 2}, {3, 1, 2}, {3, 1, 2}},
        BuildCase{"largerRight", {1, 2, 3}, {3, 2, 1}, {3, 1, 2}},
        BuildCase{"alreadyHeap", {9, 5, 8, 1, 2, 7}, {9, 5, 8, 1, 2, 7}, {9, 5, 8, 1, 2, 7}},
        // A sift-down that goes two levels, and a sift-up from the deepest leaf.
        BuildCase{"deep", {0, 1, 2, 3, 4, 5, 6}, {6, 4, 5, 3, 1, 0, 2}, {6, 3, 5, 0, 2, 1, 4}}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.what); });

TEST(HeapBuild, NegativeSizeMovesNothingAndStaysNegative) {
  Values data{1, 2, 3};
  for (auto method : {&Heap::buildBottomUp, &Heap::buildTopDown}) {
    Heap heap{0, -3, data.data()};
    CerrCapture quiet;
    (heap.*method)();
    EXPECT_EQ(heap.size, -3);
    EXPECT_EQ(data, (Values{1, 2, 3}));
    EXPECT_TRUE(heap.isHeap());
  }
}

struct TimingCase {
  std::int64_t ticks;
  const char* shown;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.ticks << " ticks"; }

class HeapTimingLine : public testing::TestWithParam<TimingCase> {
 protected:
  // One reading at the reset, one at the read: each build takes GetParam().ticks.
  void SetUp() override {
    globalStopwatch.start();
    fake_platform::resetCounter(1000, GetParam().ticks);
  }
};

TEST_P(HeapTimingLine, PrintsLabelMillisecondsAndUnit) {
  Values data{2, 1, 3, 0};
  Heap heap{1, 4, data.data()};
  CerrCapture out;
  heap.buildBottomUp();
  heap.buildTopDown();
  const std::string shown = GetParam().shown;
  EXPECT_EQ(out.text(),
            "bottom-Up building: " + shown + "ms\n" + "top-down building: " + shown + "ms\n");
  EXPECT_EQ(fake_platform::counterQueries, 4);
}

// At a billion counts per second one tick is 1e-6 ms.
INSTANTIATE_TEST_SUITE_P(Durations, HeapTimingLine,
                         testing::Values(TimingCase{0, "0"}, TimingCase{1, "1e-06"},
                                         TimingCase{1526310, "1.52631"}, TimingCase{1000000, "1"},
                                         TimingCase{250000, "0.25"},
                                         TimingCase{123456789, "123.457"},
                                         TimingCase{98765432100, "98765.4"},
                                         TimingCase{1234567890123, "1.23457e+06"}));

TEST(HeapTimingLineForEmptyHeap, IsPrintedToo) {
  globalStopwatch.start();
  fake_platform::resetCounter(0, 250000);
  Heap heap{0, 0, nullptr};
  CerrCapture out;
  heap.buildTopDown();
  heap.buildBottomUp();
  EXPECT_EQ(out.text(), "top-down building: 0.25ms\nbottom-Up building: 0.25ms\n");
}

struct CheckCase {
  Values data;
  bool isHeap;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << testing::PrintToString(c.data); }

class HeapCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(HeapCheck, FindsAnyChildGreaterThanItsParent) {
  Values data = GetParam().data;
  const Heap heap{0, static_cast<std::int32_t>(data.size()), data.data()};
  EXPECT_EQ(heap.isHeap(), GetParam().isHeap);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeapCheck,
                         testing::Values(CheckCase{{}, true}, CheckCase{{1}, true},
                                         CheckCase{{5, 5, 5}, true}, CheckCase{{5, 6}, false},
                                         CheckCase{{5, 4, 6}, false},  // the right child counts
                                         CheckCase{{9, 8, 7, 1, 9}, false},        // below the root
                                         CheckCase{{9, 8, 7, 1, 2, 7, 8}, false},  // last leaf
                                         CheckCase{{9, 8, 7, 1, 2, 7, 7}, true}));

TEST(HeapCheck, LooksOnlyAtTheFirstSizeElements) {
  Values data{5, 4, 6};
  const Heap heap{0, 2, data.data()};
  EXPECT_TRUE(heap.isHeap());
}

}  // namespace

namespace {

struct PopCase {
  const char* what;
  Values heap;
  double popped;
  Values rest;  // the heap's elements after the call
};

void PrintTo(const PopCase& c, std::ostream* os) { *os << c.what; }

class HeapPop : public testing::TestWithParam<PopCase> {};

TEST_P(HeapPop, RemovesTheRootAndRestoresTheOrder) {
  Values data = GetParam().heap;
  Heap heap{0, static_cast<std::int32_t>(data.size()), data.data()};
  const double popped = heap.pop();
  EXPECT_EQ(std::signbit(popped), std::signbit(GetParam().popped));
  EXPECT_EQ(popped, GetParam().popped);
  ASSERT_EQ(heap.size, static_cast<std::int32_t>(GetParam().rest.size()));
  EXPECT_EQ(bitsOf(Values(data.begin(), data.begin() + heap.size)), bitsOf(GetParam().rest));
  // The slot given up keeps its old value.
  EXPECT_EQ(data[heap.size], GetParam().heap[heap.size]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapPop,
    testing::Values(PopCase{"single", {4}, 4, {}}, PopCase{"pair", {8, 3}, 8, {3}},
                    // Two equal children: the left one rises.
                    PopCase{"equalChildren", {9, 5, 5, 1}, 9, {5, 1, 5}},
                    PopCase{"equalChildrenBits", {9, -0.0, 0.0, -1}, 9, {-0.0, -1, 0.0}},
                    // An element equal to its larger child stays where it is.
                    PopCase{"equalToChild", {9, 0.0, -1, -0.0}, 9, {-0.0, 0.0, -1}},
                    PopCase{"deep", {9, 8, 7, 6, 5, 4, 3, 2}, 9, {8, 6, 7, 2, 5, 4, 3}},
                    PopCase{"rightChildLarger", {9, 1, 2, 0}, 9, {2, 1, 0}}),
    [](const testing::TestParamInfo<PopCase>& info) { return std::string(info.param.what); });

TEST(HeapPop, DrainsAPairLargestFirst) {
  Values data{8, 3};
  Heap heap{0, 2, data.data()};
  EXPECT_EQ(heap.pop(), 8);
  EXPECT_EQ(heap.pop(), 3);
  EXPECT_EQ(heap.size, 0);
}

TEST(HeapPop, EmptyOrNegativeSizeYieldsZeroAndChangesNothing) {
  for (std::int32_t size : {0, -1, -100}) {
    Values data{7, 6};
    Heap heap{0, size, data.data()};
    EXPECT_EQ(heap.pop(), 0.0) << "size " << size;
    EXPECT_EQ(heap.size, size);
    EXPECT_EQ(data, (Values{7, 6}));
  }
}

}  // namespace
