#include "study/grid.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "study/element_types.h"

namespace study {

namespace {

template <class List, class Item>
bool among(const List& list, const Item& item) {
  return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

bool ofDouble(const Cell& cell) { return std::strcmp(cell.type, kTypeName<double>) == 0; }

}  // namespace

std::string nameOf(const Cell& cell) {
  return namePrefix(cell.type) + cell.method->name + "/" + nameOf(cell.distribution) + "/" +
         std::to_string(cell.n);
}

std::vector<std::int32_t> everyInputSizes() {
  return {std::int32_t{1} << 10, exampleCount, std::int32_t{1} << 20};
}

bool inGrid(Grid grid, const Cell& cell) {
  if (grid == Grid::kFull) return true;
  const bool plain = cell.method->family == Family::kPlain;
  if (!ofDouble(cell))
    return !plain && among(kTypeInputs, cell.distribution) && among(kTypeSizes, cell.n);
  const std::vector<std::int32_t> sizes = everyInputSizes();
  // The inputs alike in every sample, whose refills scrub the branch
  // predictor, take far longer than their runs below the largest size.
  if (among(sizes, cell.n)) return variesBySample(cell.distribution) || cell.n == sizes.back();
  return cell.n <= sizes.back() && !plain && among(kLadderInputs, cell.distribution);
}

std::vector<Cell> studyGrid(Grid grid) {
  std::vector<Cell> cells;
  forEachType([&](auto tag) {
    using T = typename decltype(tag)::type;
    for (const Method& method : kMethods)
      for (Distribution distribution : kDistributions)
        for (std::int32_t n : studySizes()) {
          const Cell cell{kTypeName<T>, &method, distribution, n};
          if (inGrid(grid, cell)) cells.push_back(cell);
        }
  });
  return cells;
}

Grid gridAsked(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kFullFlag) == 0) return Grid::kFull;
  return Grid::kDefault;
}

}  // namespace study
