#include <benchmark/benchmark.h>

#include "base/data/Profiler.h"
#include "base/data/qRuntimeLogger.h"

namespace {

// What a traced step costs: one shared allocation, a short lock and a thread-name lookup. With
// several threads they share one logger, as the "default" logger is shared.
void BM_BeginEntry(benchmark::State& state) {
  static quillo::data::Profiler profiler;
  auto& logger = profiler.getTimelineLogger("bench");
  logger.setThreadName("bench-thread-" + std::to_string(state.thread_index()));
  std::int64_t count = 0;
  for (auto _ : state) {
    auto scope = logger.beginEntry("step", "GPU", "");
    benchmark::DoNotOptimize(scope.get());
    if (++count % 65536 == 0) {
      logger.clear();
    }
  }
}
BENCHMARK(BM_BeginEntry)->ThreadRange(1, 4);

// What every wrapped step of every frame pays while nobody asked for a trace.
void BM_BeginTraceWhileIdle(benchmark::State& state) {
  quillo::data::Profiler profiler;
  pryden::shared::qRuntimeLogger logger(profiler);
  for (auto _ : state) {
    auto scope = logger.beginTrace("Update");
    benchmark::DoNotOptimize(scope.get());
  }
}
BENCHMARK(BM_BeginTraceWhileIdle);

}  // namespace
