#include "study/counts.h"

#include <map>
#include <tuple>

namespace study {

namespace {

class CountingObserver : public Observer {
 public:
  sift::Counts counts;
  void compared() override { counts.compared(); }
  void exchanged() override { counts.exchanged(); }
  void moved(int count) override { counts.moved(count); }
};

}  // namespace

sift::Counts countOperations(const Method& method, std::vector<double> values) {
  prepare(method, values);
  CountingObserver observer;
  method.observe(values.data(), static_cast<std::int32_t>(values.size()), observer);
  return observer.counts;
}

PerElement countsPerElement(const Method& method, Distribution distribution, std::int32_t n) {
  // Google Benchmark calls a benchmark's function several times; counting a
  // large heap takes longer than timing it.
  static std::map<std::tuple<const Method*, Distribution, std::int32_t>, PerElement> known;
  const auto key = std::make_tuple(&method, distribution, n);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  const sift::Counts counts =
      countOperations(method, makeData(distribution, static_cast<std::size_t>(n)));
  const double size = static_cast<double>(n);
  return known[key] = {static_cast<double>(counts.comparisons) / size,
                       static_cast<double>(counts.exchanges) / size,
                       static_cast<double>(counts.moves) / size};
}

}  // namespace study
