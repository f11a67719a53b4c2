#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "detail/ShadedFrameFixture.h"
#include "base/cg/Camera.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/FrameInfo.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "gl/Texture.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/VolumeObject.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/passes/PhenomenologicalTransparency.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/shading/DeferredLightPass.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

constexpr int kSize = 32;

// A medium of one scattering coefficient filling the whole view.
void addHomogeneousMedium(test::SceneBuilder& builder, float sigma) {
  auto volume = std::make_shared<shared::VolumeObject>(quillo::data::Identifier(40));
  volume->Type = shared::VolumeObject::SingleMediumType;
  volume->Scattering = sigma;
  volume->Size = glm::vec3(1000.0f);
  volume->Hash = volume->computeHash();
  EXPECT_TRUE(builder.repository().upsertVolume(volume));
}

// A coarse froxel grid, enough for a homogeneous medium.
void coarseVolumetrics(shared::RenderSettings& s) {
  s.volumetricsResolution = {2, 2, 4};
  s.volumetricsResolutionScale = 4;
  s.densityScale = 100.0f;  // extinction coefficient = the volume's density
}

// The renderer's frame with its shading passes, on a quad of the plane z = 0 that the
// camera at (0, 0, 3) sees in the middle of the image, lit by the default light.
class ShadingStepsGLTest : public test::ShadedFrameFixture {
protected:
  ShadingStepsGLTest() : ShadedFrameFixture(kSize) {}

  // A perspective camera whose froxels reach `range`, over a coarse clustered grid.
  void useCoarseFroxels(float nearPlane, float range) {
    m_camera.applyPerspective(0.8f, 1.0f, nearPlane, 100.0f);
    m_camera.setVolumetricsFarClip(range);
    auto clustered = SettingsRegistry::instance().get<ClusteredShadingSettings>();
    clustered->froxelCountX = 4;
    clustered->froxelCountY = 4;
    clustered->froxelCountZ = 8;
    clustered->activateClusteredShading = true;
  }

  std::shared_ptr<PrydenScene> buildScene(const std::function<void(shared::RenderSettings&)>& edit) {
    test::SceneBuilder builder;
    builder.mesh(10, 100);
    builder.instance(20, 100);
    builder.renderSettings(edit);
    return builder.build();
  }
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
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const glm::mat4 inverse = inverseViewProjection();
    int checked = 0;
    for (int y = 4; y < kSize; y += 6) {
      for (int x = 4; x < kSize; x += 6) {
        // The pixel centre's ray meets the plane z = 0.
        const glm::vec3 point = test::onPlaneZ0(inverse, pixelNdc(x, y));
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
}

// The participating media in the frame: a homogeneous medium of extinction sigma and no lights
// dims the background by the transmittance along each pixel's ray through the media grid,
// exp(-sigma * path) to the centre of the grid's last slice; with volumetrics off the medium
// leaves the frame as it is without one.
TEST_F(ShadingStepsGLTest, AMediumOfKnownExtinctionDimsTheBackground) {
  const float sigma = 0.05f;
  const glm::vec3 background(0.8f, 0.6f, 0.4f);
  const float nearPlane = 1.0f;
  const float range = 40.0f;
  // Both depth conventions: every shading shader must tell the background apart in the G-buffer
  // depth the renderer wrote, reverse (its default) or conventional.
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    useCoarseFroxels(nearPlane, range);
    const auto frameOf = [&](bool hasMedium, bool isVolumetricsOn) {
      test::SceneBuilder builder;
      shared::SceneSettings sceneSettings(test::sceneUuid(1));
      sceneSettings.backgroundColor = background;
      builder.repository().setSceneSettings(sceneSettings);
      if (hasMedium) {
        addHomogeneousMedium(builder, sigma);
      }
      builder.renderSettings([&](shared::RenderSettings& s) {
        s.tonemappingEnabled = false;
        s.useDefaultLight = 0;
        s.volumetricsEnabled = isVolumetricsOn;
        coarseVolumetrics(s);
      });
      m_scene = builder.build();
      m_renderer->updateAmbientOcclusionPass(m_scene.get());
      m_frameInfo.historyReset = true;
      (void)renderFrame(*m_scene);
      EXPECT_TRUE(m_renderer->getOutput() && m_renderer->getOutput()->getTexture());
      auto texels = kalvo::test::readRgbaTexels(*m_renderer->getOutput()->getTexture());
      m_renderer->clearFinalOutput();
      return texels;
    };

    const std::vector<glm::vec4> plain = frameOf(false, true);
    const std::vector<glm::vec4> off = frameOf(true, false);
    const std::vector<glm::vec4> dimmed = frameOf(true, true);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kSize * kSize));
    ASSERT_EQ(off.size(), plain.size());
    ASSERT_EQ(dimmed.size(), plain.size());
    // Depth of the centre of the last of the grid's 16 slices (exponent 1.2).
    const float lastSlice = nearPlane + (range - nearPlane) * std::pow(15.5f / 16.0f, 1.2f);
    for (int y = 2; y < kSize; y += 7) {
      for (int x = 2; x < kSize; x += 7) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        const std::size_t i = static_cast<std::size_t>(y * kSize + x);
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(plain[i][c], background[c], 1e-3f) << "no medium, channel " << c;
          EXPECT_EQ(off[i][c], plain[i][c]) << "volumetrics off, channel " << c;
        }
        // The pixel's own ray length; the grid's column centres lie within 0.2 % of it.
        const glm::vec2 slope = (glm::vec2(x + 0.5f, y + 0.5f) / float(kSize) * 2.0f - 1.0f) * std::tan(0.4f);
        const float transmittance =
            std::exp(-sigma * (lastSlice - nearPlane) * std::sqrt(1.0f + glm::dot(slope, slope)));
        for (int c = 0; c < 3; ++c) {
          const float expected = background[c] * transmittance;
          EXPECT_NEAR(dimmed[i][c], expected, 0.02f * expected) << "medium, channel " << c;
        }
      }
    }
  }
}

