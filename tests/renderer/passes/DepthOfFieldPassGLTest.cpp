#include "renderer/passes/DepthOfFieldPass.h"

#include <cmath>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "base/cg/Camera.h"
#include "detail/PostPassGLFixture.h"
#include "renderer/passes/DepthOfFieldLens.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;
// The left half lies on the focus plane, the right half twice as far.
constexpr int kDepthSplit = 32;
constexpr float kFarDistance = 400.0f;
// Black to white steps inside each half.
constexpr int kSharpEdge = 16;
constexpr int kBlurredEdge = 48;

// A G-buffer whose depth holds two distances, a colour image with a step in each depth region, and
// a camera focused on the left half: 36 mm sensor under 2 atan(0.5), so f = 36 mm.
class DepthOfFieldPassGLTest : public PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_camera.setReverseDepth(true);
    m_camera.applyPerspective(2.0f * std::atan(0.5f), 2.0f, m_cameraSettings.nearPlane, m_cameraSettings.farPlane);
    m_cameraSettings.focusDistance = 200.0f;
    m_cameraSettings.sensorSize = 36.0f;
    // A wide aperture, so the small image shows a blur of several pixels.
    m_cameraSettings.fStops = 0.025f;
    m_settings.depthOfFieldEnabled = true;
    m_settings.depthOfFieldSamples = 64;
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    ASSERT_TRUE(m_gbuffer->initializeSingleColorBuffer(kWidth, kHeight, defaultColorFormat()));
    ASSERT_TRUE(m_gbuffer->attachDefaultDepthBuffer());
    m_input = makeInput(kWidth, kHeight, [](int x, int) {
      const bool white = x < kDepthSplit ? x >= kSharpEdge : x >= kBlurredEdge;
      return glm::vec4(white ? 1.0f : 0.0f, white ? 1.0f : 0.0f, white ? 1.0f : 0.0f, 1.0f);
    });
  }
  void TearDown() override {
    m_pass.reset();
    m_gbuffer.reset();
    PostPassGLFixture::TearDown();
  }

  // Window depth of an eye distance in the pass's depth convention.
  float windowDepth(float z, bool reverseZ) const {
    const float n = m_cameraSettings.nearPlane;
    const float f = m_cameraSettings.farPlane;
    if (reverseZ) {
      return n * (f - z) / (z * (f - n));
    }
    const float ndc = (f + n) / (f - n) - 2.0f * f * n / ((f - n) * z);
    return ndc * 0.5f + 0.5f;
  }
  void writeDepth(bool reverseZ) {
    std::vector<float> depths(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        depths[y * kWidth + x] =
            windowDepth(x < kDepthSplit ? m_cameraSettings.focusDistance : kFarDistance, reverseZ);
      }
    }
    m_gbuffer->bind();
    glTextureSubImage2D(m_gbuffer->getDepthBuffer()->getTexture()->getTextureId(), 0, 0, 0, kWidth, kHeight,
                        GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    m_gbuffer->unbind();
  }
  void makePass() {
    m_pass = std::make_unique<DepthOfFieldPass>(kWidth, kHeight, *m_gbuffer, m_samplers, m_pool, m_images);
    kalvo::test::waitUntilReady(m_pass->getShader());
  }
  // The circle of confusion the thin-lens model predicts for the far half, in pixels.
  float farCocPixels() const {
    const float f = depth_of_field::focalLength(m_cameraSettings.sensorSize, m_camera.getVerticalFov());
    const float a = depth_of_field::apertureDiameter(f, m_cameraSettings.fStops);
    return depth_of_field::cocToPixels(
        depth_of_field::circleOfConfusion(a, f, m_cameraSettings.focusDistance, kFarDistance),
        m_cameraSettings.sensorSize, kHeight);
  }

  quillo::cg::Camera m_camera;
  shared::CameraSettings m_cameraSettings{quillo::data::Identifier{}};
  shared::RenderSettings m_settings{quillo::data::Identifier{}};
  ImageResourceManager m_images;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::shared_ptr<quillo::gl::Texture> m_input;
  std::unique_ptr<DepthOfFieldPass> m_pass;
};

TEST_F(DepthOfFieldPassGLTest, InFocusEdgeStaysSharpWhileTheFarEdgeSpreadsByItsCircleOfConfusion) {
  const float coc = farCocPixels();
  ASSERT_GT(coc, 6.0f);
  ASSERT_LT(coc, 16.0f);
  for (const bool reverseZ : {true, false}) {
    SCOPED_TRACE(reverseZ ? "reverse depth" : "standard depth");
    makePass();
    ASSERT_TRUE(m_pass->getKernel());
    if (!reverseZ) {
      m_pass->reload(false);
      kalvo::test::waitUntilReady(m_pass->getShader());
    }
    writeDepth(reverseZ);
    auto result = m_pass->render(m_settings, m_cameraSettings, m_camera, m_input.get());
    m_pass->releaseInputs();
    EXPECT_EQ(m_pass->getDepthInput().getTexture(), nullptr);
    const std::vector<glm::vec4> texels = read(result);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kWidth * kHeight));
    for (const int y : {0, kHeight / 2, kHeight - 1}) {
      const glm::vec4* row = &texels[y * kWidth];
      // The in-focus half is copied: the edge keeps its single-pixel step.
      for (int x = 0; x < kDepthSplit; ++x) {
        EXPECT_NEAR(row[x].r, x >= kSharpEdge ? 1.0f : 0.0f, 1e-3f) << x << ", " << y;
      }
      // The far edge becomes a ramp as wide as the circle (every pixel that any tap reaches across
      // the step), centred on it, monotonic.
      int rampWidth = 0;
      for (int x = kDepthSplit + 4; x < kWidth; ++x) {
        if (row[x].r > 1e-3f && row[x].r < 1.0f - 1e-3f) {
          ++rampWidth;
        }
        EXPECT_GE(row[x].r, row[x - 1].r - 1e-3f) << x << ", " << y;
      }
      EXPECT_NEAR(static_cast<float>(rampWidth), coc, 1.0f) << y;
      EXPECT_NEAR(row[kBlurredEdge - 1].r + row[kBlurredEdge].r, 1.0f, 0.05f) << y;
      EXPECT_NEAR(row[kWidth - 1].r, 1.0f, 1e-3f);
      EXPECT_NEAR(row[kBlurredEdge - 1].a, 1.0f, 1e-3f);
    }
    m_pass.reset();
  }
}

