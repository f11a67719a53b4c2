/*
 * Checks the colour tuner in two steps: which uniforms and textures a colour correction sets, and
 * what a full pass does to texels. The first test calls the static uniform setter on a freshly
 * compiled program and reads the values back from GL. The second sends a buffer through apply,
 * which draws into a pooled buffer and returns a handle to it; releasing that handle makes the
 * buffer available again.
 */
#include "renderer/output/RenderOutputColorTuner.h"

#include "detail/OutputGLFixture.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden {
namespace {

using quillo::gl::Texture;

class RenderOutputColorTunerGLTest : public test::OutputGLFixture {
protected:
  void SetUp() override {
    OutputGLFixture::SetUp();
    m_tuner = std::make_unique<RenderOutputColorTuner>(m_pool);
    m_tuner->initialize(m_samplers);
    waitFor(m_tuner->getShader());
  }
  void TearDown() override {
    // The tuner was built on the fixture's pool, so it has to go before the fixture is torn down.
    m_tuner.reset();
    OutputGLFixture::TearDown();
  }
  // GL reports the binding of the active unit, so the unit is switched for the query and then set
  // back to 0. The initial -1 is no texture name, which keeps a failed query apart from "nothing
  // bound".
  static GLint boundTexture(int unit, GLenum binding) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint name = -1;
    glGetIntegerv(binding, &name);
    glActiveTexture(GL_TEXTURE0);
    return name;
  }

  std::unique_ptr<RenderOutputColorTuner> m_tuner;
};

