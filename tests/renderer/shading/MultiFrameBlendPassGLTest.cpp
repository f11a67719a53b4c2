#include "renderer/shading/MultiFrameBlendPass.h"

#include "detail/ShadingGLFixture.h"
#include "gl/Shader.h"
#include "renderer/targets/BufferedRenderTarget.h"

namespace pryden {
namespace {

constexpr int kSize = 8;

class MultiFrameBlendPassGLTest : public test::ShadingGLFixture {
protected:
  void SetUp() override {
    ShadingGLFixture::SetUp();
    m_pass.loadShaders(m_samplers);
    kalvo::test::waitUntilReady(m_pass.getBlendShader());
    m_target = std::make_unique<BufferedRenderTarget>("AdditiveBlend", m_pool);
    ASSERT_TRUE(m_target->initializeSingleColorBuffer(kSize, kSize, defaultColorFormat()));
    m_target->setColorRetained(0, true);
  }
  void TearDown() override {
    m_target.reset();
    ShadingGLFixture::TearDown();
  }
  void clearAccumulation() {
    m_target->bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m_target->unbind();
  }

  MultiFrameBlendPass m_pass;
  std::unique_ptr<BufferedRenderTarget> m_target;
};

// N constant samples weighted 1 / N add up to the constant: the super-sampled average of a still
// image is that image, for any count the generator returns.
TEST_F(MultiFrameBlendPassGLTest, AccumulatesConstantSamplesToTheConstant) {
  const glm::vec4 colour(0.6f, 0.25f, 0.125f, 1.0f);
  auto image = makeImage(kSize, kSize, [&](int, int) { return colour; });
  for (const int count : {1, 3, 4, 16}) {
    SCOPED_TRACE(count);
    clearAccumulation();
    std::shared_ptr<RenderBufferHandle> result;
    const float weight = MultiFrameBlendPass::sampleWeight(true, count);
    for (int i = 0; i < count; ++i) {
      result = m_pass.blend(image.get(), nullptr, nullptr, weight, *m_target);
      GLboolean isBlending = GL_TRUE;
      glGetBooleanv(GL_BLEND, &isBlending);
      EXPECT_FALSE(isBlending) << "blending is switched off after each sample";
    }
    // The half-float target rounds each partial sum (11-bit mantissa): 16 additions may drift by
    // up to 16 half ulps, below 1 % of the constant.
    for (const glm::vec4& texel : read(result)) {
      expectNear(texel, colour, 0.01f * colour.r);
    }
  }
}

// Samples that differ average to their mean, and the uniforms hold what the last draw was given.
TEST_F(MultiFrameBlendPassGLTest, AveragesDifferentSamplesAndSetsItsInputs) {
  clearAccumulation();
  auto dark = makeImage(kSize, kSize, [](int, int) { return glm::vec4(0.0f, 0.5f, 1.0f, 1.0f); });
  auto bright = makeImage(kSize, kSize, [](int x, int) { return glm::vec4(1.0f, 0.5f, 0.0f, x < 4 ? 1.0f : 0.0f); });
  auto solid = makeImage(kSize, kSize, [](int, int) { return glm::vec4(1.0f); });
  (void)m_pass.blend(dark.get(), solid.get(), nullptr, 0.5f, *m_target);
  const auto texels = read(m_pass.blend(bright.get(), solid.get(), nullptr, 0.5f, *m_target));
  expectNear(texels[0], glm::vec4(0.5f, 0.5f, 0.5f, 1.0f), 2e-3f);
  expectNear(texels[7], glm::vec4(0.5f, 0.5f, 0.5f, 0.5f), 2e-3f);

  const quillo::gl::Shader& shader = *m_pass.getBlendShader();
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uInputRGB"), 0);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(shader, "uWeight"), 0.5f);
  EXPECT_TRUE(m_pass.getUnpremultiplyShader()->isReady());
  EXPECT_TRUE(m_pass.getTransparencyBlendShader()->isReady());
}

}  // namespace
}  // namespace pryden
