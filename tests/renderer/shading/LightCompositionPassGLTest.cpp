/*
 * Feeds images of known values into the deferred path's compositing steps and compares the output
 * with sums worked out by hand. SetUp waits for the shaders, then builds a G-buffer, a camera and
 * three targets, indexed 0 for direct light, 1 for indirect light and 2 for the composition. Each
 * test runs one step with inputs of its own, so no step depends on another's result. The first two
 * tests unbind their target and read its attachments, while the last reads the handle that
 * composeLight returns.
 */
#include "renderer/shading/LightCompositionPass.h"

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "base/cg/PixelBufferView.h"
#include "detail/ShadingGLFixture.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/scene/ImageBasedLight.h"
#include "renderer/targets/BufferedRenderTarget.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr int kSize = 8;
// The three channels differ, so a swapped channel changes the result.
const glm::vec3 kAlbedo(0.5f, 0.25f, 0.8f);
const glm::vec3 kEmission(0.1f, 0.0f, 0.05f);
bool isBackground(int x, int) { return x == 0; }

// An 8 x 8 G-buffer of the plane z = 0 facing +z seen from (0, 0, 4), without specular layer;
// column 0 is background (depth cleared to 1).
class LightCompositionPassGLTest : public test::ShadingGLFixture {
protected:
  void SetUp() override {
    ShadingGLFixture::SetUp();
    m_pass.initialize(m_samplers);
    for (const bool volumetric : {false, true}) {
      kalvo::test::waitUntilReady(m_pass.getLightCompositionShader(volumetric));
    }
    kalvo::test::waitUntilReady(m_pass.getCompositionShader());
    kalvo::test::waitUntilReady(m_pass.getIndirectLightShader());
    // The order of these calls fixes the slot in m_views.color: albedo is 0, the normal 1, the
    // world position 4 and the emission 5, with zeros in the other four. Inserting an image in
    // between would shift the later ones.
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(kAlbedo, 1.0f); }));
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(0, 0, 1, 0.5f); }));
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f); }));
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f); }));
    // Positions step one world unit per texel from -4 to 3, with texel (4, 4) at the origin.
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int x, int y) { return glm::vec4(x - 4.0f, y - 4.0f, 0, 1); }));
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(kEmission, 1.0f); }));
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f); }));
    m_gbuffer.push_back(makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f); }));
    std::vector<float> depth(kSize * kSize, 0.5f);
    for (int y = 0; y < kSize; ++y) {
      // Index y x 8 is the first texel of each row, so exactly the column that isBackground names
      // gets depth 1.
      depth[static_cast<std::size_t>(y * kSize)] = 1.0f;
    }
    m_depth = Texture::create2dWithData(
        kSize, kSize, depth.data(),
        TextureFormat{GL_TEXTURE_2D, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, false});
    // The views hold plain pointers; m_gbuffer and m_depth keep the textures alive for as long as
    // the tests use them.
    for (std::size_t i = 0; i < 8; ++i) {
      m_views.color[i] = m_gbuffer[i].get();
    }
    m_views.depth = m_depth.get();
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 4), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
    for (const char* name : {"DirectLight", "IndirectLight", "LightComposition"}) {
      auto target = std::make_unique<BufferedRenderTarget>(name, m_pool);
      // The direct target needs a second buffer for the shadow and the indirect target one for
      // specular light; the composition writes a single image.
      const int count = std::string(name) == "LightComposition" ? 1 : 2;
      ASSERT_TRUE(target->initializeColorBuffer(kSize, kSize, floatFormat(), count));
      target->setAllColorRetained(true);
      m_targets.push_back(std::move(target));
    }
  }
  void TearDown() override {
    // The targets were created with the fixture's m_pool, so they go before the base class tears
    // down.
    m_targets.clear();
    ShadingGLFixture::TearDown();
  }
  std::vector<glm::vec4> attachment(int target, int index) {
    return read(m_targets[static_cast<std::size_t>(target)]->getColorBuffer(index));
  }

  LightCompositionPass m_pass;
  std::vector<std::shared_ptr<Texture>> m_gbuffer;
  std::unique_ptr<Texture> m_depth;
  GBufferViews m_views;
  quillo::cg::Camera m_camera{"render camera"};
  std::vector<std::unique_ptr<BufferedRenderTarget>> m_targets;
};

