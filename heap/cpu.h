// The one choice of the path (heap/simd.h) that the builds take, made once,
// at the first build, from what the CPU says it has and what the operating
// system saves between threads. The program and the study both build
// through onChosenPath; the tests run every path through onPath.
#pragma once

#include <vector>

#include "heap/config.h"
#include "heap/simd.h"

#ifdef HEAPBENCH_HAVE_AVX2
#include <cpuid.h>
#endif

namespace sift {

// Whether this CPU runs AVX2 code and the operating system keeps the upper
// halves of its registers (the YMM state) across a switch of threads: CPUID
// says AVX (leaf 1, ECX bit 28), that the system enabled XGETBV (OSXSAVE, bit
// 27) and AVX2 (leaf 7, EBX bit 5); XGETBV says the system saves the SSE and
// the AVX state (XCR0 bits 1 and 2). Windows XP, for one, saves no AVX state.
inline bool cpuRunsAvx2() {
#ifdef HEAPBENCH_HAVE_AVX2
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) return false;
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  if ((xcr0 & kSseAndAvxState) != kSseAndAvxState) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kAvx2 = 1u << 5;
  return (ebx & kAvx2) != 0;
#else
  return false;
#endif
}

// Whether this CPU runs the path, which this build must compile.
inline bool runsHere(PathId path) {
  switch (path) {
    case PathId::kPortable:
    case PathId::kSse2:
      return true;  // the baseline, or below it
    case PathId::kAvx2:
      return cpuRunsAvx2();
  }
  return false;
}

// The compiled paths, slowest first, as CompiledPaths lists them.
template <class... Paths>
std::vector<PathId> idsOf(PathList<Paths...>) {
  return {Paths::kId...};
}
inline std::vector<PathId> compiledPaths() { return idsOf(CompiledPaths{}); }

// The fastest of the paths that this CPU runs, with no allocation, since
// the program allocates nothing while it runs.
template <class... Paths>
PathId fastestHere(PathList<Paths...>) {
  PathId best = PathId::kPortable;
  ((best = runsHere(Paths::kId) ? Paths::kId : best), ...);
  return best;
}

// The path the builds take: the fastest this CPU runs, or Portable in a
// build that asks for it (HEAPBENCH_PORTABLE).
inline PathId bestPathHere() {
#ifdef HEAPBENCH_PORTABLE
  return PathId::kPortable;
#else
  return fastestHere(CompiledPaths{});
#endif
}

// The choice, made at the first call.
inline PathId chosenPath() {
  static const PathId chosen = bestPathHere();
  return chosen;
}

// run(Path{}) for the compiled path named by path, which the caller must
// know this CPU runs: a path struct has no members but static ones.
template <class Run>
decltype(auto) onPath(PathId path, Run&& run) {
  switch (path) {
#ifdef HEAPBENCH_HAVE_AVX2
    case PathId::kAvx2:
      return run(Avx2{});
#endif
#ifdef HEAPBENCH_HAVE_SSE2
    case PathId::kSse2:
      return run(Sse2{});
#endif
    default:
      return run(Portable{});
  }
}

// run(Path{}) for the path chosen.
template <class Run>
decltype(auto) onChosenPath(Run&& run) {
  return onPath(chosenPath(), run);
}

}  // namespace sift
