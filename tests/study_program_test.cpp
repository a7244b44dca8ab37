// Runs the built heapbench-study as a user would: the runs it refuses, a run
// in which nothing ran, its usage, and its progress, shown on a terminal only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <pty.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "heap/cpu.h"
#include "study/grid.h"
#include "study/methods.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace {

enum class Stderr { kToFile, kToTerminal };

struct Outcome {
  bool ended = false;  // within the deadline, by itself
  int status = -1;     // its exit status, where it exited
  int signal = 0;      // the signal that ended it, where one did
  std::string out;
  std::string err;
};

// How a run is started beyond its arguments.
struct Setting {
  Stderr mode = Stderr::kToFile;
  std::vector<std::string> variables;  // added to the environment
  std::string stdoutPath;              // where stdout goes, if not to a file of the run's own
  unsigned short columns = 80;         // the terminal's width
  bool interrupt = false;              // SIGINT once the progress line shows
  const char* program = HEAPBENCH_STUDY_PATH;
};

// The two programs that write results files, and the name their lines start with.
struct Program {
  const char* path;
  std::string name;
};
const Program kResultsWriters[] = {{HEAPBENCH_STUDY_PATH, "heapbench-study"},
                                   {HEAPBENCH_PATHS_PATH, "heapbench-paths"}};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Appends what fd has to text, waiting up to timeoutMs for it; false at its end.
bool readSome(int fd, std::string& text, int timeoutMs) {
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, timeoutMs) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// Runs heapbench-study with args as setting says, stdout to a file unless
// told otherwise; kills it after a minute.
Outcome runStudy(std::vector<std::string> args, const Setting& setting = {}) {
  const TempDir dir;
  const Stderr mode = setting.mode;
  std::vector<std::string> variables = setting.variables;
  const std::string outPath = setting.stdoutPath.empty() ? dir.file("out") : setting.stdoutPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  int terminal = -1;
  int terminalSide = -1;
  if (mode == Stderr::kToTerminal) {
#ifdef __linux__
    winsize size{};
    size.ws_col = setting.columns;
    size.ws_row = 24;
    EXPECT_EQ(openpty(&terminal, &terminalSide, nullptr, nullptr, &size), 0);
    posix_spawn_file_actions_adddup2(&actions, terminalSide, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
#endif
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("err").c_str(), O_WRONLY | O_CREAT,
                                     0600);
  }
  args.insert(args.begin(), setting.program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (char** variable = environ; *variable != nullptr; ++variable) variables.push_back(*variable);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, setting.program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (terminalSide >= 0) close(terminalSide);
  Outcome run;
  EXPECT_EQ(spawned, 0) << "cannot start " << setting.program;
  if (spawned != 0) return run;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  bool interrupted = false;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (setting.interrupt && !interrupted && run.err.find(" elapsed") != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (terminal >= 0) close(terminal);
      return run;
    }
    if (terminal >= 0) {
      readSome(terminal, run.err, 50);
    } else {
      usleep(20000);
    }
  }
  if (terminal >= 0) {
    while (readSome(terminal, run.err, 0)) {
    }
    close(terminal);
  } else {
    run.err = slurp(dir.file("err"));
  }
  run.ended = true;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (setting.stdoutPath.empty()) run.out = slurp(dir.file("out"));
  return run;
}

// One small benchmark, so that a run that goes ahead ends soon: of
// heapbench-paths, on the path that every CPU runs.
const char kOneSmall[] = "--benchmark_filter=^bottom_up/(Portable/)?rand15/16$";
// What that benchmark's results hold.
const char kOneSmallResult[] = "rand15/16\"";

struct RefusedCase {
  std::vector<std::string> args;
  std::vector<std::string> variables;
  const char* named;  // the value as the message must name it
};