// Direct light = albedo x accumulated diffuse + accumulated specular + emission, opaque; the
// background stays transparent black.
TEST_F(LightCompositionPassGLTest, DirectLightMultipliesTheAlbedoIn) {
  auto diffuse = makeImage(kSize, kSize, [](int, int) { return glm::vec4(2.0f, 1.0f, 0.5f, 1.0f); });
  auto specular = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.05f, 0.1f, 0.0f, 1.0f); });
  auto shadow = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.7f, 0.7f, 0.7f, 1.0f); });
  // The shadow image is expected to pass through to the second attachment only: its 0.7 does not
  // appear as a factor in the expected direct light.
  DirectLightInputs inputs{m_views, {diffuse.get(), specular.get(), shadow.get()}, false, nullptr};
  m_pass.compositeDirectLight(m_camera, inputs, *m_targets[0]);
  m_targets[0]->unbind();
  const auto direct = attachment(0, 0);
  const auto shadows = attachment(0, 1);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * kSize + x);
      if (isBackground(x, y)) {
        expectNear(direct[i], glm::vec4(0.0f), 1e-6f);
        // This also skips the shadow comparison, so nothing is asserted about the shadow
        // attachment in column 0.
        continue;
      }
      // In numbers: red 0.5 x 2 + 0.05 + 0.1 = 1.15, green 0.25 x 1 + 0.1 + 0 = 0.35, blue 0.8 x
      // 0.5 + 0 + 0.05 = 0.45.
      expectNear(direct[i], glm::vec4(kAlbedo * glm::vec3(2.0f, 1.0f, 0.5f) + glm::vec3(0.05f, 0.1f, 0.0f) + kEmission, 1.0f),
                 1e-5f);
      expectNear(shadows[i], glm::vec4(0.7f, 0.7f, 0.7f, 1.0f), 1e-6f);
    }
  }
}

// Indirect diffuse: ambient times occlusion, plus a uniform environment of radiance L through the
// scene's spherical-harmonic uniforms, which shows albedo x L (the renderer's light units) and is
// occluded by the IBL occlusion amount; no specular without a specular layer; background skipped.
TEST_F(LightCompositionPassGLTest, IndirectLightShowsAlbedoTimesAUniformEnvironment) {
  const glm::vec3 radiance(1.0f, 0.5f, 0.25f);
  std::vector<float> pixels;
  for (int i = 0; i < 32 * 16; ++i) {
    pixels.insert(pixels.end(), {radiance.r, radiance.g, radiance.b});
  }
  ImageBasedLight light;
  quillo::cg::PixelBufferView view;
  // The view points into the vector, which therefore has to stay alive and unresized while the
  // view is used.
  view.data = reinterpret_cast<const std::byte*>(pixels.data());
  view.size = pixels.size() * sizeof(float);
  view.width = 32;
  view.height = 16;
  view.channelCount = 3;
  // Three channels of 32-bit floats make 96 bits, or 12 bytes, per pixel; the 512 pixels take 6144
  // bytes, matching the size above.
  view.bitsPerPixel = 96;
  view.dataType = quillo::cg::PixelBufferView::kFloat;
  light.setImage(view);
  light.setIntensity(1.0f);
  // The qualified name calls the base class's version without virtual dispatch. It runs once image
  // and intensity are set, and before the callback below hands the light's uniforms to the shader.
  light.quillo::cg::SphericalHarmonics::update();

  auto occlusion = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.5f); });
  IndirectLightInputs inputs;
  inputs.gbuffer = m_views;
  inputs.occlusion = occlusion.get();
  inputs.isAmbientOcclusionEnabled = true;
  inputs.ambientColor = glm::vec3(0.2f, 0.3f, 0.4f);
  inputs.isImageBasedLightingEnabled = true;
  inputs.imageBasedLightingOcclusion = 0.5f;
  // Captures the light by reference, so the light must outlive the render call that takes these
  // inputs.
  inputs.setImageBasedLightUniforms = [&](quillo::gl::Shader& shader) { light.setShaderUniforms(&shader); };
  m_pass.renderIndirectLight(m_camera, inputs, *m_targets[1]);
  m_targets[1]->unbind();
  const auto diffuse = attachment(1, 0);
  const auto specular = attachment(1, 1);
  // ao 0.5; IBL occlusion mix(1, 0.5, 0.5) = 0.75.
  const glm::vec3 expected = kAlbedo * (inputs.ambientColor * 0.5f + radiance * 0.75f);
  // For red the expected value is 0.5 x (0.2 x 0.5 + 1 x 0.75) = 0.425, for green 0.13125 and for
  // blue 0.31.
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      const std::size_t i = static_cast<std::size_t>(y * kSize + x);
      if (isBackground(x, y)) {
        expectNear(diffuse[i], glm::vec4(0.0f), 1e-6f);
        continue;
      }
      // 2 %: the projection is a Monte-Carlo estimate of the constant.
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(diffuse[i][c], expected[c], 0.02f * expected[c]);
      }
      EXPECT_NEAR(diffuse[i].a, 1.0f, 1e-6f);
      EXPECT_NEAR(glm::length(glm::vec3(specular[i])), 0.0f, 1e-6f);
    }
  }
  const quillo::gl::Shader& shader = *m_pass.getIndirectLightShader();
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uEnableIbl"), 1);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(shader, "uIblOcclusionAmount"), 0.5f);
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uEnvironmentAvailable"), 0);
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uOcclusionBuffer"), 9);
  // Starting from GL_TRUE means that a query which writes nothing fails the test instead of
  // passing it.
  GLboolean isBlending = GL_TRUE;
  glGetBooleanv(GL_BLEND, &isBlending);
  EXPECT_FALSE(isBlending);
}

