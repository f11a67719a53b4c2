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
#include "scenemodel/MaterialSettings.h"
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

// A Lambertian plane (a diffuse-only material) under one point light shows the analytic radiance
// albedo x I x C x attenuation x cos(theta) within 2 % (half-float targets along the way) at the
// pixels the plane covers, the light units kept through the whole deferred pipeline.
TEST_F(ShadingStepsGLTest, ALambertianPlaneUnderOnePointLightShowsTheAnalyticRadiance) {
  const glm::vec3 albedo(0.6f, 0.5f, 0.4f);
  const glm::vec3 lightPosition(0.3f, 0.2f, 1.5f);
  const float intensity = 2.0f;
  test::SceneBuilder builder;
  shared::MaterialSettings material{quillo::data::Identifier(7)};
  material.Diffuse.Enabled = true;
  material.Diffuse.Color = albedo;
  builder.material(material);
  builder.mesh(10, 100, 7);
  builder.instance(20, 100);
  shared::Light light = test::makeLight(30, shared::Light::typePoint);
  light.source.intensity = intensity;
  light.source.diffuseEnabled = true;
  light.source.specularEnabled = true;
  light.source.falloffType = 2;
  light.source.customAttenuation = 1.0f;
  light.viewMatrix = glm::translate(glm::mat4(1.0f), lightPosition);
  builder.light(light);
  builder.renderSettings([](shared::RenderSettings& s) { s.tonemappingEnabled = false; });
  m_scene = builder.build();
  m_renderer->updateAmbientOcclusionPass(m_scene.get());
  (void)renderFrame(*m_scene);
  ASSERT_TRUE(m_renderer->getOutput() && m_renderer->getOutput()->getTexture());
  const auto texels = kalvo::test::readRgbaTexels(*m_renderer->getOutput()->getTexture());
  const glm::mat4 inverse = glm::inverse(m_camera.getProjectionMatrix() * m_camera.getViewMatrix());
  int checked = 0;
  for (int y = 4; y < kSize; y += 6) {
    for (int x = 4; x < kSize; x += 6) {
      // The pixel centre's ray meets the plane z = 0.
      const glm::vec2 ndc((x + 0.5f) / kSize * 2.0f - 1.0f, (y + 0.5f) / kSize * 2.0f - 1.0f);
      const glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
      const glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
      const glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w;
      const glm::vec3 b = glm::vec3(farPoint) / farPoint.w;
      const glm::vec3 point = a + (b - a) * (a.z / (a.z - b.z));
      if (std::abs(point.x) > 0.95f || std::abs(point.y) > 0.95f) {
        continue;  // off the quad or on its edge
      }
      const glm::vec3 toLight = lightPosition - point;
      const float distance = glm::length(toLight);
      const glm::vec3 expected = albedo * intensity * (toLight.z / distance) / (distance * distance);
      const glm::vec4& actual = texels[static_cast<std::size_t>(y * kSize + x)];
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 0.02f * expected[c]) << x << ", " << y << " channel " << c;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 4);
}

}  // namespace
}  // namespace pryden