TEST_F(DepthOfFieldPassGLTest, BothAxesSendTheLensValuesAndTheLimitInPixels) {
  makePass();
  writeDepth(true);
  auto result = m_pass->render(m_settings, m_cameraSettings, m_camera, m_input.get());
  ASSERT_TRUE(result);
  const quillo::gl::Shader& shader = *m_pass->getShader();
  EXPECT_NEAR(kalvo::test::readUniformFloat(shader, "uFocalLength"), 36.0f, 1e-4f);
  EXPECT_NEAR(kalvo::test::readUniformFloat(shader, "uApertureDiameter"), 36.0f / m_cameraSettings.fStops, 1e-2f);
  EXPECT_EQ(kalvo::test::readUniformFloat(shader, "uMaxCoc"), depth_of_field::maxCocPixels(64));
  EXPECT_EQ(kalvo::test::readUniformFloat(shader, "uNearPlane"), m_cameraSettings.nearPlane);
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uNumSamples"), 64);
  EXPECT_EQ(kalvo::test::readUniformFloat(shader, "uMillimetresPerUnit"), 10.0f) << "centimetres by default";
  // The last draw was the gather, reading the prepared colour and circles.
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uDofStep"), 1);
  ASSERT_NE(result->getTexture(), nullptr);
  EXPECT_EQ(result->getTexture()->getWidth(), kWidth);
  EXPECT_EQ(result->getTexture()->getHeight(), kHeight);

  RecordingDebugRegistry registry;
  m_pass->registerDebugBuffers(registry);
  registry.expectOnly("PP::DOF", &m_pass->getOutputTarget());
}

TEST_F(DepthOfFieldPassGLTest, NothingToDrawLeavesTheFrameResultToTheCaller) {
  makePass();
  writeDepth(true);
  shared::RenderSettings noSamples = m_settings;
  noSamples.depthOfFieldSamples = 0;
  EXPECT_FALSE(m_pass->render(noSamples, m_cameraSettings, m_camera, m_input.get()));
  EXPECT_FALSE(m_pass->render(m_settings, m_cameraSettings, m_camera, nullptr));
  // After the inputs were released there is no depth to take the circle from.
  m_pass->releaseInputs();
  EXPECT_FALSE(m_pass->render(m_settings, m_cameraSettings, m_camera, m_input.get()));
}

TEST_F(DepthOfFieldPassGLTest, WithoutTheKernelImageTheDiscGatherStillBlurs) {
  // A data folder with the shaders but no kernel.
  kalvo::test::ScratchFolder folder;
  const std::filesystem::path source(std::getenv("KALVO_TEST_DATA"));
  for (const char* file : {"data/fullscreen.vs", "data/depthOfFieldBlur.fs", "data/Include/common.glsl"}) {
    std::filesystem::create_directories((folder.path() / file).parent_path());
    std::filesystem::copy_file(source / file, folder.path() / file);
  }
  quillo::data::setDataRoot(folder.path());
  kalvo::test::LogCapture log;
  makePass();
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Could not locate DoF kernel image!"));
  EXPECT_FALSE(m_pass->getKernel());
  writeDepth(true);
  EXPECT_TRUE(m_pass->render(m_settings, m_cameraSettings, m_camera, m_input.get()))
      << "the disc gather samples the aperture itself";
}


// The pass puts back the GL state it found: a frame's state (depth test and writes on, blending,
// a viewport and clear colour of its own, its framebuffer and program) survives it.
TEST_F(DepthOfFieldPassGLTest, LeavesTheGlStateItFound) {
  makePass();
  writeDepth(true);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glViewport(3, 4, 50, 20);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glUseProgram(0);
  struct State {
    GLboolean depthTest, blend, depthMask;
    GLint depthFunc, drawFramebuffer, readFramebuffer, currentProgram;
    GLboolean colorMask[4];
    GLint viewport[4];
    GLfloat clearColor[4];
  };
  const auto capture = [] {
    State s{};
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.blend = glIsEnabled(GL_BLEND);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.currentProgram);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    return s;
  };
  const State before = capture();
  ASSERT_TRUE(m_pass->render(m_settings, m_cameraSettings, m_camera, m_input.get()));
  const State after = capture();
  EXPECT_EQ(after.depthTest, before.depthTest);
  EXPECT_EQ(after.blend, before.blend);
  EXPECT_EQ(after.depthMask, before.depthMask) << "the depth mask it leaked before";
  EXPECT_EQ(after.depthFunc, before.depthFunc);
  EXPECT_EQ(after.drawFramebuffer, before.drawFramebuffer);
  EXPECT_EQ(after.readFramebuffer, before.readFramebuffer);
  EXPECT_EQ(after.currentProgram, before.currentProgram);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(after.colorMask[i], before.colorMask[i]) << i;
    EXPECT_EQ(after.viewport[i], before.viewport[i]) << i;
    EXPECT_EQ(after.clearColor[i], before.clearColor[i]) << i;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace
}  // namespace pryden::test
