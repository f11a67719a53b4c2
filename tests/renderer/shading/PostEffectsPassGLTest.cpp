/*
 * Runs the post-effects pass on a real GL context and checks both the pixels it writes and the
 * uniforms it leaves in its program. The fixture prepares one pass, one 16 x 16 float target and
 * one gradient image; a test changes the settings, calls render and compares the texels read back
 * with values worked out on the CPU. Uniforms keep their value between draws, so they are read
 * after the render they belong to.
 */
#include "renderer/shading/PostEffectsPass.h"

#include <cmath>

#include "detail/ShadingGLFixture.h"
#include "gl/Shader.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

constexpr int kSize = 16;

// Red and green encode the texel's own position, so a shifted or flipped image shows at once:
// texel (4, 8) holds (0.25, 0.5, 0.5, 0.75). Sixteenths are exact in a float.
glm::vec4 gradient(int x, int y) { return glm::vec4(x / 16.0f, y / 16.0f, 0.5f, 0.75f); }

// The start value of -7 survives when GL finds no such uniform, so a missing name cannot pass for
// a uniform that is zero.
glm::vec2 readVec2(const quillo::gl::Shader& shader, const char* name) {
  glm::vec2 value(-7.0f);
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name), &value.x);
  return value;
}

class PostEffectsPassGLTest : public test::ShadingGLFixture {
protected:
  void SetUp() override {
    ShadingGLFixture::SetUp();
    m_pass.initialize(m_samplers);
    kalvo::test::waitUntilReady(m_pass.getShader());
    m_target = std::make_unique<BufferedRenderTarget>("Gamma", m_pool);
    ASSERT_TRUE(m_target->initializeSingleColorBuffer(kSize, kSize, floatFormat()));
    m_input = makeImage(kSize, kSize, gradient);
  }
  void TearDown() override {
    // The target borrows from the fixture's pool, so it goes before the base class tears down.
    m_target.reset();
    ShadingGLFixture::TearDown();
  }
  std::vector<glm::vec4> render(const OverscanRect& overscan) {
    return read(m_pass.render(overscan, m_input.get(), m_settings, *m_target));
  }

  PostEffectsPass m_pass;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
  std::unique_ptr<BufferedRenderTarget> m_target;
  std::shared_ptr<quillo::gl::Texture> m_input;
};

// With every effect off the image passes unchanged, and the clip uniforms are not touched.
TEST_F(PostEffectsPassGLTest, EffectsOffLeaveTheImageAsItIs) {
  const auto texels = render({});
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      expectNear(texels[static_cast<std::size_t>(y * kSize + x)], gradient(x, y), 1e-6f);
    }
  }
  const quillo::gl::Shader& shader = *m_pass.getShader();
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uApplyOverscan"), 0);
  EXPECT_EQ(readVec2(shader, "uClipScale"), glm::vec2(0.0f)) << "never set";
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uUseVignette"), 0);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(shader, "uVignetteRadius"), m_settings.vignetteRadius);
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uChromaticAberrationStrength"), 5);
}

// The visible rectangle fills the output, the right way up; a rectangle without area is refused
// (logged) and the whole image shows instead of an infinite scale.
TEST_F(PostEffectsPassGLTest, OverscanCropsToTheVisibleRectangle) {
  // The scale is 1 / size and the offset is -origin * scale: (1 / 0.5, 1 / 0.25) = (2, 4) and
  // (-0.25 * 2, -0.5 * 4) = (-0.5, -2).
  const auto texels = render({true, 0.25f, 0.5f, 0.5f, 0.25f});
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Output texel centre (x + 0.5) / 16 reads input texel floor(4 + (x + 0.5) / 2), likewise in y.
      const int sourceX = static_cast<int>(std::floor(4.0f + (x + 0.5f) / 2.0f));
      const int sourceY = static_cast<int>(std::floor(8.0f + (y + 0.5f) / 4.0f));
      expectNear(texels[static_cast<std::size_t>(y * kSize + x)], gradient(sourceX, sourceY), 1e-6f);
    }
  }
  EXPECT_EQ(readVec2(*m_pass.getShader(), "uClipScale"), glm::vec2(2.0f, 4.0f));
  EXPECT_EQ(readVec2(*m_pass.getShader(), "uClipOffset"), glm::vec2(-0.5f, -2.0f));

  kalvo::test::LogCapture capture;
  // The same pass has just cropped, so this also shows that a refused rectangle does not leave the
  // earlier crop in force.
  const auto whole = render({true, 0.1f, 0.1f, 0.0f, 0.8f});
  EXPECT_TRUE(capture.contains("[PostEffects] overscan rectangle")) << capture.text();
  EXPECT_EQ(kalvo::test::readUniformInt(*m_pass.getShader(), "uApplyOverscan"), 0);
  expectNear(whole[3], gradient(3, 0), 1e-6f);
}

// The vignette leaves the centre and darkens the corners by its strength.
TEST_F(PostEffectsPassGLTest, VignetteDarkensTowardsTheCorners) {
  m_settings.vignetteEnabled = true;
  m_settings.vignetteRadius = 0.3f;
  m_settings.vignetteSoftness = 0.4f;
  m_settings.vignetteStrength = 0.5f;
  const auto texels = render({});
  const auto expected = [&](int x, int y) {
    const float dx = (x + 0.5f) / kSize - 0.5f;
    const float dy = (y + 0.5f) / kSize - 0.5f;
    // Dividing by sqrt(0.5), the distance from centre to corner, puts the corner at 1. Texel (8,
    // 8) lies at 0.0625, inside the radius, and keeps its colour; (0, 0) lies at 0.9375, past 0.3
    // + 0.4, and gets the full factor 0.5. Alpha is left alone.
    const float distance = std::sqrt(dx * dx + dy * dy) / std::sqrt(0.5f);
    const float t = std::clamp((distance - 0.3f) / 0.4f, 0.0f, 1.0f);
    const float factor = 1.0f - 0.5f * t * t * (3.0f - 2.0f * t);
    const glm::vec4 c = gradient(x, y);
    return glm::vec4(glm::vec3(c) * factor, c.a);
  };
  for (const auto& [x, y] : {std::pair{8, 8}, std::pair{0, 0}, std::pair{15, 3}, std::pair{2, 14}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    expectNear(texels[static_cast<std::size_t>(y * kSize + x)], expected(x, y), 1e-4f);
  }
}

}  // namespace
}  // namespace pryden
