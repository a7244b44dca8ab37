// heapbench: times bottom-up against top-down heap construction.
// Takes no input; arguments are ignored and the exit status is always 0.
#include "bench/benchmark_run.h"

int main() {
  testBuildMethods();
  return 0;
}
