/*
 * Renders fog over a small synthetic scene and compares each pixel read back with the same formula
 * computed on the CPU in double precision. worldPosition and imageColour feed both the uploaded
 * textures and the expected values, so the two sides cannot drift apart. A test builds the pass,
 * fills the G-buffer and then renders. Because a successful render lets go of the G-buffer
 * textures, the fill has to be repeated before another render. The remaining tests cover the
 * uniforms and depth state, the fallback when no shader was built, and the output size after a
 * resize.
 */
#include "renderer/passes/SimpleFogPass.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "base/cg/Camera.h"
#include "base/data/Folders.h"
#include "detail/PostPassGLFixture.h"
#include "gl/Shader.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

constexpr int kWidth = 8;
// Also the length of the height table in worldPosition, so a change here needs a matching number
// of heights there.
constexpr int kHeight = 4;
const glm::vec3 kEye(1.0f, 2.0f, 3.0f);

// World positions at growing distances and four heights (below the ground, in and above the
// layer); pixel (0, 0) is background (object id and position cleared to 0).
glm::vec3 worldPosition(int x, int y) {
  const float heights[kHeight] = {-1.0f, 0.5f, 3.0f, 12.0f};
  // Moves right and away with x: column 1 gives (-7, h, -12) and column 7 gives (11, h, -54), so
  // the distance from the eye differs along a row.
  return glm::vec3(3.0f * x - 10.0f, heights[y], -5.0f - 7.0f * x);
}
bool isBackground(int x, int y) { return x == 0 && y == 0; }
glm::vec4 imageColour(int x, int y) { return glm::vec4(0.1f * x, 0.2f * y, 0.8f, 0.5f); }

// The fog of the shader, in double precision.
double linearIntegral(double y, double h) {
  // Integral from 0 to y of a density that is 1 at and below the ground and falls linearly to 0 at
  // h. With h = 4, y = -1 gives -1, y = 3 gives 3 - 9/8 = 1.875, and y = 12 gives the full layer,
  // 2.
  if (y <= 0.0) {
    return y;
  }
  if (y >= h) {
    return 0.5 * h;
  }
  return y - y * y / (2.0 * h);
}
double meanHeightDensity(const shared::RenderSettings& s, double y0, double y1) {
  // Keeps the divisions by h below finite when the height setting is zero or negative.
  const double h = std::max<double>(s.fogHeight, 1e-4);
  const double dy = y1 - y0;
  if (s.fogHeightFalloff == 1) {
    // The mean along the ray is the difference of two integrals over the height difference, which
    // tends to 0/0 for a nearly level ray; there the density at the middle height stands in. From
    // the eye at y = 2 up to y = 12 with h = 4 the mean is (2 - 1.5) / 10 = 0.05. A descending ray
    // works too, as both differences change sign.
    return std::abs(dy) < 1e-4 * h ? std::clamp(1.0 - 0.5 * (y0 + y1) / h, 0.0, 1.0)
                                   : (linearIntegral(y1, h) - linearIntegral(y0, h)) / dy;
  }
  if (s.fogHeightFalloff == 2) {
    // The exponential density is 1 at the ground and goes on growing below it, so the mean can
    // exceed 1; it is not clamped as in the linear case.
    return std::abs(dy) < 1e-4 * h ? std::exp(-0.5 * (y0 + y1) / h)
                                   : h * (std::exp(-y0 / h) - std::exp(-y1 / h)) / dy;
  }
  return 1.0;
}
double fogAmount(const shared::RenderSettings& s, const glm::vec3& position) {
  // Scaling the ray length by the mean density gives the length of an equally foggy ray of density
  // 1. Pixel (1, 1) is about 17.07 from the eye; at density 1 the fog is 17.07 / 30 = 0.57 for
  // type 0, 0.74 for type 1 and 0.84 for type 2.
  const double d = glm::length(glm::dvec3(position) - glm::dvec3(kEye)) * meanHeightDensity(s, kEye.y, position.y);
  if (s.fogFalloffType == 0) {
    return std::clamp(d / s.fogDistance, 0.0, 1.0);
  }
  const double x = s.fogDensity * d;
  return s.fogFalloffType == 1 ? 1.0 - std::exp(-x) : 1.0 - std::exp(-x * x);
}

class Renderer : public IRenderBufferConsumer {
public:
  std::string getName() const override { return "Renderer"; }
};

class SimpleFogPassGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_camera.emplace(glm::lookAt(kEye, glm::vec3(0.0f, 0.0f, -20.0f), glm::vec3(0, 1, 0)));
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    std::vector<quillo::gl::TextureFormat> formats(5, defaultColorFormat());
    // Attachment 4 holds world positions, which are negative or well above 1, hence the float
    // format.
    formats[4] = floatFormat();
    ASSERT_TRUE(m_gbuffer->initializeColorBuffer(kWidth, kHeight, formats));
    m_input = makeInput(kWidth, kHeight, imageColour);
    m_settings.fogEnabled = true;
    m_settings.fogColor = glm::vec3(0.2f, 0.4f, 0.9f);
    m_settings.fogDensity = 0.08f;
    m_settings.fogDistance = 30.0f;
    m_settings.fogHeight = 4.0f;
    m_settings.fogBackgroundStrength = 0.3f;
  }
  void TearDown() override {
    // The pass was built with a reference to the G-buffer, so it goes first, and both go before
    // the base fixture is torn down.
    m_pass.reset();
    m_gbuffer.reset();
    PostPassGLFixture::TearDown();
  }

  void makePass() {
    m_pass = std::make_unique<SimpleFogPass>(kWidth, kHeight, *m_gbuffer, m_pool);
    kalvo::test::waitUntilReady(m_pass->getShader());
  }

  // Object ids in attachment 2 and world positions in 4, published to the registered consumers.
  void fillGBuffer() {
    // Starting from zero leaves pixel (0, 0) as background without a write of its own. Texels are
    // stored as y * kWidth + x, the order in which the tests index the image they read back.
    std::vector<glm::vec4> lut(kWidth * kHeight, glm::vec4(0.0f));
    std::vector<glm::vec4> positions(kWidth * kHeight, glm::vec4(0.0f));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!isBackground(x, y)) {
          // Pixel (1, 0) is a light shape (id piece -1): geometry, fogged like any other.
          lut[y * kWidth + x] = glm::vec4(0.0f, x == 1 && y == 0 ? -1.0f : 1.0f + x, 0.0f, 0.0f);
          positions[y * kWidth + x] = glm::vec4(worldPosition(x, y), 1.0f);
        }
      }
    }
    m_gbuffer->bind();
    glTextureSubImage2D(m_gbuffer->getColorBuffer(2)->getTexture()->getTextureId(), 0, 0, 0, kWidth, kHeight, GL_RGBA,
                        GL_FLOAT, lut.data());
    glTextureSubImage2D(m_gbuffer->getColorBuffer(4)->getTexture()->getTextureId(), 0, 0, 0, kWidth, kHeight, GL_RGBA,
                        GL_FLOAT, positions.data());
    m_gbuffer->unbind();
  }

  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<SimpleFogPass> m_pass;
  std::optional<quillo::cg::Camera> m_camera;
  std::shared_ptr<Texture> m_input;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
};

// Every falloff and height falloff type against the fog formula; background pixels take the
// background strength alone, and alpha is kept.
TEST_F(SimpleFogPassGLTest, BlendsEachPixelByTheFogAlongItsViewRay) {
  makePass();
  for (const std::int32_t falloff : {0, 1, 2}) {
    for (const std::int32_t height : {0, 1, 2}) {
      SCOPED_TRACE("falloff " + std::to_string(falloff) + " height " + std::to_string(height));
      m_settings.fogFalloffType = falloff;
      m_settings.fogHeightFalloff = height;
      fillGBuffer();
      const auto texels = read(m_pass->render(m_settings, *m_camera, wrap(m_input)));
      ASSERT_EQ(texels.size(), static_cast<std::size_t>(kWidth * kHeight));
      double largest = 0.0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
          const double amount = isBackground(x, y) ? m_settings.fogBackgroundStrength
                                                   : fogAmount(m_settings, worldPosition(x, y));
          largest = std::max(largest, amount);
          // Background example: the image colour (0, 0, 0.8) mixed 0.3 towards the fog colour
          // (0.2, 0.4, 0.9) gives (0.06, 0.12, 0.83).
          const glm::dvec3 expected =
              glm::mix(glm::dvec3(imageColour(x, y)), glm::dvec3(m_settings.fogColor), amount);
          const glm::vec4 actual = texels[y * kWidth + x];
          // Half-float output: 11 significant bits.
          EXPECT_NEAR(actual.r, expected.r, 1e-3);
          EXPECT_NEAR(actual.g, expected.g, 1e-3);
          EXPECT_NEAR(actual.b, expected.b, 1e-3);
          EXPECT_FLOAT_EQ(actual.a, 0.5f);
        }
      }
      // The scene is deep enough for every type to fog something well beyond the tolerance.
      EXPECT_GT(largest, 0.3);
    }
  }
}

