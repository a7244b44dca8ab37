// heapbench-study's command line: the runs it refuses before the library
// starts, the flags as the library reads them, its usage text from the
// study's own lists, and the output file it removes when nothing ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "study/command_line.h"
#include "study/methods.h"
#include "study/workload.h"
#include "tests/temp_dir.h"

namespace {

const char* noEnvironment(const char*) { return nullptr; }

// BENCHMARK_MIN_TIME=inf, as a shell might have left it.
const char* infiniteMinTime(const char* name) {
  return std::strcmp(name, "BENCHMARK_MIN_TIME") == 0 ? "inf" : nullptr;
}

std::optional<std::string> check(std::vector<const char*> args,
                                 study::Environment environment = noEnvironment) {
  args.insert(args.begin(), "heapbench-study");
  return study::checkArguments(static_cast<int>(args.size()), args.data(), environment);
}

TEST(StudyCommandLine, RefusesWhatItCannotHonourNamingTheValueAsGiven) {
  const std::vector<std::vector<const char*>> refused = {
      {"--benchmark_min_time=inf"},
      {"--benchmark_min_time=nan"},
      {"--benchmark_min_time=0"},
      {"--benchmark_min_time=-1"},
      {"--benchmark_min_time="},
      {"--benchmark_min_time=1e-9"},
      {"--benchmark_min_time=0.0009"},
      {"--benchmark_min_time=0.5", "--benchmark_min_time=inf"},  // the last one counts
      {"--benchmark_min_warmup_time=inf"},
      {"--benchmark_min_warmup_time=-0.1"},
      {"--benchmark_repetitions=0"},
      {"--benchmark_repetitions=-1"},
      {"--benchmark_format=xml"},
      {"--benchmark_out_format=xml"},
      {"--benchmark_format="},
      {"--benchmark_format=JSON"},
  };
  for (const std::vector<const char*>& args : refused) {
    const std::optional<std::string> problem = check(args);
    ASSERT_TRUE(problem) << args.back();
    EXPECT_EQ(problem->rfind(args.back(), 0), 0u) << *problem;
    EXPECT_EQ(problem->find('\n'), std::string::npos) << *problem;
  }
}

TEST(StudyCommandLine, LetsThroughWhatTheLibraryHonoursOrRefusesItself) {
  const std::vector<std::vector<const char*>> accepted = {
      {},
      {"--benchmark_min_time=0.001"},
      {"--benchmark_min_time=0.5"},
      {"--benchmark_min_time=1e3"},
      {"--benchmark_min_time=inf", "--benchmark_min_time=0.05"},
      {"--benchmark_min_time=abc"},  // not a number: the library refuses it as a flag
      {"--benchmark_min_warmup_time=0"},
      {"--benchmark_repetitions=1"},
      {"--benchmark_repetitions=21"},
      {"--benchmark_format=console", "--benchmark_out_format=json"},
      {"--benchmark_format=csv"},
      {"--benchmark_filter=/16$", "--benchmark_out=study.json"},
      {"-benchmark_min_time=inf"},  // not a flag of the library's
  };
  for (const std::vector<const char*>& args : accepted) {
    const std::optional<std::string> problem = check(args);
    EXPECT_FALSE(problem) << *problem;
  }
}

TEST(StudyCommandLine, ReadsTheEnvironmentWhereTheCommandLineIsSilent) {
  const std::optional<std::string> problem = check({}, infiniteMinTime);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->rfind("BENCHMARK_MIN_TIME=inf", 0), 0u) << *problem;
  EXPECT_FALSE(check({"--benchmark_min_time=0.5"}, infiniteMinTime));

  const char* args[] = {"heapbench-study", "--benchmark_repetitions=7"};
  EXPECT_EQ(study::repetitions(2, args, noEnvironment), 7);
  EXPECT_EQ(study::repetitions(1, args, noEnvironment), 1);
}

// Whether word stands in text on its own, not as part of a longer name.
bool showsWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^_a-z0-9])" + word + "($|[^_a-z0-9])"));
}

TEST(StudyUsage, NamesEveryMethodInputAndSizeOfTheStudysOwnLists) {
  const std::string text = study::usage();
  EXPECT_EQ(text.rfind("heapbench-study: ", 0), 0u);
  for (const study::Method& method : study::kMethods)
    EXPECT_TRUE(showsWord(text, method.name)) << method.name;
  for (study::Distribution distribution : study::kDistributions)
    EXPECT_TRUE(showsWord(text, study::nameOf(distribution))) << study::nameOf(distribution);
  for (std::int32_t n : study::studySizes()) EXPECT_TRUE(showsWord(text, std::to_string(n))) << n;
  const std::size_t benchmarks =
      std::size(study::kMethods) * std::size(study::kDistributions) * study::studySizes().size();
  EXPECT_NE(text.find(std::to_string(benchmarks) + " benchmarks"), std::string::npos);
}

TEST(StudyNothingRan, RemovesOnlyAnEmptyRegularOutputFile) {
  const TempDir dir;
  const std::string empty = dir.file("empty.json");
  const std::string full = dir.file("full.json");
  std::ofstream(empty).close();
  std::ofstream(full) << "{}";
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);

  const std::string said = study::nothingRan("nomatch", study::FlagValue{empty, "--x=" + empty});
  EXPECT_EQ(said.rfind("nothing ran", 0), 0u) << said;
  EXPECT_NE(said.find("nomatch"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(empty));
  for (const std::string& kept : {full, folder}) {
    study::nothingRan("nomatch", study::FlagValue{kept, "--x=" + kept});
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  }
  EXPECT_EQ(study::nothingRan("nomatch", std::nullopt).find('\n'), std::string::npos);
}

}  // namespace
