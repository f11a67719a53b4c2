// The whole frame of the example scene with every effect on (transparency with its depth
// pre-pass, depth of field, motion blur, fog, bloom, tone mapping, FXAA, ambient occlusion,
// volumetrics asked for) at 1280 x 720 with 16 samples, timed on the CPU clock to the end of
// glFinish (timer queries do not measure Mesa's software rasteriser). After the run it prints
// every step with its share of the frame: a step's time runs from its start to the start of the
// next step, each start behind a glFinish. Steps whose passes are not built yet are skipped by the
// frame and listed. Needs an X display.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include "detail/BenchmarkContext.h"
#include "base/cg/Camera.h"
#include "base/data/Folders.h"
#include "engine/settings/FrameInfo.h"
#include "engine/settings/SettingsManager.h"
#include "engine/settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferPool.h"
#include "support/EveryEffectScene.h"

namespace {

using namespace pryden;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSamples = 16;

bool makeContext() { return kalvo::bench::makeBenchmarkContext("Full frame benchmark"); }

// Step name to accumulated seconds, in order of first appearance.
struct StepTimes {
  std::vector<std::string> order;
  std::map<std::string, double> seconds;
  std::string current;
  Clock::time_point mark;

  void begin(const std::string& name) {
    glFinish();
    const auto now = Clock::now();
    if (!current.empty()) {
      seconds[current] += std::chrono::duration<double>(now - mark).count();
    }
    if (!seconds.contains(name)) {
      order.push_back(name);
      seconds[name] = 0.0;
    }
    current = name;
    mark = now;
  }
  void end() {
    begin("(after the last step)");
    current.clear();
  }
};

void BM_FullFrameEveryEffect(benchmark::State& state) {
  if (!makeContext()) {
    state.SkipWithError("no OpenGL 4.5 context (is DISPLAY set?)");
    return;
  }
  SettingsRegistry::instance().reset();
  SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
  const bool withSteps = state.range(0) != 0;
  {
    RenderBufferPool pool;
    PrydenRenderer renderer(&pool);
    if (!renderer.initialize(kWidth, kHeight)) {
      state.SkipWithError("renderer did not initialise");
      return;
    }
    kalvo::test::standInForMissingComposition(renderer);
    const auto description = kalvo::test::loadExampleSceneWithEveryEffect(KALVO_SOURCE_DIR, kSamples);
    if (!description) {
      state.SkipWithError("example scene did not load");
      renderer.cleanup();
      return;
    }
    auto scene = std::make_shared<PrydenScene>(*description, nullptr, nullptr);
    quillo::cg::Camera camera{"CameraEntity"};
    scene->updateCamera(camera, true);
    FrameInfo frameInfo;
    const RenderOperationContext operation = kalvo::test::planarOperation(camera, frameInfo, kWidth, kHeight);

    // One frame first: shaders, variants and pooled buffers are made on first use.
    renderer.prepareScene(*scene, camera);
    renderer.renderFrame(operation, scene.get(), camera);
    glFinish();

    StepTimes steps;
    if (withSteps) {
      renderer.getTimedPasses().setStepObserver(
          [&steps](const std::string& name, int depth) { steps.begin(std::string(depth, '>') + name); });
    }
    int frames = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      renderer.prepareScene(*scene, camera);
      if (withSteps) {
        steps.begin("(scene preparation)");
      }
      renderer.renderFrame(operation, scene.get(), camera);
      glFinish();
      if (withSteps) {
        steps.end();
      }
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      ++frames;
    }
    renderer.getTimedPasses().setStepObserver({});
    if (withSteps && frames > 0) {
      double total = 0.0;
      for (const auto& [name, seconds] : steps.seconds) {
        total += seconds;
      }
      std::vector<std::pair<std::string, double>> sorted;
      for (const auto& name : steps.order) {
        sorted.emplace_back(name, steps.seconds[name]);
      }
      std::printf("\nsteps of one frame (%d x %d, %d samples), mean over %d frames:\n", kWidth, kHeight, kSamples,
                  frames);
      for (const auto& [name, seconds] : sorted) {
        std::printf("  %-48s %9.1f ms %6.1f %%\n", name.c_str(), 1e3 * seconds / frames, 100.0 * seconds / total);
      }
      std::printf("skipped for want of their passes:");
      for (const auto& step : renderer.getUnavailableSteps()) {
        std::printf(" \"%s\"", step.c_str());
      }
      std::printf("\n");
    }
    state.counters["samples"] = kSamples;
    scene.reset();
    renderer.cleanup();
  }
  SettingsRegistry::instance().reset();
}
// 0: the frame alone; 1: with a glFinish in front of every step for the per-step shares.
BENCHMARK(BM_FullFrameEveryEffect)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