// Real volumes seen through glass: a clear-filtering glass quad (coverage a, grey transmission t,
// diffuse albedo under the ambient colour, no refraction or blur) at view depth 3 inside a
// homogeneous medium of extinction sigma, no lights. The transparency draws with its volumetric
// variant and the pixel shows the phenomenological blend of the glass dimmed by the medium up to
// it and the background dimmed up to the grid's last slice:
//   c L exp(-sigma s_glass) + (1 - c) B exp(-sigma s_background),  c = a (1 - t), L = albedo x ambient,
// s the path from the near plane along the pixel's ray; within 2 % (froxel interpolation and
// half-float targets).
TEST_F(ShadingStepsGLTest, GlassInsideAMediumShowsTheBeerLambertTransmittanceOfItsBackground) {
  const float sigma = 0.05f;
  const glm::vec3 background(0.8f, 0.6f, 0.4f);
  const glm::vec3 albedo(0.5f, 0.6f, 0.7f);
  const glm::vec3 ambient(1.0f);
  const float coverage = 0.8f;
  const float transmission = 0.5f;
  const float nearPlane = 1.0f;
  const float range = 40.0f;
  useCoarseFroxels(nearPlane, range);

  test::SceneBuilder builder;
  shared::SceneSettings sceneSettings(test::sceneUuid(1));
  sceneSettings.backgroundColor = background;
  builder.repository().setSceneSettings(sceneSettings);
  shared::MaterialSettings glass{quillo::data::Identifier(7)};
  glass.Diffuse.Enabled = true;
  glass.Diffuse.Color = albedo;
  glass.Reflectance.Enabled = false;
  glass.Transparency.Enabled = true;
  glass.Transparency.Amount = coverage;
  glass.Transparency.Transmission = glm::vec3(transmission);
  glass.Transparency.IndexOfRefraction = 1.0f;
  glass.Transparency.Blurriness = 0.0f;
  builder.material(glass);
  builder.mesh(10, 100, 7);
  builder.instance(20, 100);
  addHomogeneousMedium(builder, sigma);
  builder.renderSettings([&](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.ambientColor = ambient;
    s.volumetricsEnabled = true;
    coarseVolumetrics(s);
  });
  m_scene = builder.build();
  m_renderer->updateAmbientOcclusionPass(m_scene.get());
  m_frameInfo.historyReset = true;
  const auto steps = renderFrame(*m_scene);
  for (const char* step : {"render participating media", "transparent-gbuffer", "composite-transparent-objs"}) {
    EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
  }
  ASSERT_NE(m_renderer->getTransparency(), nullptr);
  EXPECT_EQ(m_renderer->getTransparency()->getLastVariantName(), "Perspective Volumetrics");
  ASSERT_TRUE(m_renderer->getOutput() && m_renderer->getOutput()->getTexture());
  const auto texels = kalvo::test::readRgbaTexels(*m_renderer->getOutput()->getTexture());
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));

  const float lastSlice = nearPlane + (range - nearPlane) * std::pow(15.5f / 16.0f, 1.2f);
  const float glassDepth = 3.0f;
  const float hidden = coverage * (1.0f - transmission);
  const glm::mat4 inverse = glm::inverse(m_camera.getProjectionMatrix() * m_camera.getViewMatrix());
  int checked = 0;
  for (int y = 5; y < kSize; y += 5) {
    for (int x = 5; x < kSize; x += 5) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const glm::vec2 ndc((x + 0.5f) / kSize * 2.0f - 1.0f, (y + 0.5f) / kSize * 2.0f - 1.0f);
      const glm::vec3 onGlass = test::onPlaneZ0(inverse, ndc);
      if (std::abs(onGlass.x) > 0.9f || std::abs(onGlass.y) > 0.9f) {
        continue;  // beside the glass or on its edge
      }
      const float rayFactor = std::sqrt(1.0f + glm::dot(ndc * std::tan(0.4f), ndc * std::tan(0.4f)));
      const float throughGlass = std::exp(-sigma * (glassDepth - nearPlane) * rayFactor);
      const float toBackground = std::exp(-sigma * (lastSlice - nearPlane) * rayFactor);
      const glm::vec4& actual = texels[static_cast<std::size_t>(y * kSize + x)];
      for (int c = 0; c < 3; ++c) {
        const float expected =
            hidden * albedo[c] * ambient[c] * throughGlass + (1.0f - hidden) * background[c] * toBackground;
        EXPECT_NEAR(actual[c], expected, 0.02f * expected) << "channel " << c;
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 9);
}

}  // namespace
}  // namespace pryden
