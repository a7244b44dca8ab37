#include "heap/report_line.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "tests/piece_recorder.h"

namespace {

// A locale that writes numbers as some users' do: decimal comma, grouped digits.
struct CommaPunctuation : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class ReportLineTest : public testing::Test {
 protected:
  void SetUp() override { saved_ = std::cerr.rdbuf(&recorder_); }
  void TearDown() override { std::cerr.rdbuf(saved_); }

  PieceRecorder recorder_;
  std::streambuf* saved_ = nullptr;
};

TEST_F(ReportLineTest, WritesFloatsAsTheStreamDoesByDefaultInOnePiece) {
  const float values[] = {
      0.0f,  1.52631f,   0.25f, 123456.7f, 1234567.0f,
      1e-6f, 0.0001234f, 3.0f,  1.0e20f,   std::numeric_limits<float>::infinity()};
  for (float v : values) {
    std::ostringstream expected;
    expected << "label: " << v << "ms\n";
    recorder_.pieces.clear();
    ReportLine() << "label: " << v << "ms\n";
    ASSERT_EQ(recorder_.pieces.size(), 1u) << v;
    EXPECT_EQ(recorder_.pieces[0], expected.str());
  }
}

TEST_F(ReportLineTest, IgnoresTheUsersLocale) {
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
  ReportLine() << 66666 << " " << 0.25f << "\n";
  std::locale::global(saved);
  ASSERT_EQ(recorder_.pieces.size(), 1u);
  EXPECT_EQ(recorder_.pieces[0], "66666 0.25\n");
}

TEST_F(ReportLineTest, HandsOnALineLongerThanItsBufferInFull) {
  const std::string longLine = std::string(1000, 'x') + "\n";
  ReportLine() << longLine;
  std::string received;
  for (const std::string& piece : recorder_.pieces) received += piece;
  EXPECT_EQ(received, longLine);
}

}  // namespace