// The uniforms carry the settings unchanged (integers included); depth testing and depth writes
// stay off; the input handle and the G-buffer textures are let go.
TEST_F(SimpleFogPassGLTest, SetsTheFogUniformTableAndLeavesDepthOff) {
  makePass();
  // Both values lie outside the types 0 to 2, so a clamp or remap on the way to the uniform would
  // show.
  m_settings.fogFalloffType = 7;
  m_settings.fogHeightFalloff = -3;
  fillGBuffer();
  ASSERT_NE(m_pass->getGBufferInput().getTexture(0), nullptr);
  // Turned on beforehand so that the checks after the render prove the pass switched them off.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);

  auto input = wrap(m_input);
  // The handle is moved into render and only a weak reference stays here, so expiry shows that
  // nobody kept the input.
  const std::weak_ptr<RenderBufferHandle> watched = input;
  const auto output = m_pass->render(m_settings, *m_camera, std::move(input));
  ASSERT_TRUE(output && output->getTexture());
  EXPECT_NE(output->getTexture(), m_input.get());
  EXPECT_TRUE(watched.expired());

  const Shader& shader = *m_pass->getShader();
  using namespace kalvo::test;
  EXPECT_EQ(readUniformVec3(shader, "uCameraPosition"), m_camera->getPosition());
  // The position comes back out of a look-at matrix, so it matches kEye only up to rounding.
  EXPECT_LT(glm::length(m_camera->getPosition() - kEye), 1e-5f);
  EXPECT_EQ(readUniformVec3(shader, "uFogColor"), m_settings.fogColor);
  EXPECT_EQ(readUniformInt(shader, "uFogFalloffType"), 7);
  EXPECT_FLOAT_EQ(readUniformFloat(shader, "uFogDensity"), 0.08f);
  EXPECT_FLOAT_EQ(readUniformFloat(shader, "uFogDistance"), 30.0f);
  EXPECT_EQ(readUniformInt(shader, "uFogHeightFalloffType"), -3);
  EXPECT_FLOAT_EQ(readUniformFloat(shader, "uFogHeight"), 4.0f);
  EXPECT_FLOAT_EQ(readUniformFloat(shader, "uFogBackgroundStrength"), 0.3f);
  EXPECT_EQ(readUniformInt(shader, "uImage"), 0);
  EXPECT_EQ(readUniformInt(shader, "uGBuffer2"), 2);
  // Samplers hold texture units, not attachment numbers: attachment 4 is read from unit 3.
  EXPECT_EQ(readUniformInt(shader, "uGBuffer4"), 3);

  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  // Starts as GL_TRUE so that a query that wrote nothing would fail the check.
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(depthMask, GL_FALSE);
  EXPECT_EQ(m_pass->getGBufferInput().getTexture(0), nullptr);
  EXPECT_EQ(m_pass->getGBufferInput().getTexture(1), nullptr);

  // The frame releases the inputs also when fog did not run.
  fillGBuffer();
  ASSERT_NE(m_pass->getGBufferInput().getTexture(1), nullptr);
  m_pass->releaseInputs();
  EXPECT_EQ(m_pass->getGBufferInput().getTexture(1), nullptr);
  // Releasing drops the textures but keeps the registration, so the next fill reaches the pass
  // again.
  EXPECT_TRUE(m_pass->getGBufferInput().isRegistered());

  test::RecordingDebugRegistry registry;
  m_pass->registerDebugBuffers(registry);
  registry.expectOnly("PP:Simple Fog", &m_pass->getTarget());
}

// Without its shader the pass is transparent: the very input handle comes back, with a warning.
TEST_F(SimpleFogPassGLTest, PassesTheInputThroughWithoutItsShader) {
  kalvo::test::ScratchFolder emptyRoot;
  // The data root has to point to the empty folder, and the log capture has to run, before the
  // pass is constructed, because the build warning is expected straight after construction.
  quillo::data::setDataRoot(emptyRoot.path());
  kalvo::test::LogCapture capture;
  m_pass = std::make_unique<SimpleFogPass>(kWidth, kHeight, *m_gbuffer, m_pool);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[SimpleFog] shader \"Simple Fog\" did not build"));

  fillGBuffer();
  // A reference is kept here so that the returned handle can be compared with it by identity.
  const auto input = wrap(m_input);
  const auto output = m_pass->render(m_settings, *m_camera, input);
  EXPECT_EQ(output, input);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[SimpleFog] Fog shader is nullptr!"));
  // The G-buffer textures stay with the input until the frame releases it.
  EXPECT_EQ(m_pool.getInUseCount(), 2u);
  m_pass->releaseInputs();
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
}

TEST_F(SimpleFogPassGLTest, OutputFollowsAResize) {
  makePass();
  // Only the pass shrinks; the G-buffer and the input image stay 8 by 4, so the output size must
  // come from the pass.
  m_pass->resize(4, 2);
  fillGBuffer();
  const auto output = m_pass->render(m_settings, *m_camera, wrap(m_input));
  ASSERT_TRUE(output && output->getTexture());
  EXPECT_EQ(output->getTexture()->getWidth(), 4);
  EXPECT_EQ(output->getTexture()->getHeight(), 2);
}

}  // namespace
}  // namespace pryden