TEST(StudyProgram, RefusesRunsItCannotHonourAtOnceInOneLine) {
  const RefusedCase cases[] = {
      {{"--benchmark_min_time=inf"}, {}, "--benchmark_min_time=inf"},
      {{"--benchmark_min_time=nan"}, {}, "--benchmark_min_time=nan"},
      {{"--benchmark_min_time=0"}, {}, "--benchmark_min_time=0"},
      {{"--benchmark_min_time=-1"}, {}, "--benchmark_min_time=-1"},
      {{"--benchmark_min_time="}, {}, "--benchmark_min_time="},
      {{"--benchmark_min_time=1e-9"}, {}, "--benchmark_min_time=1e-9"},
      {{"--benchmark_repetitions=0"}, {}, "--benchmark_repetitions=0"},
      {{"--benchmark_format=xml"}, {}, "--benchmark_format=xml"},
      {{"--benchmark_out_format=xml"}, {}, "--benchmark_out_format=xml"},
      {{"--benchmark_filter="}, {}, "--benchmark_filter="},
      {{}, {"BENCHMARK_MIN_TIME=inf"}, "BENCHMARK_MIN_TIME=inf"},
      {{}, {"BENCHMARK_REPETITIONS=0"}, "BENCHMARK_REPETITIONS=0"},
      {{}, {"HEAPBENCH_PATH=avx9"}, "HEAPBENCH_PATH=avx9"},
  };
  for (const RefusedCase& c : cases) {
    const TempDir dir;
    // The case's own arguments last, as the last of each flag counts.
    std::vector<std::string> args = {kOneSmall, "--benchmark_out=" + dir.file("study.json")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Setting setting;
    setting.variables = c.variables;
    const Outcome run = runStudy(args, setting);
    ASSERT_TRUE(run.ended) << c.named << ": still running after a minute";
    EXPECT_NE(run.status, 0) << c.named;
    EXPECT_EQ(run.out, "") << c.named;
    EXPECT_EQ(run.err.rfind("heapbench-study: " + std::string(c.named) + " ", 0), 0u)
        << c.named << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.named << ": " << run.err;
    EXPECT_FALSE(std::ifstream(dir.file("study.json"))) << c.named;
  }
}

// The path named, in any case, is the one the engineered methods run on, as
// the output's context says; without a name, the CPU's own choice.
TEST(StudyProgram, SaysInItsOutputWhichPathRanAndWhatEachMethodIs) {
  for (const char* variable : {"HEAPBENCH_PATH=portable", "HEAPBENCH_PATH="}) {
    const TempDir dir;
    Setting setting;
    setting.variables = {variable};
    const Outcome run = runStudy(
        {kOneSmall, "--benchmark_min_time=0.001", "--benchmark_out=" + dir.file("study.json")},
        setting);
    ASSERT_TRUE(run.ended) << variable;
    EXPECT_EQ(run.status, 0) << variable << ": " << run.err;
    const std::string ran = sift::nameOf(std::string(variable) == "HEAPBENCH_PATH=portable"
                                             ? sift::PathId::of<sift::Portable>()
                                             : sift::defaultPathOn(sift::featuresHere()));
    const std::string json = slurp(dir.file("study.json"));
    EXPECT_NE(json.find("\"path\": \"" + ran + "\""), std::string::npos) << variable;
    // And what each method is, for the tools.
    for (const auto& [entry, listed] : {std::pair{"types", study::typesContext()},
                                        std::pair{"families", study::familiesContext()},
                                        std::pair{"plain_forms", study::plainFormsContext()},
                                        std::pair{"counterparts", study::counterpartsContext()}})
      EXPECT_NE(json.find("\"" + std::string(entry) + "\": \"" + listed + "\""), std::string::npos)
          << entry << ": " << json;
  }
}

TEST(StudyProgram, SaysThatNothingRanAndLeavesNoOutputFile) {
  for (const char* filter : {"^no_such_method/", "("}) {
    const TempDir dir;
    const Outcome run = runStudy(
        {std::string("--benchmark_filter=") + filter, "--benchmark_out=" + dir.file("study.json")});
    ASSERT_TRUE(run.ended) << filter;
    EXPECT_NE(run.status, 0) << filter;
    EXPECT_EQ(run.err.rfind("heapbench-study: nothing ran: --benchmark_filter=", 0), 0u)
        << filter << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << filter << ": " << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << filter;
  }
  Setting setting;
  setting.variables = {"BENCHMARK_FILTER=typo"};
  const Outcome run = runStudy({}, setting);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.err, "heapbench-study: nothing ran: BENCHMARK_FILTER=typo selects no benchmark\n");
}

