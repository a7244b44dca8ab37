// heapbench: times bottom-up against top-down heap construction.
// Takes no input; arguments are ignored and the exit status is always 0.
#ifndef _WIN32
#include <csignal>

#include "bench/whole_writes.h"
#endif

#include "bench/benchmark_run.h"

int main() {
#ifndef _WIN32
  // Output is best effort: a reader that leaves early (`| head -1`), or a sound
  // server that goes away, must not end the run or change its status.
  std::signal(SIGPIPE, SIG_IGN);
  // Every line reaches a slow reader whole, even where stderr does not block.
  const whole_writes::StandardError wholeLines;
#endif
  testBuildMethods();
  return 0;
}
