// Runs the built heapbench as a user would and reads what it wrote, and checks
// that it never sounded its alarm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/alsa_config.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace {

enum class Stderr { kToFile, kClosed, kFull };

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool alarmSounded = false;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts heapbench with args, standard input empty and standard error as mode
// asks, and waits for it to end. ALSA's default device is a file of the test's
// own, so that an alarm leaves a recording behind instead of a sound.
Outcome runHeapbench(Stderr mode, std::vector<std::string> args = {}) {
  const TempDir dir;
  const std::string outPath = dir.file("out");
  const std::string errPath = dir.file("err");
  const std::string alarmPath = dir.file("alarm.wav");
  const std::string alsaConfigPath = dir.file("asound.conf");
  writeAlsaConfig(alsaConfigPath, wavRecorderDevice(alarmPath));
  // A HOME of its own too, so that no user configuration of ALSA applies.
  std::vector<std::string> environment{"ALSA_CONFIG_PATH=" + alsaConfigPath, "HOME=" + dir.path()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "ALSA_CONFIG_PATH" && name != "HOME" && name != "XDG_CONFIG_HOME")
      environment.push_back(entry);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  switch (mode) {
    case Stderr::kToFile:
      posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
      break;
    case Stderr::kClosed:
      posix_spawn_file_actions_addclose(&actions, 2);
      break;
    case Stderr::kFull:
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/full", O_WRONLY, 0);
      break;
  }

  args.insert(args.begin(), HEAPBENCH_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  Outcome run;
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, HEAPBENCH_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << "cannot start " << HEAPBENCH_PATH;
  if (spawned == 0) waitpid(pid, &run.status, 0);

  run.out = slurp(outPath);
  run.err = slurp(errPath);
  run.alarmSounded = access(alarmPath.c_str(), F_OK) == 0;
  return run;
}

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether text is exactly how std::ostream prints some non-negative float.
bool looksLikePrintedFloat(const std::string& text) {
  static const std::regex number(R"([0-9]+(\.[0-9]+)?(e[-+][0-9]+)?)");
  if (!std::regex_match(text, number)) return false;
  std::ostringstream reprinted;
  reprinted << std::strtof(text.c_str(), nullptr);
  return reprinted.str() == text;
}

void expectTheFullReport(const Outcome& run) {
  EXPECT_TRUE(exitedWithZero(run.status)) << "status " << run.status;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(run.alarmSounded) << "the two heaps disagreed while draining";
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.back(), '\n');

  const std::vector<std::string> lines = linesOf(run.err);
  ASSERT_EQ(lines.size(), 231u);
  EXPECT_EQ(lines[0], "testing two building method of heapsort, #example =66666");
  const std::regex timing(R"((bottom-Up building|top-down building): (.*)ms)");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i], parts, timing)) << "line " << i + 1 << ": " << lines[i];
    EXPECT_EQ(parts[1], i % 2 == 1 ? "bottom-Up building" : "top-down building")
        << "line " << i + 1;
    EXPECT_TRUE(looksLikePrintedFloat(parts[2])) << "line " << i + 1 << ": " << lines[i];
  }
}

TEST(Heapbench, WritesTheHeaderAndTwoTimingLinesForEachTrial) {
  expectTheFullReport(runHeapbench(Stderr::kToFile));
}

TEST(Heapbench, IgnoresItsArguments) {
  expectTheFullReport(runHeapbench(Stderr::kToFile, {"--help", "-x", "42"}));
}

TEST(Heapbench, CompletesWithStatusZeroWhenStandardErrorIsUnusable) {
  for (Stderr mode : {Stderr::kClosed, Stderr::kFull}) {
    const Outcome run = runHeapbench(mode);
    EXPECT_TRUE(exitedWithZero(run.status)) << "status " << run.status;
    EXPECT_EQ(run.out, "");
  }
}

TEST(PrintedFloatFormat, AcceptsOnlyWhatTheStreamPrints) {
  for (const char* good : {"0", "1.52631", "0.25", "123457", "1e-06", "1.23457e+06"})
    EXPECT_TRUE(looksLikePrintedFloat(good)) << good;
  for (const char* bad : {"", "1.526310", "01.5", "1.5263099", "1.00", "+1", " 1", "1E-06"})
    EXPECT_FALSE(looksLikePrintedFloat(bad)) << bad;
}

}  // namespace
