// The tone on Linux: a sine wave through ALSA's default PCM device where one
// can play it, and the terminal's bell where none can. Either way the call
// returns no sooner than the tone's duration after it was made, so that it
// blocks its caller as the Windows call does, and no later than a short grace
// after that, whatever the device does; it writes no text.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/win32.h"

#ifdef HEAPBENCH_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#endif

namespace {

using Clock = std::chrono::steady_clock;

#ifdef HEAPBENCH_HAVE_ALSA

// Frames per second; one that every sound card and sound server accepts.
constexpr unsigned kSampleRate = 48000;
// Peak level as a fraction of full scale: plainly audible, far from clipping.
constexpr double kAmplitude = 0.5;
// Length of the fade at either end, so that the tone starts and stops without
// a click.
constexpr double kFadeSeconds = 0.005;
// The device's buffer. Short, so that the sound ends close to the deadline.
constexpr unsigned kLatencyMicroseconds = 100000;
// How long past the end of the tone a slow device may hold the call.
constexpr auto kGrace = std::chrono::milliseconds(500);
// How long a stalled player, once killed, is waited for before it is left to
// the system: a player that grew large takes a while to be torn down on a
// busy machine, and only one stuck inside the kernel takes longer than this.
constexpr auto kReapTime = std::chrono::milliseconds(250);
// Frames computed and handed over per write.
constexpr snd_pcm_uframes_t kChunkFrames = 1024;

constexpr double kPi = 3.14159265358979323846;

// ALSA prints its diagnostics to standard error unless given a handler.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// One sample of a sine tone that fades in and out over a fixed length.
class Tone {
 public:
  Tone(double frequency, snd_pcm_uframes_t frames)
      : step_(2.0 * kPi * frequency / kSampleRate),
        frames_(frames),
        fadeFrames_(std::max(
            1.0, std::min(kFadeSeconds * kSampleRate, static_cast<double>(frames) / 2.0))) {}

  std::int16_t sample(snd_pcm_uframes_t i) const {
    const double fromEdge = static_cast<double>(std::min(i, frames_ - 1 - i));
    const double fade =
        fromEdge < fadeFrames_ ? 0.5 - 0.5 * std::cos(kPi * fromEdge / fadeFrames_) : 1.0;
    return static_cast<std::int16_t>(
        std::lround(32767.0 * kAmplitude * fade * std::sin(step_ * static_cast<double>(i))));
  }

 private:
  double step_;  // phase advance per frame, in radians
  snd_pcm_uframes_t frames_;
  double fadeFrames_;
};

using PcmHandle = std::unique_ptr<snd_pcm_t, int (*)(snd_pcm_t*)>;

// Plays the tone on the default device and waits for it to end; false where
// no device can play it. May take any time: the caller bounds it.
bool playTone(double frequency, snd_pcm_uframes_t frames) {
  snd_lib_error_set_handler(ignoreAlsaMessage);

  // Opened without blocking, so that a device in use by another program fails
  // at once instead of holding the call until the deadline; then blocking, so
  // that the writes and the drain follow the device's pace.
  snd_pcm_t* raw = nullptr;
  if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  const PcmHandle pcm(raw, snd_pcm_close);
  if (snd_pcm_nonblock(pcm.get(), 0) < 0 ||
      snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         kSampleRate, 1, kLatencyMicroseconds) < 0) {
    return false;
  }

  const Tone tone(frequency, frames);
  std::int16_t chunk[kChunkFrames];
  for (snd_pcm_uframes_t done = 0; done < frames;) {
    const snd_pcm_uframes_t count = std::min(kChunkFrames, frames - done);
    for (snd_pcm_uframes_t k = 0; k < count; ++k) chunk[k] = tone.sample(done + k);
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm.get(), chunk, count);
    if (written < 0) {
      if (snd_pcm_recover(pcm.get(), static_cast<int>(written), 1) < 0) return false;
    } else {
      done += static_cast<snd_pcm_uframes_t>(written);
    }
  }
  return snd_pcm_drain(pcm.get()) == 0;
}

// Waits until fd can be read or giveUp passes; whether it can be read.
bool readableBefore(int fd, Clock::time_point giveUp) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int result = poll(&ready, 1, static_cast<int>(left.count()));
    if (result > 0) return true;
    if (result < 0 && errno != EINTR) return false;
  }
}

// Plays the tone in a child process and waits for it until giveUp; false where
// it did not play in time. A device can stall anywhere, in opening, setting
// up, playing, draining or closing, and a stalled call cannot be stopped from
// within the process; nor can ALSA's configuration, which may be read for
// ever, be left half read. A child is killed at the deadline and takes its
// memory, files and ALSA's global state with it. The program runs no other
// thread, so the child may use ALSA freely.
bool playToneInChild(double frequency, snd_pcm_uframes_t frames, Clock::time_point giveUp) {
  int result[2];
  if (pipe2(result, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    // The child ends when the program does, and whatever ALSA or a plugin's
    // command prints goes nowhere.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    if (nothing > STDERR_FILENO) close(nothing);
    const char played = playTone(frequency, frames) ? 1 : 0;
    [[maybe_unused]] const ssize_t sent = write(result[1], &played, 1);
    _exit(0);  // no exit handlers: they belong to the parent
  }
  close(result[1]);
  char played = 0;
  // The pipe becomes readable with the child's answer, or at its end.
  const bool answered =
      child > 0 && readableBefore(result[0], giveUp) && read(result[0], &played, 1) == 1;
  close(result[0]);
  if (child < 0) return false;

  if (!answered) kill(child, SIGKILL);
  const Clock::time_point reapBy = Clock::now() + kReapTime;
  while (waitpid(child, nullptr, WNOHANG) == 0 && Clock::now() < reapBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return answered && played == 1;
}

#endif  // HEAPBENCH_HAVE_ALSA

// Plays the tone if the platform can, giving up at end plus a grace; false
// where nothing played it.
bool playToneIfPossible([[maybe_unused]] unsigned long frequency,
                        [[maybe_unused]] unsigned long duration,
                        [[maybe_unused]] Clock::time_point end) {
#ifdef HEAPBENCH_HAVE_ALSA
  // Tones at or above half the sample rate cannot be formed from its samples.
  if (frequency == 0 || frequency >= kSampleRate / 2) return false;
  const auto frames = static_cast<snd_pcm_uframes_t>(duration) * kSampleRate / 1000;
  if (frames == 0) return true;
  return playToneInChild(static_cast<double>(frequency), frames, end + kGrace);
#else
  return false;
#endif
}

// Rings the bell of the controlling terminal, if there is one.
void ringTerminalBell() {
  const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return;
  const char bell = '\a';
  [[maybe_unused]] const ssize_t written = write(tty, &bell, 1);
  close(tty);
}

}  // namespace

int Beep(unsigned long frequency, unsigned long duration) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(duration);
  const bool played = playToneIfPossible(frequency, duration, end);
  if (!played) ringTerminalBell();
  std::this_thread::sleep_until(end);
  return played ? 1 : 0;
}
