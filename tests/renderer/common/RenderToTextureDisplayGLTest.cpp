/*
 * Draws a small known gradient through RenderToTextureDisplay into a float framebuffer, then
 * compares pixels, uniforms and leftover GL state with expected values. The fixture brings up the
 * shared fullscreen quad and the display and uploads the source; a test calls makeTarget before it
 * renders, since the framebuffer does not exist until then. Expected colours come from adjust, so
 * that function and the shader's formula have to change together.
 */
#include "renderer/common/RenderToTextureDisplay.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "detail/SourceDataGLTest.h"
#include "gl/Framebuffer.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;

// Source and target both use 32-bit floats. An 8-bit target would round to steps of about 0.004,
// far coarser than the 1e-4 tolerance used below.
constexpr TextureFormat kFloatFormat{GL_TEXTURE_2D, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};

// The order of the steps matters: contrast pivots on 0.5, then come brightness, gamma, inversion
// and the clamp. For the "all" case a channel of 0.25 becomes -0.25 * 0.6 + 0.5 + 0.1 = 0.45, then
// 0.45^1.25 = about 0.369, then about 0.631 after inversion.
float adjust(float c, const DisplayAdjustments& a) {
  c = (c - 0.5f) * (1.0f + a.contrast) + 0.5f + a.brightness;
  // A negative base with a fractional exponent makes pow return NaN, so the value is floored
  // first. The "darker" case gets there: 0.25 - 0.3 = -0.05.
  c = std::pow(std::max(c, 0.0f), 1.0f / a.gamma);
  if (a.invert) {
    c = 1.0f - c;
  }
  return std::clamp(c, 0.0f, 1.0f);
}

class RenderToTextureDisplayGLTest : public test::SourceDataGLTest {
protected:
  static constexpr int kSize = 16;

  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
    m_display.initialize();
    quillo::gl::Shader::updateCompilingShaders();
    std::vector<float> pixels;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Red grows with x and green with y, so a swapped or mirrored axis shows up in the
        // comparison. Dividing by kSize - 1 makes both ends exact: column 0 holds 0, column 3
        // holds 0.2 and column 15 holds 1.
        pixels.insert(pixels.end(), {x / float(kSize - 1), y / float(kSize - 1), 0.25f, 1.0f});
      }
    }
    m_source = Texture::create2dWithData(kSize, kSize, pixels.data(), kFloatFormat);
    ASSERT_NE(m_source, nullptr);
  }
  void TearDown() override {
    m_target.reset();
    m_framebuffer.destroy();
    m_source.reset();
    m_display.release();
    FullscreenQuad::instance().cleanup();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The base class goes last, as it was set up first, so the GL deletions above run before its
    // own teardown.
    SourceDataGLTest::TearDown();
  }
  void makeTarget(int width, int height) {
    m_target = Texture::create2d(width, height, kFloatFormat);
    m_framebuffer.create(true);
    glNamedFramebufferTexture(m_framebuffer.getId(), GL_COLOR_ATTACHMENT0, m_target->getTextureId(), 0);
    ASSERT_TRUE(m_framebuffer.isFramebufferComplete());
  }

  RenderToTextureDisplay m_display;
  std::unique_ptr<Texture> m_source;
  std::unique_ptr<Texture> m_target;
  quillo::gl::Framebuffer m_framebuffer;
};

// Read-back pixels follow the adjustment formula exactly (float target; 1e-4 covers pow's rounding).
TEST_F(RenderToTextureDisplayGLTest, AdjustmentsOnReadBackPixels) {
  makeTarget(kSize, kSize);
  // The fields are brightness, contrast, gamma and invert, in that order. The middle cases move
  // one field away from neutral, so a failure points to one term; the last moves all four and so
  // also tests their order.
  const struct {
    const char* what;
    DisplayAdjustments adjustments;
  } cases[] = {
      {"defaults", {}},
      {"brightness", {0.2f, 0.0f, 1.0f, false}},
      {"darker", {-0.3f, 0.0f, 1.0f, false}},
      {"contrast", {0.0f, 0.5f, 1.0f, false}},
      {"gamma", {0.0f, 0.0f, 2.2f, false}},
      {"invert", {0.0f, 0.0f, 1.0f, true}},
      {"all", {0.1f, -0.4f, 0.8f, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_display.render(*m_source, {0, 0, kSize, kSize}, m_framebuffer.getId(), &c.adjustments);
    const std::vector<float> pixels = test::readTexture(m_target->getTextureId(), GL_RGBA, kSize, kSize, 4);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Pixels are stored row by row with four floats each: x = 2, y = 1 starts at (16 + 2) * 4
        // = 72.
        const float* p = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
        ASSERT_NEAR(p[0], adjust(x / float(kSize - 1), c.adjustments), 1e-4f) << x << "," << y;
        ASSERT_NEAR(p[1], adjust(y / float(kSize - 1), c.adjustments), 1e-4f) << x << "," << y;
        ASSERT_NEAR(p[2], adjust(0.25f, c.adjustments), 1e-4f);
        // Alpha takes no part in the adjustments, not even in the inversion.
        ASSERT_EQ(p[3], 1.0f);
      }
    }
  }
}