// The results a user keeps: a run that does not end with all its results
// written leaves the file as it was, and leaves nothing beside it.
void keepsTheResultsFileUntilARunHasWrittenItsOwnWhole(const Program& program) {
  const std::vector<std::vector<std::string>> kept = {
      {"--benchmark_filter=typo"},           {"--benchmark_filter=("},
      {kOneSmall, "--benchmark_min_time=0"}, {kOneSmall, "--benchmark_list_tests=true"},
      {kOneSmall, "--no_such_flag"},
  };
  const std::string precious = "{\"earlier\": \"results\"}\n";
  Setting setting;
  setting.program = program.path;
  for (const std::vector<std::string>& args : kept) {
    const TempDir dir;
    std::ofstream(dir.file("study.json")) << precious;
    std::vector<std::string> all = args;
    all.push_back("--benchmark_out=" + dir.file("study.json"));
    const Outcome run = runStudy(all, setting);
    ASSERT_TRUE(run.ended) << args.back();
    EXPECT_EQ(slurp(dir.file("study.json")), precious) << args.back() << ": " << run.err;
    const std::filesystem::directory_iterator listed(dir.path());
    EXPECT_EQ(std::distance(begin(listed), end(listed)), 1) << args.back();
  }
  // A filter that selects nothing is said in one line.
  const TempDir dir;
  const Outcome typo =
      runStudy({"--benchmark_filter=typo", "--benchmark_out=" + dir.file("x.json")}, setting);
  EXPECT_EQ(typo.err,
            program.name + ": nothing ran: --benchmark_filter=typo selects no benchmark\n");
  EXPECT_NE(typo.status, 0);
  // Named through the environment, the same.
  for (const char* filter : {"--benchmark_filter=typo", kOneSmall}) {
    const TempDir dir;
    std::ofstream(dir.file("study.json")) << precious;
    Setting named = setting;
    named.variables = {"BENCHMARK_OUT=" + dir.file("study.json")};
    const Outcome run = runStudy({filter, "--benchmark_min_time=0.001"}, named);
    ASSERT_TRUE(run.ended) << filter;
    const std::string kept = slurp(dir.file("study.json"));
    EXPECT_EQ(kept == precious, filter != std::string(kOneSmall)) << filter << ": " << run.err;
    EXPECT_EQ(kept.find(kOneSmallResult) != std::string::npos, kept != precious);
  }
  // A run that ends puts its results in place, through a link too.
  std::ofstream(dir.file("study.json")) << precious;
  std::filesystem::create_symlink(dir.file("study.json"), dir.file("link.json"));
  const Outcome run = runStudy(
      {kOneSmall, "--benchmark_min_time=0.001", "--benchmark_out=" + dir.file("link.json")},
      setting);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.json")));
  EXPECT_NE(slurp(dir.file("study.json")).find(kOneSmallResult), std::string::npos);
}

// Results that cannot be written whole, to a file or to stdout, end the run
// with a status that says so and one line.
void failsWhereItsResultsCannotBeWrittenWhole(const Program& program) {
  const struct {
    std::vector<std::string> args;
    std::string stdoutPath;
    const char* said;
  } cases[] = {
      {{"--benchmark_out=/dev/full"}, "/dev/null", "written whole to /dev/full"},
      {{"--benchmark_format=json"}, "/dev/full", "written whole to standard output"},
      {{"--benchmark_list_tests=true"}, "/dev/full", "written whole to standard output"},
  };
  const std::string prefix = program.name + ": ";
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(kOneSmall);
    args.push_back("--benchmark_min_time=0.001");
    Setting setting;
    setting.program = program.path;
    setting.stdoutPath = c.stdoutPath;
    const Outcome run = runStudy(args, setting);
    ASSERT_TRUE(run.ended) << c.said;
    EXPECT_NE(run.status, 0) << c.said;
    const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
    const std::string lastLine = run.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(lastLine.rfind(prefix, 0), 0u) << run.err;
    EXPECT_NE(lastLine.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(prefix), run.err.size() - lastLine.size()) << run.err;
  }
}

// Of heapbench-paths as of the study.
TEST(StudyProgram, KeepsTheResultsFileUntilARunHasWrittenItsOwnWhole) {
  for (const Program& program : kResultsWriters) {
    SCOPED_TRACE(program.name);
    keepsTheResultsFileUntilARunHasWrittenItsOwnWhole(program);
  }
}

#ifdef __linux__
TEST(StudyProgram, FailsWhereItsResultsCannotBeWrittenWhole) {
  for (const Program& program : kResultsWriters) {
    SCOPED_TRACE(program.name);
    failsWhereItsResultsCannotBeWrittenWhole(program);
  }
}
#endif

TEST(StudyProgram, HelpSaysWhatTheStudyIsBeforeTheLibrarysFlags) {
  const Outcome run = runStudy({"--help"});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("heapbench-study: ", 0), 0u) << run.out;
  const std::size_t flags = run.out.find("Google Benchmark's flags:");
  ASSERT_NE(flags, std::string::npos) << run.out;
  for (const study::Method& method : study::kMethods)
    EXPECT_LT(run.out.find(method.name), flags) << method.name;
  EXPECT_NE(run.out.find("[--benchmark_filter=", flags), std::string::npos) << run.out;
}

