/*
 * Renders one small frame of the example scene through the whole renderer, with every effect on,
 * and checks which steps ran. The fixture sets up the settings registry and the renderer, the test
 * loads the scene and prepares it before drawing, and a step observer records the names as the
 * frame runs. The record and the renderer's own list of unavailable steps are then checked,
 * followed by the output and the GL error state.
 */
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
#include "settings/FrameInfo.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "support/EveryEffectScene.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 32;

class FullFrameGLTest : public kalvo::test::SourceDataGLTest {
protected:
  // The registry is reset and filled with engine defaults before the renderer is created and
  // initialized, so settings from an earlier test cannot reach it.
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
    renderer = std::make_unique<PrydenRenderer>(&pool);
    ASSERT_TRUE(renderer->initialize(kWidth, kHeight));
  }
  // Undoes the setup in reverse: the scene goes first, then the renderer, and the base fixture is
  // torn down last, after the renderer's cleanup.
  void TearDown() override {
    scene.reset();
    renderer->cleanup();
    renderer.reset();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  // The renderer holds a pointer to this pool. Declared first, the pool is destroyed after it.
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
  const auto description =
      kalvo::test::loadExampleSceneWithEveryEffect(quillo::data::dataRoot().value_or(std::filesystem::path()), 2);
  ASSERT_TRUE(description);
  scene = std::make_shared<PrydenScene>(*description, nullptr, nullptr);
  ASSERT_TRUE(scene->hasTransparentMaterials());
  quillo::cg::Camera camera{"CameraEntity"};
  scene->updateCamera(camera, true);
  FrameInfo frameInfo;
  const RenderOperationContext operation = kalvo::test::planarOperation(camera, frameInfo, kWidth, kHeight);

  std::vector<std::string> steps;
  // A nested step is stored with one '>' per level, so "fog" at depth 1 becomes ">fog". The counts
  // below match bare names and thus see only steps at depth 0.
  renderer->getTimedPasses().setStepObserver(
      [&steps](const std::string& name, int depth) { steps.push_back(std::string(depth, '>') + name); });
  renderer->prepareScene(*scene, camera);
  renderer->renderFrame(operation, scene.get(), camera);
  // The observer refers to the local list of steps, so it is removed as soon as the frame is done.
  renderer->getTimedPasses().setStepObserver({});

  // Steps that run per sample are expected twice, the post effects below once per frame.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "transparent-gbuffer"), 2);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "composite-transparent-objs"), 2);
  for (const char* post : {"fog", "dof", "bloom", "tone-mapping", "motion-blur", "fxaa"}) {
    EXPECT_EQ(std::count(steps.begin(), steps.end(), post), 1) << post;
  }
  // Gathers every skipped step for the report, while a step outside the allowed set fails the test
  // by name.
  std::string skippedList;
  for (const std::string& step : renderer->getUnavailableSteps()) {
    skippedList += (skippedList.empty() ? "" : ", ") + step;
    EXPECT_TRUE(kProvidedElsewhere.contains(step)) << step << " was skipped";
  }
  // Still fails if someone adds the transparency steps to the allowed set.
  EXPECT_FALSE(renderer->getUnavailableSteps().contains("transparent-gbuffer"));
  EXPECT_FALSE(renderer->getUnavailableSteps().contains("composite-transparent-objs"));
  RecordProperty("skipped steps", skippedList);
  std::cout << "skipped for want of their passes: " << (skippedList.empty() ? "none" : skippedList) << "\n";
  EXPECT_TRUE(renderer->getOutput());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace pryden
