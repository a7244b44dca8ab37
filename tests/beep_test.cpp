// The tone through the real ALSA library, recorded by a test device instead of
// played: ALSA is pointed at a configuration of the test's own whose default
// device writes what it is given to a WAV file and discards it unpaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/alsa_config.h"
#include "tests/temp_dir.h"

#ifdef HEAPBENCH_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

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

class BeepThroughAlsa : public testing::Test {
 protected:
  void SetUp() override {
#ifndef HEAPBENCH_HAVE_ALSA
    GTEST_SKIP() << "built without ALSA: the tone cannot be recorded";
#endif
  }

  // Makes ALSA read the system configuration and then defaultDevice, which
  // takes the place of the default device, on its next use.
  void useDefaultDevice(const std::string& defaultDevice) {
#ifdef HEAPBENCH_HAVE_ALSA
    const std::string path = dir_.file("asound.conf");
    writeAlsaConfig(path, defaultDevice);
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // A HOME of its own too, so that no user configuration of ALSA applies.
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    snd_config_update_free_global();
#endif
  }

  const TempDir dir_;
  const std::string wavPath_ = dir_.file("tone.wav");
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

TEST_F(BeepThroughAlsa, WithoutADeviceStillWaitsItsDurationAndSaysNothing) {
  useDefaultDevice("{ type hw card no_such_card }");

  const BeepCall call = timedBeep(1000, 400);
  EXPECT_EQ(call.played, 0);
  EXPECT_EQ(call.err, "");
  EXPECT_GE(call.milliseconds, 400);
  EXPECT_LT(call.milliseconds, 1400);
}

}  // namespace
