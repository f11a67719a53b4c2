/*
 * Draws a one-row image of known scene values through the tone mapping pass on a real GL context
 * and compares the texels read back with the same curves computed on the CPU. The fixture builds
 * the pass, waits for its shaders and supplies input and settings; a test changes the settings,
 * renders and reads. Expected values come from referenceChannel(), which normalises a channel and
 * hands it to referenceCurve(). Further tests cover HSV mode, a disabled operator, display gamma,
 * resizing and rendering after cleanup.
 */
#include "renderer/passes/ToneMappingPass.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "detail/PostPassGLFixture.h"
#include "gl/Shader.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

// The operators as the shaders state them, on the normalised value n.
float hable(float x) {
  // At x = 0 the fraction is d * e / (d * f) = e / f, which the last term subtracts again, so
  // black stays 0.
  const float a = 0.15f, b = 0.50f, c = 0.10f, d = 0.20f, e = 0.02f, f = 0.30f;
  return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f;
}
float referenceCurve(ToneMappingOperator op, float n) {
  switch (op) {
    case ToneMappingOperator::Exponential:
      return 1.0f - std::exp(-n);
    case ToneMappingOperator::Reinhard:
      return n / (1.0f + n);
    case ToneMappingOperator::Filmic:
      // Dividing by hable(11.2) makes n = 5.6 map to 1; larger n would exceed 1, hence the clamp.
      return std::min(hable(2.0f * n) / hable(11.2f), 1.0f);
    case ToneMappingOperator::Linear:
      break;
  }
  // Linear leaves the switch by its break and only clips at 1.
  return std::min(n, 1.0f);
}
float referenceChannel(ToneMappingOperator op, float x, const shared::RenderSettings& s) {
  // Values below the black point clamp to 0 before the curve, and the floor of 1e-4 on the divisor
  // prevents a division by zero when white and black point coincide.
  const float n = std::max(x * s.tonemappingExposure - s.blackPoint, 0.0f) / std::max(s.whitePoint - s.blackPoint, 1e-4f);
  return referenceCurve(op, n);
}

// Scene values 0 to 16 along x; green half and blue twice the red value, alpha a marker.
constexpr float kValues[] = {0.0f, 0.05f, 0.18f, 0.5f, 1.0f, 2.0f, 4.0f, 16.0f};
// Must equal the length of kValues: it is the width of both input and pass, so each output texel
// corresponds to one entry.
constexpr int kCount = 8;

// The output is RGBA16F: 11 bits of mantissa below 1.
constexpr float kTolerance = 1e-3f;

class ToneMappingPassGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    // The base set-up has to run first, because the pass is constructed from the fixture's
    // samplers and pool.
    PostPassGLFixture::SetUp();
    m_pass = std::make_unique<ToneMappingPass>(kCount, 1, m_samplers, m_pool);
    // The cast relies on the four operators having the values 0 to 3. Waiting for every shader
    // here lets a test switch modes and draw at once.
    for (int i = 0; i < 4; ++i) {
      kalvo::test::waitUntilReady(m_pass->getShader(static_cast<ToneMappingOperator>(i)));
    }
    m_input = makeInput(kCount, 1, [](int x, int) {
      // Alpha rises from 0.25 to 0.6, different in each texel, so a lost or shifted alpha shows
      // up.
      return glm::vec4(kValues[x], kValues[x] * 0.5f, kValues[x] * 2.0f, 0.25f + 0.05f * x);
    });
    m_settings.tonemappingEnabled = true;
  }
  void TearDown() override {
    // The pass goes before the base fixture is torn down, since it was built on that fixture's
    // samplers and pool.
    m_pass.reset();
    PostPassGLFixture::TearDown();
  }

  // Renders with the current m_settings and derives the expectation from the same settings, so the
  // caller sets the mode first. op is the curve the caller expects, not one looked up from the
  // mode, which lets a wrong mapping fail.
  void expectOperator(ToneMappingOperator op) {
    const auto output = m_pass->render(m_settings, m_input.get());
    const auto texels = read(output);
    // Guards the indexing below; a failure leaves this helper only, and the calling test goes on.
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kCount));
    for (int x = 0; x < kCount; ++x) {
      SCOPED_TRACE(kValues[x]);
      EXPECT_NEAR(texels[x].r, referenceChannel(op, kValues[x], m_settings), kTolerance);
      EXPECT_NEAR(texels[x].g, referenceChannel(op, kValues[x] * 0.5f, m_settings), kTolerance);
      EXPECT_NEAR(texels[x].b, referenceChannel(op, kValues[x] * 2.0f, m_settings), kTolerance);
      // The curve applies to colour alone; alpha has to come through unchanged.
      EXPECT_NEAR(texels[x].a, 0.25f + 0.05f * x, kTolerance);
    }
  }

  std::unique_ptr<ToneMappingPass> m_pass;
  std::shared_ptr<Texture> m_input;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
};

