#include "study/methods.h"

namespace study {

void prepare(const Method& method, std::vector<double>& values) {
  if (!method.drains) return;
  sift::NoTally tally;
  sift::buildBottomUp(values.data(), static_cast<std::int32_t>(values.size()), tally);
}

std::vector<double> makeBatch(const Method& method, Distribution distribution, std::size_t n,
                              std::size_t copies) {
  std::vector<double> batch;
  batch.reserve(copies * n);
  // Inputs alike in every sample are made and prepared once.
  const bool varies = variesBySample(distribution);
  std::vector<double> input;
  for (std::size_t c = 0; c < copies; ++c) {
    if (c == 0 || varies) {
      input = makeData(distribution, n, static_cast<std::uint32_t>(c));
      prepare(method, input);
    }
    batch.insert(batch.end(), input.begin(), input.end());
  }
  return batch;
}

}  // namespace study