TEST_F(RenderOutputColorTunerGLTest, UniformTable) {
  const quillo::gl::TextureFormat lutFormat{GL_TEXTURE_3D, false, GL_RGBA16F, GL_RGBA, GL_FLOAT, false, false};
  const auto cube = Texture::create3d(4, 4, 4, lutFormat);
  const auto flat = Texture::create2d(16, 4, defaultColorFormat());
  ASSERT_TRUE(cube && flat);

  struct Case {
    const char* name;
    ColorCorrection correction;
    const Texture* lut;
    int enable;
    float blend, saturation, red, green, blue, lutMode;
    GLuint unit1, unit2;
  };
  // Carries a LUT name and a blend factor of 0.7 while disabled; both must be ignored, so blend
  // factor and LUT mode arrive as 0.
  ColorCorrection off;
  off.curveLutHref = "grading.cube";
  off.blendFactor = 0.7f;
  ColorCorrection zeroSaturation;
  zeroSaturation.enable = true;
  zeroSaturation.blendFactor = 0.5f;
  ColorCorrection blueOnly = zeroSaturation;
  blueOnly.viewRed = false;
  blueOnly.viewGreen = false;
  ColorCorrection withLut = zeroSaturation;
  withLut.curveLutHref = "grading.png";
  // A texture is passed for this case, but without a name in the correction it is neither used nor
  // bound.
  ColorCorrection noHref = zeroSaturation;
  // LUT mode is 0 for none, 1 for a 2D texture on unit 1 and 2 for a 3D texture on unit 2. The -1
  // entries of the disabled case are placeholders that the loop does not compare.
  const Case cases[] = {
      {"disabled", off, cube.get(), 0, 0.0f, -1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0, 0},
      {"saturation 0 reads 1", zeroSaturation, nullptr, 1, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0, 0},
      {"blue alone", blueOnly, nullptr, 1, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0},
      {"3D LUT", withLut, cube.get(), 1, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0, cube->getTextureId()},
      {"2D LUT", withLut, flat.get(), 1, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, flat->getTextureId(), 0},
      {"no Href", noHref, cube.get(), 1, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh program each time, so values of the previous case cannot linger.
    m_tuner->initialize(m_samplers);
    waitFor(m_tuner->getShader());
    auto& s = const_cast<quillo::gl::Shader&>(*m_tuner->getShader());
    s.use();
    RenderOutputColorTuner::setColorCorrectionUniforms(s, "uColorCorr", c.correction, c.lut, nullptr);
    EXPECT_EQ(uniformInt(s, "uColorCorr.enable"), c.enable);
    EXPECT_FLOAT_EQ(uniformFloat(s, "uColorCorr.blendFactor"), c.blend);
    EXPECT_FLOAT_EQ(uniformFloat(s, "uColorCorr.uUseColorGradingLut"), c.lutMode);
    if (c.enable == 1) {
      EXPECT_FLOAT_EQ(uniformFloat(s, "uColorCorr.saturation"), c.saturation);
      EXPECT_FLOAT_EQ(uniformFloat(s, "uColorCorr.useRedChannel"), c.red);
      EXPECT_FLOAT_EQ(uniformFloat(s, "uColorCorr.useGreenChannel"), c.green);
      EXPECT_FLOAT_EQ(uniformFloat(s, "uColorCorr.useBlueChannel"), c.blue);
    }
    // The samplers keep separate units even when no LUT is bound, because GL rejects a draw in
    // which a 2D and a 3D sampler refer to the same unit.
    EXPECT_EQ(uniformInt(s, "uColorGradingLut"), 1);
    EXPECT_EQ(uniformInt(s, "uColorGradingCubeLut"), 2);
    EXPECT_EQ(boundTexture(1, GL_TEXTURE_BINDING_2D), static_cast<GLint>(c.unit1));
    EXPECT_EQ(boundTexture(2, GL_TEXTURE_BINDING_3D), static_cast<GLint>(c.unit2));
    if (c.lutMode > 0.0f) {
      EXPECT_FLOAT_EQ(uniformFloat(s, "uColorGradingLutWidth"), static_cast<float>(c.lut->getWidth()));
    }
  }
}

TEST_F(RenderOutputColorTunerGLTest, LinearProfileWithoutCorrectionPassesTexelsThrough) {
  // Blue is 2.5 so that any clamping to 1 would show up in the comparison.
  const auto source = makeTexture(8, 4, [](int x, int y) { return glm::vec4(x * 0.125f, y * 0.25f, 2.5f, 0.5f); });
  auto input = RenderBufferHandle::makeExternal(source, RenderBufferType::Color);
  auto first = m_tuner->apply(input, OutputProfile{2, 1.0f}, ColorCorrection{}, nullptr);
  ASSERT_TRUE(first && first->getTexture());
  EXPECT_NE(first->getTexture(), source.get());
  EXPECT_EQ(first->getTexture()->getFormat(), source->getFormat());
  EXPECT_EQ(readRgba(*first->getTexture()), readRgba(*source));

  // Same size and format: the same pooled buffer again.
  const Texture* firstTexture = first->getTexture();
  // While the first handle is alive its buffer is in use. The raw pointer kept above is compared
  // later, not dereferenced.
  first.reset();
  auto second = m_tuner->apply(RenderBufferHandle::makeExternal(source, RenderBufferType::Color), OutputProfile{2, 1.0f},
                               ColorCorrection{}, nullptr);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->getTexture(), firstTexture);

  // sRGB encodes: linear 0.5 is about 0.735.
  auto encoded = m_tuner->apply(RenderBufferHandle::makeExternal(source, RenderBufferType::Color), OutputProfile{1, 2.2f},
                                ColorCorrection{}, nullptr);
  const auto texels = readRgba(*encoded->getTexture());
  // Texel 4 is x = 4 in row 0, so its red is 4 * 0.125 = 0.5. A plain 2.2 power would give about
  // 0.7297, outside the tolerance, so this tells the sRGB curve from the gamma value passed in.
  EXPECT_NEAR(texels[4].r, 0.7354f, 2e-3f);  // half-float storage
  // Alpha is not encoded.
  EXPECT_FLOAT_EQ(texels[4].a, 0.5f);

  // A null input gives an empty handle.
  EXPECT_FALSE(m_tuner->apply(nullptr, OutputProfile{}, ColorCorrection{}, nullptr));
}

}  // namespace
}  // namespace pryden