// Each mode draws its operator's curve; 4 and -1 fall back to linear.
TEST_F(ToneMappingPassGLTest, EachModeMapsValuesByItsOperatorsFormula) {
  const struct {
    std::int32_t mode;
    ToneMappingOperator op;
  } cases[] = {{0, ToneMappingOperator::Linear},   {1, ToneMappingOperator::Exponential},
               {2, ToneMappingOperator::Reinhard}, {3, ToneMappingOperator::Filmic},
               {4, ToneMappingOperator::Linear},   {-1, ToneMappingOperator::Linear}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    m_settings.tonemappingMode = c.mode;
    expectOperator(c.op);
  }
}

// The curves against values computed independently (the rendering-methods reference): Reinhard
// and Hable's filmic curve at 0.18, 1 and 4.
TEST_F(ToneMappingPassGLTest, ReinhardAndFilmicMatchTheirPublishedValues) {
  const struct {
    std::int32_t mode;
    float at018, at1, at4;
  } cases[] = {{2, 0.15254f, 0.5f, 0.8f}, {3, 0.12834f, 0.49292f, 0.91803f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    m_settings.tonemappingMode = c.mode;
    const auto texels = read(m_pass->render(m_settings, m_input.get()));
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kCount));
    // Texels 2, 4 and 6 hold 0.18, 1 and 4. The expected numbers assume that the default exposure
    // and black and white points leave the input unchanged: Reinhard gives 0.18 / 1.18 = 0.15254.
    EXPECT_NEAR(texels[2].r, c.at018, kTolerance);
    EXPECT_NEAR(texels[4].r, c.at1, kTolerance);
    EXPECT_NEAR(texels[6].r, c.at4, kTolerance);
  }
}

// Exposure scales first; black and white point then normalise, for every operator.
TEST_F(ToneMappingPassGLTest, ExposureBlackAndWhitePointShapeTheInput) {
  // With these settings a scene value of 1 becomes (1 * 2 - 0.1) / (3 - 0.1) = 0.655 before the
  // curve, and 0 becomes -0.1, which clamps to 0.
  m_settings.tonemappingExposure = 2.0f;
  m_settings.blackPoint = 0.1f;
  m_settings.whitePoint = 3.0f;
  for (std::int32_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    m_settings.tonemappingMode = mode;
    expectOperator(ToneMappingPass::operatorForMode(mode));
    // The uniforms are read after expectOperator() has drawn, from the program of the same mode,
    // so they show what that draw used.
    const Shader& shader = *m_pass->getShader(ToneMappingPass::operatorForMode(mode));
    EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(shader, "uExposure"), 2.0f);
    EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(shader, "uBlackPoint"), 0.1f);
    EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(shader, "uWhitePoint"), 3.0f);
    EXPECT_EQ(kalvo::test::readUniformInt(shader, "uTonemappingEnabled"), 1);
    EXPECT_EQ(kalvo::test::readUniformInt(shader, "uTonemappingColorspaceHSV"), 0);
  }
}

