#include "engine/ShadingSteps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "../renderer/scene/detail/SceneBuilder.h"
#include "base/cg/Camera.h"
#include "engine/settings/FrameInfo.h"
#include "engine/settings/SettingsManager.h"
#include "engine/settings/SettingsRegistry.h"
#include "gl/Texture.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/shading/DeferredLightPass.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

constexpr int kSize = 32;

// The renderer's frame with the shading steps in its slots, on a quad of the plane z = 0 that the
// camera at (0, 0, 3) sees in the middle of the image, lit by the default light.
class ShadingStepsGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
    m_renderer = std::make_unique<PrydenRenderer>(&m_pool);
    ASSERT_TRUE(m_renderer->initialize(kSize, kSize));
    m_steps.install(*m_renderer);
    m_camera.applyPerspective(0.8f, 1.0f, 0.1f, 100.0f);
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_operation.kind = 1;
    m_operation.camera = &m_camera;
    m_operation.viewCamera = &m_camera;
    m_operation.frameInfo = &m_frameInfo;
    m_operation.renderWidth = kSize;
    m_operation.renderHeight = kSize;
  }
  void TearDown() override {
    m_scene.reset();
    m_steps.release();
    m_renderer->cleanup();
    m_renderer.reset();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  std::shared_ptr<PrydenScene> buildScene(const std::function<void(shared::RenderSettings&)>& edit) {
    test::SceneBuilder builder;
    builder.mesh(10, 100);
    builder.instance(20, 100);
    builder.renderSettings(edit);
    return builder.build();
  }
  std::vector<std::string> renderFrame(PrydenScene& scene) {
    std::vector<std::string> steps;
    m_renderer->getTimedPasses().setStepObserver(
        [&steps](const std::string& name, int depth) { steps.push_back(std::string(depth, '>') + name); });
    m_renderer->prepareScene(scene, m_camera);
    m_renderer->renderFrame(m_operation, &scene, m_camera);
    m_renderer->updateDepthPeel();
    m_renderer->getTimedPasses().setStepObserver({});
    return steps;
  }

  RenderBufferPool m_pool;
  std::unique_ptr<PrydenRenderer> m_renderer;
  ShadingSteps m_steps;
  std::shared_ptr<PrydenScene> m_scene;
  quillo::cg::Camera m_camera{"CameraEntity"};
  FrameInfo m_frameInfo;
  RenderOperationContext m_operation;
};

// Every shading step runs (none is reported unavailable), the default light gets its own light
// pass, the background keeps the background colour, the lit quad shows light, and the frame hands
// back to the pool all it borrowed but its output.
TEST_F(ShadingStepsGLTest, TheFrameRunsEveryShadingStepOnARealScene) {
  for (const bool superSampling : {false, true}) {
    SCOPED_TRACE(superSampling ? "four samples" : "one sample");
    m_scene = buildScene([&](shared::RenderSettings& s) {
      s.superSamplingEnabled = superSampling;
      s.superSamplingPasses = 4;
      s.tonemappingEnabled = false;
    });
    m_renderer->updateAmbientOcclusionPass(m_scene.get());
    const std::size_t inUse = m_pool.getInUseCount();
    const auto steps = renderFrame(*m_scene);
    EXPECT_EQ(m_renderer->getUnavailableSteps().count("Skybox"), 0u);
    for (const char* step : {"Lights", "composite-direct-light", "indirect-light", "composite-light-pass",
                             "skybox-opaque-compositing", "multi-sample-output-blending (+alpha)",
                             "post-processing (vign, chromabr)"}) {
      EXPECT_EQ(m_renderer->getUnavailableSteps().count(step), 0u) << step;
      EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
    }
    EXPECT_NE(std::find(steps.begin(), steps.end(), ">Light-Pass: Default Light"), steps.end());
    ASSERT_TRUE(m_renderer->getOutput() && m_renderer->getOutput()->getTexture());
    const auto texels = kalvo::test::readRgbaTexels(*m_renderer->getOutput()->getTexture());
    // The scene settings' background: black, opacity 1.
    const glm::vec4 corner = texels[0];
    EXPECT_NEAR(glm::distance(corner, glm::vec4(0, 0, 0, 1)), 0.0f, 1e-3f) << "background";
    const glm::vec4 centre = texels[static_cast<std::size_t>(kSize / 2 * kSize + kSize / 2)];
    EXPECT_GT(centre.r, 0.1f);
    EXPECT_TRUE(std::isfinite(centre.r) && std::isfinite(centre.g) && std::isfinite(centre.b));
    EXPECT_NEAR(centre.a, 1.0f, 1e-3f);
    // The final output is the one buffer the frame keeps.
    EXPECT_LE(m_pool.getInUseCount(), inUse + 1);
    m_renderer->clearFinalOutput();
  }
}

}  // namespace
}  // namespace pryden
