// The tone through the real ALSA library, recorded by a test device instead of
// played: ALSA is pointed at a configuration of the test's own whose default
// device writes what it is given to a WAV file and discards it unpaced. Also
// devices that stall, and the bell where no tone can play, in every build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "tests/alsa_config.h"
#include "tests/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a WAV file holds, as far as the test needs it.
struct Recording {
  unsigned channels = 0;
  unsigned rate = 0;
  unsigned bitsPerSample = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Reads a 16-bit PCM WAV file; a file it cannot read gives no samples.
Recording readWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Recording wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return wav;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      wav.channels = little(bytes, body + 2, 2);
      wav.rate = little(bytes, body + 4, 4);
      wav.bitsPerSample = little(bytes, body + 14, 2);
    } else if (id == "data") {
      const std::size_t available = std::min(size, bytes.size() - body);
      wav.samples.resize(available / 2);
      std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * 2);
    }
    at = body + size + (size & 1);
  }
  return wav;
}

// Collects whatever is written to file descriptor 2 while it lives.
class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) { dup2(fileno(file_), 2); }
  ~StderrCapture() {
    restore();
    std::fclose(file_);
  }
  std::string text() {
    restore();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// Whether the build plays tones through ALSA.
#ifdef HEAPBENCH_HAVE_ALSA
constexpr bool kHaveAlsa = true;
#else
constexpr bool kHaveAlsa = false;
#endif

// How much longer than its duration Beep may take: the half second it allows a
// slow device, and room for a busy machine.
constexpr long long kLateMilliseconds = 500 + 400;

// A default device that cannot be opened.
const char kNoDevice[] = "{ type hw card no_such_card }";

// Beep with ALSA reading a configuration of the test's own.
class BeepTest : public testing::Test {
 protected:
  // Makes ALSA read configPath, and no user configuration, from the next tone
  // on (each tone reads the configuration afresh).
  void useAlsaConfig(const std::string& configPath) {
    setenv("ALSA_CONFIG_PATH", configPath.c_str(), 1);
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }

  // Makes ALSA read the system configuration and then defaultDevice, which
  // takes the place of the default device.
  void useDefaultDevice(const std::string& defaultDevice) {
    const std::string path = dir_.file("asound.conf");
    writeAlsaConfig(path, defaultDevice);
    useAlsaConfig(path);
  }

  const TempDir dir_;
  const std::string wavPath_ = dir_.file("tone.wav");
};

class BeepThroughAlsa : public BeepTest {
 protected:
  void SetUp() override {
    if (!kHaveAlsa) GTEST_SKIP() << "built without ALSA: the tone cannot be recorded";
  }
};

// Zero crossings per second, halved: the frequency of a clean tone.
double frequencyOf(const Recording& wav) {
  int crossings = 0;
  for (std::size_t i = 1; i < wav.samples.size(); ++i)
    if ((wav.samples[i - 1] < 0) != (wav.samples[i] < 0)) ++crossings;
  return crossings / 2.0 / (static_cast<double>(wav.samples.size()) / wav.rate);
}

// What one call of Beep did, as seen from outside.
struct BeepCall {
  int played;
  long long milliseconds;
  std::string err;
};

BeepCall timedBeep(unsigned long frequency, unsigned long duration) {
  StderrCapture err;
  const Clock::time_point before = Clock::now();
  const int played = Beep(frequency, duration);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
  return BeepCall{played, took.count(), err.text()};
}

// Whether this process has no child left, running or ended; reaps one that
// ended.
bool noChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// One call of Beep in a child on a terminal of the test's own: what it
// returned, how long the child took, and all that reached the terminal (its
// standard output and error, and the bell).
BeepCall beepOnATerminal(unsigned long frequency, unsigned long duration) {
  int terminal = -1;
  const Clock::time_point before = Clock::now();
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) _exit(Beep(frequency, duration));
  BeepCall call{-1, 0, ""};
  if (child < 0) {
    ADD_FAILURE() << "no terminal for the call";
    return call;
  }
  char buffer[256];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
    call.err.append(buffer, static_cast<std::size_t>(got));
  close(terminal);
  int status = -1;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) call.played = WEXITSTATUS(status);
  call.milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
  return call;
}

TEST_F(BeepThroughAlsa, PlaysTheToneForItsFullDuration) {
  useDefaultDevice(wavRecorderDevice(wavPath_));

  const BeepCall call = timedBeep(1000, 3000);
  EXPECT_NE(call.played, 0);
  EXPECT_EQ(call.err, "");
  EXPECT_GE(call.milliseconds, 3000) << "the test device does not pace, so Beep itself must wait";
  EXPECT_LT(call.milliseconds, 4000);

  const Recording wav = readWav(wavPath_);
  ASSERT_EQ(wav.channels, 1u);
  ASSERT_EQ(wav.bitsPerSample, 16u);
  ASSERT_GT(wav.rate, 0u);
  ASSERT_EQ(wav.samples.size(), 3u * wav.rate) << "3000 ms of samples";
  EXPECT_NEAR(frequencyOf(wav), 1000.0, 5.0);

  int peak = 0;
  for (std::int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 32767 / 10) << "silent";
  EXPECT_LT(peak, 32767 * 9 / 10) << "at or near full scale";
  // A tone that jumped straight to its level would click at either end.
  EXPECT_LT(std::abs(wav.samples.front()), 32767 / 100);
  EXPECT_LT(std::abs(wav.samples.back()), 32767 / 100);
}

