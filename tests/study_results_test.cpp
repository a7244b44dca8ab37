// What the study keeps of a run: its results file, put in place only when
// whole, and the checks that stop a run whose method does not do its job.
#include <gtest/gtest.h>
#ifdef __linux__
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "study/counts.h"
#include "study/methods.h"
#include "study/results_file.h"
#include "tests/method_named.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t filesIn(const TempDir& dir) {
  const fs::directory_iterator listed(dir.path());
  return static_cast<std::size_t>(std::distance(begin(listed), end(listed)));
}

// (Windows keeps no such permissions but read-only.)
TEST(StudyResultsFile, ReplacesTheFileOnlyWhenCommittedKeepingItsPermissions) {
  const TempDir dir;
  const std::string named = dir.file("study.json");
  std::ofstream(named) << "old";
  fs::permissions(named, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    study::ResultsFile results(named);
    ASSERT_FALSE(results.open());
    results.stream() << "new";
    EXPECT_EQ(slurp(named), "old");
    EXPECT_EQ(filesIn(dir), 2u);
    ASSERT_FALSE(results.commit());
  }
  EXPECT_EQ(slurp(named), "new");
  EXPECT_EQ(filesIn(dir), 1u);
#ifndef _WIN32
  EXPECT_EQ(fs::status(named).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  {
    study::ResultsFile results(named);
    ASSERT_FALSE(results.open());
    results.stream() << "unfinished";
  }
  EXPECT_EQ(slurp(named), "new");
  EXPECT_EQ(filesIn(dir), 1u);
}

#ifdef __linux__
// A file that may not be written stays, however writable its folder.
TEST(StudyResultsFile, LeavesAFileThatMayNotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const TempDir dir;
  const std::string named = dir.file("study.json");
  std::ofstream(named) << "old";
  fs::permissions(named, fs::perms::owner_read);
  study::ResultsFile results(named);
  EXPECT_EQ(results.open(), "cannot write the results to " + named);
  EXPECT_EQ(slurp(named), "old");
  EXPECT_EQ(filesIn(dir), 1u);
}

TEST(StudyResultsFile, SaysSoWhereTheResultsCannotBeWrittenWhole) {
  study::ResultsFile results("/dev/full");
  ASSERT_FALSE(results.open());
  results.stream() << std::string(100000, 'x');
  const std::optional<std::string> problem = results.commit();
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem, "the results could not be written whole to /dev/full");
}
#endif

// A build that leaves its input as it was, and a drain that pops smallest
// first: neither does its job on ascending values, of any type.
TEST(StudyChecks, StopAMethodThatDoesNotDoItsJob) {
  study::forEachType([](auto tag) {
    using T = typename decltype(tag)::type;
    study::Method build = methodNamed("std_make_heap");
    std::get<study::Code<T>>(build.codes).run = [](T*, std::int32_t) {};
    std::get<study::Code<T>>(build.codes).observe = [](T*, std::int32_t, study::Observer<T>&) {};
    study::Method drain = methodNamed("std_pop_heap");
    std::get<study::Code<T>>(drain.codes).observe = [](T* data, std::int32_t n,
                                                       study::Observer<T>& observer) {
      std::vector<T> smallestFirst(data, data + n);
      std::sort(smallestFirst.begin(), smallestFirst.end());
      for (const T& top : smallestFirst) observer.popped(top);
    };
    const std::vector<T> ascending = study::makeData<T>(study::Distribution::kAscending, 100);
    const char* type = study::kTypeName<T>;
    EXPECT_THROW(study::checkTimedRun(build, ascending), study::BrokenMethod) << type;
    EXPECT_THROW(study::countOperations(build, ascending), study::BrokenMethod) << type;
    EXPECT_THROW(study::countOperations(drain, ascending), study::BrokenMethod) << type;
    EXPECT_NO_THROW(study::checkTimedRun(methodNamed("std_make_heap"), ascending)) << type;
    EXPECT_NO_THROW(study::countOperations(methodNamed("std_pop_heap"), ascending)) << type;
  });
}

}  // namespace
