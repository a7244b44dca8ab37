// heapbench: times bottom-up against top-down heap construction.
// Takes no input; arguments are ignored and the exit status is always 0.
#ifndef _WIN32
#include <csignal>
#endif

#include "bench/benchmark_run.h"

int main() {
#ifndef _WIN32
  // Output is best effort: a reader that leaves early (`| head -1`), or a sound
  // server that goes away, must not end the run or change its status.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  testBuildMethods();
  return 0;
}
