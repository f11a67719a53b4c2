// One frame of the example scene (data/scenes/anchor) at 1280 x 720 through the whole frame: shadows,
// ambient occlusion, reflections and bloom on, with 16 super-samples and with 1, after two frames
// of warm-up; and the same with every effect on (tests/support/EveryEffectScene.h: a frosted glass
// material, depth of field, motion blur, fog, tone mapping, FXAA 3.11, subsurface scattering,
// volumetrics asked for). The frame is timed from its start to the end of glFinish on the CPU clock (timer
// queries do not measure Mesa's software rasteriser); one more frame is run with every step
// waiting for the GPU, and its per-step wall times are reported as counters ("ms <step>"). The
// steps the frame skips for want of their pass are listed in the "skipped" label. The last frame is
// written as FrameBenchmark-<samples>.png beside the executable. Needs an X display; llvmpipe
// uses every core unless LP_NUM_THREADS says otherwise.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include "detail/BenchmarkContext.h"
#include "base/cg/Camera.h"
#include "base/data/Folders.h"
#include "base/imageio/OpenImageLoader.h"
#include "settings/FrameInfo.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/core/RenderSceneLoading.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"
#include "support/EveryEffectScene.h"

namespace {

using namespace pryden;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

bool makeContext() {
  static bool isMade = false;
  if (isMade) {
    return true;
  }
  if (!kalvo::bench::makeBenchmarkContext("Frame benchmark")) {
    return false;
  }
  isMade = true;
  SettingsRegistry::instance().reset();
  SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation(), 3);
  return true;
}

struct FrameRun {
  PrydenRenderer renderer;
  std::shared_ptr<PrydenScene> scene;
  quillo::cg::Camera camera{"CameraEntity"};
  FrameInfo frameInfo;
  RenderOperationContext operation;

  // With every effect: the example scene with every effect of the frame on and a frosted glass
  // among its materials (transparency, depth of field, motion blur, fog, FXAA, volumetrics too).
  bool setUp(int samples, bool everyEffect) {
    if (!renderer.initialize(kWidth, kHeight)) {
      return false;
    }
    if (everyEffect) {
      const auto description = kalvo::test::loadExampleSceneWithEveryEffect(KALVO_SOURCE_DIR, samples);
      scene = description ? std::make_shared<PrydenScene>(*description, nullptr, nullptr) : nullptr;
    } else {
      scene = loadRenderScene(std::string(KALVO_SOURCE_DIR) + "/data/scenes/anchor",
                              kalvo::test::benchmarkSettings(samples));
    }
    if (!scene) {
      return false;
    }
    scene->updateCamera(camera, true);
    operation.kind = 1;
    operation.camera = &camera;
    operation.viewCamera = &camera;
    operation.frameInfo = &frameInfo;
    operation.renderWidth = kWidth;
    operation.renderHeight = kHeight;
    renderer.updateAmbientOcclusionPass(scene.get());
    return true;
  }
  void frame() {
    frameInfo.passTimings.clear();
    renderer.prepareScene(*scene, camera);
    renderer.renderFrame(operation, scene.get(), camera);
    renderer.updateDepthPeel();
    glFinish();
  }
  void tearDown() {
    scene.reset();
    renderer.cleanup();
  }
};

void writePicture(PrydenRenderer& renderer, int samples, bool everyEffect) {
  const auto output = renderer.getOutput();
  int width = 0;
  int height = 0;
  const auto pixels = readTextureRgba8(output ? output->getTexture() : nullptr, true, &width, &height);
  if (pixels.empty()) {
    std::fprintf(stderr, "FrameBenchmark: the frame has no image to write\n");
    return;
  }
  const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("FrameBenchmark-" + std::string(everyEffect ? "every-effect-" : "") + std::to_string(samples) + ".png");
  if (!quillo::imageio::OpenImageLoader::saveImage(path.string(), pixels.data(), width, height, 4, false, false, true)) {
    std::fprintf(stderr, "FrameBenchmark: could not write %s\n", path.string().c_str());
  }
}

void BM_Frame(benchmark::State& state) {
  if (!makeContext()) {
    state.SkipWithError("no OpenGL 4.5 context (an X display is needed)");
    return;
  }
  const int samples = static_cast<int>(state.range(0));
  const bool everyEffect = state.range(1) != 0;
  FrameRun run;
  if (!run.setUp(samples, everyEffect)) {
    state.SkipWithError("the renderer or the example scene could not be set up");
    return;
  }
  run.frame();
  run.frame();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run.frame();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  run.renderer.getTimedPasses().setCpuStepTiming(true);
  run.frame();
  run.renderer.getTimedPasses().setCpuStepTiming(false);
  for (const auto& [step, nanoseconds] : run.frameInfo.passTimings) {
    state.counters["ms " + step] = static_cast<double>(nanoseconds) * 1.0e-6;
  }
  std::string skipped;
  for (const auto& step : run.renderer.getUnavailableSteps()) {
    skipped += (skipped.empty() ? "skipped: " : ", ") + step;
  }
  state.SetLabel(skipped.empty() ? "nothing skipped" : skipped);
  writePicture(run.renderer, samples, everyEffect);
  run.tearDown();
}

// (samples, every effect): the frame as the core measures it, and with every effect on.
BENCHMARK(BM_Frame)
    ->Args({16, 0})
    ->Args({1, 0})
    ->Args({16, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
