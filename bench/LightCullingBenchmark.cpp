// Clustered light culling on the GPU: one dispatch of the default grid (32 x 32 x 64 clusters of 64
// lights) for a 1280 x 720 view, with 64 threads per work group (the default) and with 8, timed
// from the dispatch to the end of glFinish on the CPU clock (timer queries do not measure Mesa's
// software rasteriser). Needs an X display.

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "detail/BenchmarkContext.h"
#include "base/cg/Camera.h"
#include "base/data/Folders.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "renderer/common/HardwareCapabilitiesQuery.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/ILightBufferScene.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/PrydenLightBuffer.h"

namespace {

using namespace pryden;

bool makeContext() { return kalvo::bench::makeBenchmarkContext("Light culling benchmark"); }

// A point light of a given place and reach; nothing else is read by the culling.
class BenchLight : public ILightComponent {
public:
  // The position travels only in the translation of the world matrix, and the reach only in the
  // second falloff component: a range of 5 gives a falloff of (0, 5). All lights share identifier
  // 1, so they can't be told apart by it.
  BenchLight(const glm::vec3& position, float range) : m_light(quillo::data::Identifier(1)) {
    m_light.type = shared::Light::typePoint;
    m_light.source.falloffType = 2;
    m_light.source.falloff = glm::vec2(0.0f, range);
    m_world = glm::translate(glm::mat4(1.0f), position);
  }
  const shared::Light& getLight() const override { return m_light; }
  // The interface wants a non-const pointer from a const method, which is why m_model is mutable.
  LightModel* getLightModel() const override { return &m_model; }
  const glm::mat4& getWorldMatrix() const override { return m_world; }
  glm::vec3 getDirection() const override { return {0, 0, -1}; }
  glm::vec3 getUpVector() const override { return {0, 1, 0}; }
  glm::vec3 getRightVector() const override { return {1, 0, 0}; }
  std::int32_t getShadowMapSize() const override { return 256; }
  // This light has neither a shadow map nor an extinction map, so code handed one must cope with
  // null here; the shadow sizes and ranges around it are fixed fillers.
  IShadowmap* getShadowMap() const override { return nullptr; }
  IExtinctionmap* getExtinctionMap() const override { return nullptr; }
  quillo::cg::Camera& getShadowCamera() override { return m_camera; }
  const quillo::cg::Camera& getShadowCamera() const override { return m_camera; }
  float getShadowNear() const override { return 1.0f; }
  float getShadowFar() const override { return 100.0f; }
  void setShadowFar(float) override {}
  const glm::mat4& getVolumetricViewMatrix() const override { return m_identity; }
  void setVolumetricViewMatrix(const glm::mat4&) override {}
  const glm::mat4& getVolumetricProjectionMatrix() const override { return m_identity; }
  void setVolumetricProjectionMatrix(const glm::mat4&) override {}
  std::int32_t getShadowSamplerIndex() const override { return 0; }
  // Reads back whatever setBufferIndex stored last, and -1 before the first call.
  std::int32_t getBufferIndex() const override { return m_index; }
  void setBufferIndex(std::int32_t index) override { m_index = index; }
  bool hasCascadeUpdates() const override { return true; }
  bool isSnappingShadowTexelsToWorld() const override { return true; }
  bool isShrinkingCascadesToWorld() const override { return true; }
  bool isShadowFilterLinear() const override { return true; }
  std::int32_t getDebugShadowTexels() const override { return 0; }
  bool isDebuggingCascadeRanges() const override { return false; }
  bool isDebuggingShadowInfluence() const override { return false; }
  bool isVisible() const override { return true; }

private:
  shared::Light m_light;
  mutable PointLight m_model;
  glm::mat4 m_world{1.0f};
  glm::mat4 m_identity{1.0f};
  quillo::cg::Camera m_camera;
  std::int32_t m_index = -1;
};

// A scene that offers nothing but lights: its bounds are default-constructed, it draws no shadow
// casters and has no volumes. It does not own the lights, so whoever fills the list must keep them
// alive while the scene is in use.
class BenchScene : public ILightBufferScene {
public:
  quillo::cg::BoundingBox getSceneBounds() const override { return {}; }
  quillo::cg::BoundingBox getObjectBounds() const override { return {}; }
  void renderShadowCasters(const ShadowCasterShaders&, const ShadowUniformCallback&, const ShadowCullingPredicate&,
                           ShadowCasterStatistics*) override {}
  // Zero is OpenGL's name for no buffer object.
  GLuint getLightRecordBuffer() const override { return 0; }
  GLuint getCascadeRecordBuffer() const override { return 0; }
  std::vector<ILightComponent*> getLightComponents() const override { return lights; }
  std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const override { return {}; }