TEST_F(BeepThroughAlsa, StalledDevicesHoldTheCallOnlyForItsGrace) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string defaultDevice;  // empty: ALSA_CONFIG_PATH=/dev/zero instead
  };
  const Case cases[] = {
      {"a FIFO that no one reads", "{ type file slave.pcm null file \"" + fifo + "\" }"},
      {"a command that takes 5 s and reads nothing",
       "{ type file slave.pcm null file \"|sleep 5\" }"},
      {"a configuration without end", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.defaultDevice.empty()) {
      useAlsaConfig("/dev/zero");
    } else {
      useDefaultDevice(c.defaultDevice);
    }
    // The second call comes while the first one's player may still be there.
    for (int call = 0; call < 2; ++call) {
      const BeepCall stalled = timedBeep(1000, 300);
      EXPECT_EQ(stalled.played, 0);
      EXPECT_EQ(stalled.err, "");
      EXPECT_GE(stalled.milliseconds, 300);
      EXPECT_LT(stalled.milliseconds, 300 + kLateMilliseconds);
      EXPECT_TRUE(noChildLeft()) << "the stalled player is left running, or unreaped";
    }
    // A device that works plays again at once.
    useDefaultDevice(wavRecorderDevice(wavPath_));
    const BeepCall next = timedBeep(1000, 200);
    EXPECT_NE(next.played, 0);
    const Recording wav = readWav(wavPath_);
    EXPECT_EQ(wav.samples.size(), wav.rate / 5) << "200 ms of samples";
  }
}

TEST_F(BeepThroughAlsa, DevicesThatFinishWithinTheGracePlayAndShowNothing) {
  struct Case {
    const char* what;
    const char* command;  // that the device's samples are written to
    unsigned long duration;
    long long heldAtLeast;  // how long the device holds the call, in ms
  };
  const Case cases[] = {
      {"a device that finishes 200 ms after the tone", "cat >/dev/null; sleep 1.2", 1000, 1150},
      {"a device that prints on both streams", "echo out; echo err >&2; cat >/dev/null", 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useDefaultDevice(std::string("{ type file slave.pcm null file \"|") + c.command + "\" }");
    const BeepCall call = beepOnATerminal(1000, c.duration);
    EXPECT_EQ(call.played, 1);
    EXPECT_EQ(call.err, "") << "the device's text, or the bell";
    EXPECT_GE(call.milliseconds, c.heldAtLeast);
    EXPECT_LT(call.milliseconds, static_cast<long long>(c.duration) + kLateMilliseconds);
  }
}

TEST_F(BeepThroughAlsa, NoPlayerOutlivesAProgramKilledDuringAStalledTone) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  useDefaultDevice("{ type file slave.pcm null file \"" + fifo + "\" }");
  // The program's orphans come to the test, which can then see its player.
  // Emulators of a CPU (qemu-user) may not know the call.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    ASSERT_EQ(errno, EINVAL) << std::strerror(errno);
    GTEST_SKIP() << "this system cannot make the test a subreaper of the program's orphans";
  }
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    setpgid(0, 0);  // a group of its own, which its player joins
    _exit(Beep(1000, 3000));
  }
  setpgid(program, program);
  // By now the player is stalled, opening a FIFO that no one reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(program, SIGKILL);
  int status = -1;
  ASSERT_EQ(waitpid(program, &status, 0), program);

  // The player, of the program's group, is now the test's child: it ended
  // with the program, or it is still stalled and is ended here.
  pid_t player = 0;
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(2);
  while ((player = waitpid(-program, &status, WNOHANG)) == 0 && Clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (player == 0) {
    kill(-program, SIGKILL);
    while (waitpid(-program, nullptr, 0) > 0) {
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_GT(player, 0) << (player == 0 ? "the player outlived the program" : "no player started");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed with the program";
}

TEST_F(BeepTest, WhereNoToneCanPlayWaitsItsDurationReturnsZeroAndPrintsNothing) {
  useDefaultDevice(kNoDevice);
  struct Case {
    unsigned long frequency;
    unsigned long duration;
  };
  const Case cases[] = {
      {1000, 400},
      {1000, 1},
      {0, 300},      // no tone at all
      {30000, 300},  // above what the sample rate can form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz for " << c.duration << " ms");
    const BeepCall call = timedBeep(c.frequency, c.duration);
    EXPECT_EQ(call.played, 0);
    EXPECT_EQ(call.err, "");
    EXPECT_GE(call.milliseconds, static_cast<long long>(c.duration));
    EXPECT_LT(call.milliseconds, static_cast<long long>(c.duration) + kLateMilliseconds);
  }
}

TEST_F(BeepTest, WhereNoToneCanPlayRingsTheTerminalBellAndWritesNothingElse) {
  useDefaultDevice(kNoDevice);
  // A child on a terminal of the test's own, so that the test sees all that
  // reaches the terminal.
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) _exit(Beep(1000, 200));

  std::string shown;
  char buffer[256];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(got));
  close(terminal);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "what Beep returned";
  EXPECT_EQ(shown, "\a");
}

}  // namespace
