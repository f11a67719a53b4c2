#include <algorithm>
#include <iostream>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "base/data/Folders.h"
#include "engine/settings/FrameInfo.h"
#include "engine/settings/SettingsManager.h"
#include "engine/settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/JsonSceneLoader.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 32;

// The example scene with every effect of the frame switched on and one of its materials made a
// frosted, refracting glass, so that every step of the frame has work.
std::shared_ptr<shared::SceneDescription> loadExampleSceneWithEveryEffect() {
  const auto& root = quillo::data::dataRoot();
  auto description = shared::JsonSceneLoader().load(
      (root.value_or(std::filesystem::path()) / "data" / "scenes" / "anchor").string(),
      quillo::data::uuidFromString("5c0ffee0-1234-4abc-8def-00000000a11e"));
  if (!description) {
    return nullptr;
  }
  for (const auto& [id, material] : description->getMaterials()) {
    if (material->Name == "white_gloss") {
      auto glass = std::make_shared<shared::MaterialSettings>(*material);
      glass->Transparency.Enabled = true;
      glass->Transparency.Amount = 0.6f;
      glass->Transparency.Transmission = glm::vec3(0.7f, 0.8f, 0.9f);
      glass->Transparency.IndexOfRefraction = 1.45f;
      glass->Transparency.Blurriness = 0.3f;
      description->upsertMaterial(glass);
      break;
    }
  }
  auto settings = std::make_shared<shared::RenderSettings>(*description->getRenderSettings());
  settings->fogEnabled = true;
  settings->bloomEnabled = true;
  settings->tonemappingEnabled = true;
  settings->depthOfFieldEnabled = true;
  settings->depthOfFieldSamples = 8;
  settings->motionBlurEnabled = true;
  settings->antiAliasingMode = 2;
  settings->ambientOcclusionEnabled = true;
  settings->ambientOcclusionMode = 3;
  settings->reflectionEnabled = true;
  settings->subsurfaceScatteringEnabled = true;
  settings->volumetricsEnabled = true;
  settings->superSamplingEnabled = true;
  settings->superSamplingPasses = 2;
  description->setRenderSettings(settings);
  return description;
}

class FullFrameGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
    renderer = std::make_unique<PrydenRenderer>(&pool);
    ASSERT_TRUE(renderer->initialize(kWidth, kHeight));
  }
  void TearDown() override {
    scene.reset();
    renderer->cleanup();
    renderer.reset();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  RenderBufferPool pool;
  std::unique_ptr<PrydenRenderer> renderer;
  std::shared_ptr<PrydenScene> scene;
};

// Steps whose passes other libraries provide and that may still be missing; the transparency
// steps are not among them.
const std::set<std::string> kProvidedElsewhere{"Lights",
                                              "composite-direct-light",
                                              "indirect-light",
                                              "subSurfaceScattering",
                                              "ssr",
                                              "composite-light-pass",
                                              "Skybox",
                                              "skybox-opaque-compositing",
                                              "multi-sample-output-blending (+alpha)",
                                              "post-processing (vign, chromabr)",
                                              "render participating media",
                                              "gbuffer-debug-shapes"};

// The example scene with every effect on: both transparency steps run in every sample and are
// never skipped; whatever else is skipped is a step of a pass built elsewhere.
TEST_F(FullFrameGLTest, ExampleSceneWithEveryEffectSkipsNoTransparencyStep) {
  const auto description = loadExampleSceneWithEveryEffect();
  ASSERT_TRUE(description);
  scene = std::make_shared<PrydenScene>(*description, nullptr, nullptr);
  ASSERT_TRUE(scene->hasTransparentMaterials());
  quillo::cg::Camera camera{"CameraEntity"};
  scene->updateCamera(camera, true);
  FrameInfo frameInfo;
  RenderOperationContext operation;
  operation.kind = 1;
  operation.camera = &camera;
  operation.viewCamera = &camera;
  operation.frameInfo = &frameInfo;
  operation.renderWidth = kWidth;
  operation.renderHeight = kHeight;

  // Until the composition and the sample blending exist, stand-ins give the later steps an image:
  // the lit image is the G-buffer albedo, the accumulation the last sample.
  auto& slots = renderer->getStepSlots();
  if (!slots.composeLight) {
    slots.composeLight = [](const SampleContext& sample, bool) {
      return sample.renderer.getGBufferColorHandle().getBuffer(0);
    };
  }
  if (!slots.multiSampleBlend) {
    slots.multiSampleBlend = [](const SampleContext&, const BufferPtr& current) { return current; };
  }
  std::vector<std::string> steps;
  renderer->getTimedPasses().setStepObserver(
      [&steps](const std::string& name, int depth) { steps.push_back(std::string(depth, '>') + name); });
  renderer->prepareScene(*scene, camera);
  renderer->renderFrame(operation, scene.get(), camera);
  renderer->getTimedPasses().setStepObserver({});

  EXPECT_EQ(std::count(steps.begin(), steps.end(), "transparent-gbuffer"), 2);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "composite-transparent-objs"), 2);
  for (const char* post : {"fog", "dof", "bloom", "tone-mapping", "motion-blur", "fxaa"}) {
    EXPECT_EQ(std::count(steps.begin(), steps.end(), post), 1) << post;
  }
  std::string skippedList;
  for (const std::string& step : renderer->getUnavailableSteps()) {
    skippedList += (skippedList.empty() ? "" : ", ") + step;
    EXPECT_TRUE(kProvidedElsewhere.contains(step)) << step << " was skipped";
  }
  EXPECT_FALSE(renderer->getUnavailableSteps().contains("transparent-gbuffer"));
  EXPECT_FALSE(renderer->getUnavailableSteps().contains("composite-transparent-objs"));
  RecordProperty("skipped steps", skippedList);
  std::cout << "skipped for want of their passes: " << (skippedList.empty() ? "none" : skippedList) << "\n";
  EXPECT_TRUE(renderer->getOutput());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace pryden