  std::vector<ILightComponent*> lights;
};

// Builds the settings, the camera, the lights and their buffer once, then times only the culling
// call. The first argument is the number of lights, the second the threads per work group.
void cullLights(benchmark::State& state) {
  // The context has to come first, because the capability query and the pass below work with
  // OpenGL.
  if (!makeContext()) {
    state.SkipWithError("no OpenGL 4.5 context (is an X server running?)");
    return;
  }
  // A registry local to the run keeps the thread count set here from carrying over into the next
  // argument pair.
  SettingsRegistry registry;
  registry.registerSettings<SettingsKey::ClusteredShadingSettings>();
  registry.registerSettings<SettingsKey::HardwareCapabilities>(queryHardwareCapabilities());
  // The settings are registered above before get() is dereferenced here, and both values are in
  // place before the pass is built on the registry.
  registry.get<ClusteredShadingSettings>()->activateClusteredShading = true;
  registry.get<ClusteredShadingSettings>()->threadsInWorkGroup = static_cast<std::uint32_t>(state.range(1));

  // Lights spread over the first 100 units in front of the camera, reaching 2 to 10 units.
  quillo::cg::Camera camera("CameraEntity");
  camera.setPerspective(glm::radians(50.0f), 1280.0f / 720.0f, 0.5f, 200.0f, glm::dvec2(0.0), glm::radians(50.0f),
                        1280.0f / 720.0f, glm::dvec2(0.0));
  camera.updateProjection();
  // The camera looks along -z from the origin's column, so the negative depths drawn below place
  // the lights in front of it.
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0, 5, -1), glm::vec3(0, 1, 0)));
  // Reseeding in each run makes the 64-thread and 8-thread runs cull the same lights, so their
  // times differ by the group size and not by the scene.
  std::mt19937 random(21);
  std::uniform_real_distribution<float> across(-40.0f, 40.0f);
  std::uniform_real_distribution<float> depth(-100.0f, -1.0f);
  std::uniform_real_distribution<float> reach(2.0f, 10.0f);
  std::vector<std::unique_ptr<BenchLight>> lights;
  BenchScene scene;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    // Halving the second draw makes the spread 80 units wide but only 40 high, from -20 to 20.
    lights.push_back(std::make_unique<BenchLight>(glm::vec3(across(random), across(random) * 0.5f, depth(random)),
                                                  reach(random)));
    // The raw pointer stays good while the vector grows, since only the unique_ptr moves and not
    // the light it owns.
    scene.lights.push_back(lights.back().get());
  }
  PrydenLightBuffer lightBuffer;
  // Filled once outside the loop, so the cost of gathering the lights is not part of the measured
  // time.
  lightBuffer.update(scene, camera, {});
  ClusteredShadingPass pass(registry);
  // The first culling allocates and compiles.
  pass.cullLights(camera, lightBuffer);
  // Waits for the warm-up's GPU work, which would otherwise run on into the first timed iteration.
  glFinish();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pass.cullLights(camera, lightBuffer);
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    // The benchmark is registered with UseManualTime, so each iteration has to report its own
    // seconds here.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // 65,536 clusters, written out by hand rather than read from the settings; a change of the
  // default grid has to be repeated here.
  state.counters["clusters"] = 32.0 * 32.0 * 64.0;
  state.counters["lights"] = static_cast<double>(state.range(0));
}
// The product gives six runs, from 64 lights with 64 threads to 1024 lights with 8. MinTime counts
// the manually reported seconds, so iterations are added until about two seconds of culling have
// been measured.
BENCHMARK(cullLights)->ArgsProduct({{64, 256, 1024}, {64, 8}})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
