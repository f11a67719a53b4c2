#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data/Uuid.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/SceneDescription.h"

namespace {

// The example scene: 31 meshes of 51,712 triangles with their JSON records and mesh data files,
// read from the source tree (KALVO_SOURCE_DIR, or the KALVO_TEST_DATA variable the tests use).
std::string anchorFolder() {
  const char* root = std::getenv("KALVO_TEST_DATA");
  const std::filesystem::path source = root != nullptr ? root : KALVO_SOURCE_DIR;
  return (source / "data" / "scenes" / "anchor").string();
}

void BM_LoadAnchorScene(benchmark::State& state) {
  const auto folder = anchorFolder();
  const auto sceneId = quillo::data::randomUuid();
  pryden::shared::JsonSceneLoader loader;
  std::size_t triangles = 0;
  for (auto _ : state) {
    const auto scene = loader.load(folder, sceneId);
    if (!scene) {
      state.SkipWithError(("could not load " + folder).c_str());
      break;
    }
    triangles = 0;
    for (const auto& [id, mesh] : scene->getMeshes()) {
      triangles += mesh->geometry.getTriangleCount();
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LoadAnchorScene)->Unit(benchmark::kMillisecond);

}  // namespace