TEST_F(RenderToTextureDisplayGLTest, WithoutAdjustmentsTheShaderGetsTheDefaults) {
  makeTarget(kSize, kSize);
  m_display.render(*m_source, {0, 0, kSize, kSize}, m_framebuffer.getId(), nullptr);
  const GLuint program = m_display.getDisplayShader()->getProgram();
  const auto uniform = [&](const char* name) {
    // GL leaves the variable untouched when the uniform is not found, so -1 makes a missing name
    // fail where a starting value of 0 would pass.
    float value = -1.0f;
    glGetUniformfv(program, glGetUniformLocation(program, name), &value);
    return value;
  };
  EXPECT_EQ(uniform("uBrightness"), 0.0f);
  EXPECT_EQ(uniform("uContrast"), 0.0f);
  EXPECT_EQ(uniform("uGamma"), 1.0f);
  GLint invert = -1;
  glGetUniformiv(program, glGetUniformLocation(program, "uInvert"), &invert);
  EXPECT_EQ(invert, 0);
  GLint width = 0;
  glGetUniformiv(program, glGetUniformLocation(program, "uWidth"), &width);
  EXPECT_EQ(width, kSize);
}

// Corners given right to left keep x0 as the origin and draw |x1 - x0| wide; the clear covers the
// whole framebuffer.
TEST_F(RenderToTextureDisplayGLTest, ReversedRectangleKeepsItsFirstCornerAsOrigin) {
  makeTarget(2 * kSize, kSize);
  // The source's alpha is 1 throughout, so a clear to alpha 0 lets alpha alone tell drawn pixels
  // from cleared ones.
  glClearColor(0, 0, 0, 0);
  // Here x0 = 16 and x1 = 0, so the viewport starts at 16 and is 16 wide: the right half of the
  // 32-wide target.
  m_display.render(*m_source, {float(kSize), 0, 0, float(kSize)}, m_framebuffer.getId(), nullptr);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], kSize);
  EXPECT_EQ(viewport[2], kSize);
  EXPECT_EQ(viewport[3], kSize);
  const std::vector<float> pixels = test::readTexture(m_target->getTextureId(), GL_RGBA, 2 * kSize, kSize, 4);
  EXPECT_EQ(pixels[(3 * 2 * kSize + 3) * 4 + 3], 0.0f);              // left half: cleared
  EXPECT_EQ(pixels[(3 * 2 * kSize + kSize + 3) * 4 + 3], 1.0f);      // right half: drawn
  // Column 19 of the target is column 3 of the drawn area and shows source column 3, so reversing
  // the corners moves the image without mirroring it.
  EXPECT_NEAR(pixels[(3 * 2 * kSize + kSize + 3) * 4], 3 / float(kSize - 1), 1e-6f);
  // The target framebuffer is still bound after render, so a caller that wants another one has to
  // bind it again.
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), m_framebuffer.getId());
}

TEST_F(RenderToTextureDisplayGLTest, NullShaderChangesNothing) {
  makeTarget(kSize, kSize);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // An unlikely viewport and framebuffer 0 are set beforehand so that a change to either would be
  // visible after the call.
  glViewport(1, 2, 3, 4);
  m_display.renderTexture(nullptr, *m_source, {0, 0, kSize, kSize}, m_framebuffer.getId(), nullptr);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[3], 4);
  GLint bound = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(RenderToTextureDisplayGLTest, ShadersAndSampler) {
  ASSERT_NE(m_display.getDisplayShader(), nullptr);
  ASSERT_NE(m_display.getRectangleShader(), nullptr);
  EXPECT_TRUE(m_display.getDisplayShader()->isReady());
  EXPECT_TRUE(m_display.getRectangleShader()->isReady());
  EXPECT_EQ(m_display.getRectangleShader()->getName(), "RenderToTextureRect");
  EXPECT_EQ(m_display.getSampler()->getDesc().name, "ClampToEdgeNearestPointSampler");
  m_display.reloadShaders();
  EXPECT_FALSE(m_display.getDisplayShader()->hasFailed());
}

}  // namespace
}  // namespace pryden
