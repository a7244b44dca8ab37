// The benchmarks the study runs: by default a grid that fits half an hour on
// one core, and with --full every method on every input at every size, on
// every element type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "heap/example_count.h"
#include "study/methods.h"
#include "study/workload.h"

namespace study {

// The flag that asks for the full grid.
inline constexpr const char kFullFlag[] = "--full";

enum class Grid {
  kDefault,  // on doubles every method and input at a size in each level of the cache;
             // on the other types the methods users choose from, on fewer inputs and sizes
  kFull,     // every method, input, size and type
};

// The inputs the default grid measures doubles on at every size of
// studySizes() up to the largest of everyInputSizes().
inline constexpr Distribution kLadderInputs[] = {Distribution::kRand15, Distribution::kRand31};

// The inputs and sizes at which the default grid measures the types beyond
// double: fresh random keys and ties everywhere, in the second level of the
// cache and in the third.
inline constexpr Distribution kTypeInputs[] = {Distribution::kRand31, Distribution::kFour};
inline constexpr std::int32_t kTypeSizes[] = {exampleCount, std::int32_t{1} << 20};

// One benchmark: method on n elements of type `type` (its kTypeName) of
// distribution.
struct Cell {
  const char* type;
  const Method* method;
  Distribution distribution;
  std::int32_t n;
};

// The benchmark's name: <method>/<distribution>/<n> on doubles, as the
// study's names have always been, and <type>/<method>/<distribution>/<n> on
// the other types.
std::string nameOf(const Cell& cell);

// The sizes at which the default grid runs every method on every input of
// doubles that varies by sample: in the first level of the cache, the
// benchmark run's exampleCount in the second, and in the third; in
// increasing order.
std::vector<std::int32_t> everyInputSizes();

// Whether grid has the benchmark of cell. The default grid has, on doubles,
// every method on every input that varies by sample at everyInputSizes() and
// on the others at the largest of them, and every method but the plain forms
// on kLadderInputs at every size of studySizes() up to that largest; on the
// other types, every method but the plain forms on kTypeInputs at
// kTypeSizes. The rest only the full grid has.
bool inGrid(Grid grid, const Cell& cell);

// The benchmarks of grid in the order they run: by type, in the order of
// ElementTypes, then method, input and size.
std::vector<Cell> studyGrid(Grid grid);

// The grid the arguments ask for: the full one where one of argv[1..argc) is
// kFullFlag.
Grid gridAsked(int argc, const char* const* argv);

}  // namespace study