// In HSV the curve maps the largest channel and keeps hue and saturation: every channel is scaled
// by curve(max) / max. Without the operator only exposure applies, values above 1 included.
TEST_F(ToneMappingPassGLTest, HsvMapsTheValueOnlyAndDisabledKeepsExposureOnly) {
  m_settings.tonemappingMode = 2;
  m_settings.useHsv = true;
  auto texels = read(m_pass->render(m_settings, m_input.get()));
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kCount));
  // Starts at 1 because the black texel would make the scale 0 / 0.
  for (int x = 1; x < kCount; ++x) {
    SCOPED_TRACE(kValues[x]);
    const float value = kValues[x] * 2.0f;  // blue is the largest channel
    // For a red of 1 the value is 2 and maps to 2/3, so the scale is 1/3 and the texel becomes
    // (0.333, 0.167, 0.667).
    const float scale = (value / (1.0f + value)) / value;
    EXPECT_NEAR(texels[x].r, kValues[x] * scale, kTolerance);
    EXPECT_NEAR(texels[x].g, kValues[x] * 0.5f * scale, kTolerance);
    EXPECT_NEAR(texels[x].b, value * scale, kTolerance);
  }

  m_settings.useHsv = false;
  m_settings.tonemappingEnabled = false;
  m_settings.tonemappingExposure = 0.5f;
  texels = read(m_pass->render(m_settings, m_input.get()));
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kCount));
  // Blue enters as twice kValues[x] and the exposure of 0.5 halves it again. The mode is still 2,
  // so getting 16 back instead of 16/17 proves that the curve was skipped.
  for (int x = 0; x < kCount; ++x) {
    SCOPED_TRACE(kValues[x]);
    // Half floats keep 11 significant bits.
    EXPECT_NEAR(texels[x].b, kValues[x], std::max(kTolerance, kValues[x] * 1e-3f));
  }
}

// The encoding exponent is the last step: 1 by default (the output profile encodes later), and a
// build that defines another display gamma gets curve^(1 / gamma).
TEST_F(ToneMappingPassGLTest, DisplayGammaEncodesTheMappedValue) {
  m_settings.tonemappingMode = 2;
  auto* shader = const_cast<Shader*>(m_pass->getShader(ToneMappingOperator::Reinhard));
  // The new definition needs a reload to reach the program, and the wait in SetUp() does not cover
  // that build, so the test waits again before drawing.
  shader->setMacroDefinitions({{"PRYD_DISPLAY_GAMMA", "2.2"}});
  m_pass->reloadShaders();
  kalvo::test::waitUntilReady(shader);
  const auto texels = read(m_pass->render(m_settings, m_input.get()));
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kCount));
  for (int x = 0; x < kCount; ++x) {
    SCOPED_TRACE(kValues[x]);
    const float mapped = referenceChannel(ToneMappingOperator::Reinhard, kValues[x], m_settings);
    // A scene value of 1 maps to 0.5 and is encoded as 0.5^(1 / 2.2) = 0.73.
    EXPECT_NEAR(texels[x].r, std::pow(mapped, 1.0f / 2.2f), kTolerance);
  }
}

TEST_F(ToneMappingPassGLTest, OutputAndViewportFollowAResize) {
  // The input stays 8 x 1, so an output of 4 x 2 can only come from the pass's own size.
  m_pass->resize(4, 2);
  EXPECT_EQ(m_pass->getWidth(), 4);
  const auto output = m_pass->render(m_settings, m_input.get());
  ASSERT_TRUE(output && output->getTexture());
  EXPECT_EQ(output->getTexture()->getWidth(), 4);
  EXPECT_EQ(output->getTexture()->getHeight(), 2);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // GL returns the viewport as x, y, width, height.
  EXPECT_EQ(viewport[2], 4);
  EXPECT_EQ(viewport[3], 2);

  test::RecordingDebugRegistry registry;
  m_pass->registerDebugBuffers(registry);
  registry.expectOnly("PP::Tonemap", m_pass->getTarget());
}

TEST_F(ToneMappingPassGLTest, AfterCleanupRenderGivesNothing) {
  m_pass->cleanup();
  // Capturing starts after cleanup(), so the warning has to come from render(). Its "mode 0" is
  // the default mode, which this test leaves as it is.
  kalvo::test::LogCapture capture;
  EXPECT_EQ(m_pass->render(m_settings, m_input.get()), nullptr);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[Tonemap] no shader for mode 0"));
  EXPECT_EQ(m_pass->getTarget(), nullptr);
}

}  // namespace
}  // namespace pryden