// The composition sums its terms, keeps the direct light's coverage, and adds the volumetric light
// only in the volumetric variant.
TEST_F(LightCompositionPassGLTest, ComposeLightSumsTheTerms) {
  auto direct = makeImage(kSize, kSize, [](int x, int) { return x == 0 ? glm::vec4(0.0f) : glm::vec4(0.5f, 0.4f, 0.3f, 1.0f); });
  auto indirectDiffuse = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.1f, 0.1f, 0.1f, 1.0f); });
  auto indirectSpecular = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f, 0.2f, 0.0f, 1.0f); });
  auto subsurface = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f, 0.0f, 0.3f, 1.0f); });
  auto volumetric = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.05f, 0.05f, 0.05f, 1.0f); });
  // The members are filled by position, so the order of the pointers decides which image serves as
  // which term.
  const LightTerms terms{direct.get(), indirectDiffuse.get(), indirectSpecular.get(), subsurface.get(),
                         volumetric.get()};
  for (const bool withVolumetric : {false, true}) {
    SCOPED_TRACE(withVolumetric);
    const auto texels = read(m_pass.composeLight(terms, withVolumetric, *m_targets[2]));
    const glm::vec3 media = withVolumetric ? glm::vec3(0.05f) : glm::vec3(0.0f);
    // Without volumetrics texel 1 is red 0.5 + 0.1 = 0.6, green 0.4 + 0.1 + 0.2 = 0.7 and blue 0.3
    // + 0.1 + 0.3 = 0.7. Alpha stays 1 although each input has alpha 1 here, so alphas are not
    // summed.
    expectNear(texels[1], glm::vec4(glm::vec3(0.6f, 0.7f, 0.7f) + media, 1.0f), 1e-5f);
    // Texel 0 has no direct light, yet the other terms still add up to (0.1, 0.3, 0.4). Its alpha
    // is the direct image's 0, even though the others carry 1.
    expectNear(texels[0], glm::vec4(glm::vec3(0.1f, 0.3f, 0.4f) + media, 0.0f), 1e-5f);
  }
  // A negative location means that the plain program has no active uniform of this name, so it
  // cannot read the volumetric image.
  EXPECT_LT(glGetUniformLocation(m_pass.getLightCompositionShader(false)->getProgram(), "uVolumetricLight"), 0);
  // The two programs differ by the volumetrics feature (defined, empty) only.
  auto plain = m_pass.getLightCompositionShader(false)->getMacroDefinitions();
  // Plain auto makes a copy, so the erase below does not touch the shader's own definitions.
  auto withVolumetrics = m_pass.getLightCompositionShader(true)->getMacroDefinitions();
  // Presence is asserted before the lookup because indexing a standard map with a missing key
  // would insert it and hide its absence.
  ASSERT_TRUE(withVolumetrics.contains("FEATURE_VOLUMETRICS"));
  EXPECT_EQ(withVolumetrics["FEATURE_VOLUMETRICS"], "");
  withVolumetrics.erase("FEATURE_VOLUMETRICS");
  EXPECT_EQ(plain, withVolumetrics);
}

}  // namespace
}  // namespace pryden
