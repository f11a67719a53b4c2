#include <benchmark/benchmark.h>

#include <vector>

#include "base/data/Hash.h"

namespace {

// Folding a large float array value by value (what a record hash does per field) against one
// byte-range step over the same array (what the array hashes do).
void BM_HashChainPerFloat(benchmark::State& state) {
  std::vector<float> values(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.5f;
  for (auto _ : state) {
    std::uint64_t h = 0;
    for (float v : values) quillo::data::hashCombine(h, v);
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(values.size() * sizeof(float)));
}
BENCHMARK(BM_HashChainPerFloat)->Arg(1 << 20);

void BM_HashByteRange(benchmark::State& state) {
  std::vector<glm::vec3> values(static_cast<std::size_t>(state.range(0)) / 3);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = glm::vec3(static_cast<float>(i));
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillo::data::hashVec3Array(values));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(values.size() * sizeof(glm::vec3)));
}
BENCHMARK(BM_HashByteRange)->Arg(1 << 20);

}  // namespace
