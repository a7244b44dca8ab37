// The loop that writes each line of heapbench's report to standard error on
// POSIX systems, on scripted system calls: every way a write can fall short.
#include "bench/whole_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// What one call gives: a count of bytes taken, or -1 with an error.
struct Result {
  ssize_t value;
  int error = 0;
};

// Gives the scripted results in turn, then takes everything written and
// reports writable. Logs each call as "write N" (N bytes offered) or "wait".
class ScriptedCalls {
 public:
  ScriptedCalls(std::vector<Result> writes, std::vector<Result> waits)
      : writes_(std::move(writes)), waits_(std::move(waits)) {}

  ssize_t write(int, const char* text, std::size_t size) {
    log.push_back("write " + std::to_string(size));
    const Result result = next(writes_, nextWrite_, static_cast<ssize_t>(size));
    if (result.value > 0)
      received.append(text, std::min(size, static_cast<std::size_t>(result.value)));
    return result.value;
  }
  int waitUntilWritable(int) {
    log.push_back("wait");
    return static_cast<int>(next(waits_, nextWait_, 1).value);
  }

  std::vector<std::string> log;
  std::string received;

 private:
  static Result next(const std::vector<Result>& script, std::size_t& index, ssize_t otherwise) {
    if (index == script.size()) return {otherwise};
    const Result result = script[index++];
    if (result.value < 0) errno = result.error;
    return result;
  }

  std::vector<Result> writes_;
  std::vector<Result> waits_;
  std::size_t nextWrite_ = 0;
  std::size_t nextWait_ = 0;
};

struct Case {
  const char* what;
  std::vector<Result> writes;
  std::vector<Result> waits;
  std::vector<std::string> calls;
  bool whole;
};

TEST(WriteWhole, FinishesTheLineThroughEveryShortfallAndStopsOnlyWhenTheDescriptorFails) {
  const std::string line = "bottom-Up building: 1.25ms\n";  // 27 bytes
  const Case cases[] = {
      {"taken at once", {}, {}, {"write 27"}, true},
      {"partial writes", {{10}, {7}}, {}, {"write 27", "write 17", "write 10"}, true},
      {"interrupted", {{-1, EINTR}}, {}, {"write 27", "write 27"}, true},
      {"pipe full", {{-1, EAGAIN}}, {}, {"write 27", "wait", "write 27"}, true},
      {"pipe full, then the wait interrupted",
       {{-1, EAGAIN}},
       {{-1, EINTR}},
       {"write 27", "wait", "write 27"},
       true},
      {"all of them",
       {{5}, {-1, EAGAIN}, {-1, EINTR}, {20}},
       {},
       {"write 27", "write 22", "wait", "write 22", "write 22", "write 2"},
       true},
      {"reader gone", {{-1, EPIPE}}, {}, {"write 27"}, false},
      {"disk full after a part", {{4}, {-1, ENOSPC}}, {}, {"write 27", "write 23"}, false},
      {"the wait fails", {{-1, EAGAIN}}, {{-1, EBADF}}, {"write 27", "wait"}, false},
      {"nothing taken, no error", {{0}}, {}, {"write 27"}, false},
  };
  for (const Case& c : cases) {
    ScriptedCalls calls(c.writes, c.waits);
    EXPECT_EQ(whole_writes::writeWhole(calls, 2, line.data(), line.size()), c.whole) << c.what;
    EXPECT_EQ(calls.log, c.calls) << c.what;
    if (c.whole) {
      EXPECT_EQ(calls.received, line) << c.what;
    } else {
      EXPECT_EQ(calls.received, line.substr(0, calls.received.size())) << c.what;
    }
  }
}

}  // namespace