// The names listed are the grid's, the default one's unless --full asks for
// the full one, which the library takes as no flag of its own. Of one
// method on every type: the library takes a minute to list the whole full
// grid.
TEST(StudyProgram, ListsTheDefaultGridOrWithFullTheFullOne) {
  const std::string filter = "std_make_heap/";
  const struct {
    std::vector<std::string> args;
    study::Grid grid;
  } cases[] = {{{"--benchmark_list_tests=true"}, study::Grid::kDefault},
               {{"--full", "--benchmark_list_tests=true"}, study::Grid::kFull}};
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--benchmark_filter=" + filter);
    const Outcome run = runStudy(args);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string expected;
    std::set<std::string> types;
    for (const study::Cell& cell : study::studyGrid(c.grid)) {
      const std::string name = study::nameOf(cell);
      if (name.find(filter) == std::string::npos) continue;
      expected += name + "\n";
      types.insert(cell.type);
    }
    EXPECT_EQ(run.out, expected) << c.args.front();
    EXPECT_GT(types.size(), 1u);
  }
}

// The progress lines in text: the count done in each "[k of total]".
std::vector<int> progressCounts(const std::string& text, const std::string& total) {
  const std::regex shown("\\[([0-9]+) of " + total + "\\] [0-9]+:[0-9]{2} elapsed");
  std::vector<int> counts;
  for (std::sregex_iterator it(text.begin(), text.end(), shown), end; it != end; ++it)
    counts.push_back(std::stoi((*it)[1]));
  return counts;
}

const std::vector<std::string> kFourSmall = {
    "--benchmark_filter=^(bottom_up|top_down)/rand15/(16|32)$", "--benchmark_min_time=0.001"};

#ifdef __linux__
TEST(StudyProgram, ShowsProgressOnATerminal) {
  Setting setting;
  setting.mode = Stderr::kToTerminal;
  const Outcome run = runStudy(kFourSmall, setting);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  const std::vector<int> counts = progressCounts(run.err, "4");
  ASSERT_FALSE(counts.empty()) << run.err;
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << run.err;
  EXPECT_EQ(counts.front(), 0);
  EXPECT_EQ(counts.back(), 4);
  EXPECT_NE(run.err.find(" left"), std::string::npos) << run.err;
  EXPECT_TRUE(progressCounts(run.out, "4").empty()) << run.out;
  EXPECT_NE(run.out.find("top_down/rand15/32"), std::string::npos) << run.out;
}

// Each drawing of the progress line, as the terminal received it: the text
// between line ends or carriage returns that starts with "[".
std::vector<std::string> drawings(const std::string& text) {
  std::vector<std::string> drawn;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find_first_of("\r\n", start)) != std::string::npos;
       start = end + 1)
    if (text.compare(start, 1, "[") == 0) drawn.push_back(text.substr(start, end - start));
  return drawn;
}

// On a terminal narrower than the line, the line is cut to fit, so that it
// never wraps onto a row that a redraw would leave behind.
TEST(StudyProgram, FitsTheProgressLineToANarrowTerminal) {
  Setting setting;
  setting.mode = Stderr::kToTerminal;
  setting.columns = 24;
  const Outcome run = runStudy(kFourSmall, setting);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> drawn = drawings(run.err);
  ASSERT_FALSE(drawn.empty()) << run.err;
  for (const std::string& line : drawn) EXPECT_LT(line.size(), setting.columns) << run.err;
  EXPECT_EQ(drawn.back().rfind("[4 of 4] ", 0), 0u) << run.err;
}

// Stopped with Ctrl-C, it wipes the line, removes the results file it was
// writing and ends by the signal, leaving the earlier results as they were.
TEST(StudyProgram, WipesTheProgressLineAndItsNewFileOnInterrupt) {
  const TempDir dir;
  std::ofstream(dir.file("study.json")) << "{}\n";
  Setting setting;
  setting.mode = Stderr::kToTerminal;
  setting.interrupt = true;
  const Outcome run = runStudy(
      {"--benchmark_filter=^bottom_up/rand15/", "--benchmark_out=" + dir.file("study.json")},
      setting);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.signal, SIGINT) << run.err;
  const std::size_t shown = run.err.rfind(" elapsed");
  ASSERT_NE(shown, std::string::npos) << run.err;
  EXPECT_TRUE(std::regex_search(run.err.substr(shown), std::regex("\r +\r$"))) << run.err;
  EXPECT_EQ(slurp(dir.file("study.json")), "{}\n");
  const std::filesystem::directory_iterator listed(dir.path());
  EXPECT_EQ(std::distance(begin(listed), end(listed)), 1);
}
#endif

TEST(StudyProgram, ShowsNoProgressInAFile) {
  const Outcome run = runStudy(kFourSmall);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.find(" of 4]"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(" of 4]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("top_down/rand15/32"), std::string::npos) << run.out;
}

}  // namespace
