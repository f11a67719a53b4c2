#include "renderer/passes/MotionBlurPass.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/cg/Camera.h"
#include "detail/PostPassGLFixture.h"
#include "settings/RenderDebugSettings.h"
#include "gl/Shader.h"
#include "renderer/targets/IRenderResourceView.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

using quillo::gl::Texture;

constexpr int kSize = 64;
// 20 % of 64 px: a blur radius of 12.8 px and tiles of 19.8 px (a 3 x 3 grid).
constexpr int kStrength = 20;
constexpr float kBackground = 0.25f;
constexpr float kBright = 4.0f;
// The bright square covers x and y 24 to 39 and sits nearer than the background wall.
constexpr int kSquareMin = 24;
constexpr int kSquareMax = 39;
// The square moves 16 px to the right per frame; the shutter is open for the whole frame, so the
// blur spans 16 px centred on each pixel: 8 px either way.
constexpr float kMotionPixels = 16.0f;
constexpr int kHalfBlur = 8;

bool inSquare(int x, int y) { return x >= kSquareMin && x <= kSquareMax && y >= kSquareMin && y <= kSquareMax; }

// Window depth of a view distance under the reverse-depth projection (the shaders' default).
float reverseWindowDepth(const quillo::cg::Camera& camera, float distance) {
  const float n = camera.getNear();
  const float f = camera.getFar();
  return n * (f - distance) / (distance * (f - n));
}

class MotionBlurPassGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    std::vector<quillo::gl::TextureFormat> formats(8, defaultColorFormat());
    formats[6] = floatFormat();
    ASSERT_TRUE(m_gbuffer->initializeColorBuffer(kSize, kSize, formats));
    ASSERT_TRUE(m_gbuffer->attachDefaultDepthBuffer());
    m_settings.motionBlurEnabled = true;
    m_settings.useMovieSettings = false;
    m_settings.shutterSpeed = 1.0f / 25.0f;
    m_settings.cameraFrameRate = 25.0f;
  }
  void TearDown() override {
    m_pass.reset();
    m_gbuffer.reset();
    PostPassGLFixture::TearDown();
  }

  void makePass() {
    m_pass = std::make_unique<MotionBlurPass>(kSize, kSize, kStrength, *m_gbuffer, m_samplers, m_pool);
    for (const auto* shader : {m_pass->getVelocityShader(), m_pass->getHalvingShader(), m_pass->getTileShader(),
                               m_pass->getNeighborShader(), m_pass->getKinoMotionShader(),
                               m_pass->getKineBlurShader()}) {
      kalvo::test::waitUntilReady(shader);
    }
  }

  // The square's motion in attachment 6 (texture units per frame) and the depths, published to the
  // registered consumers.
  void fillGBuffer(bool squareMoves) {
    std::vector<glm::vec4> motion(kSize * kSize, glm::vec4(0.0f));
    std::vector<float> depth(kSize * kSize, reverseWindowDepth(m_camera, 10.0f));
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (inSquare(x, y)) {
          motion[y * kSize + x] = glm::vec4(squareMoves ? kMotionPixels / kSize : 0.0f, 0.0f, 0.0f, 0.0f);
          depth[y * kSize + x] = reverseWindowDepth(m_camera, 2.0f);
        }
      }
    }
    m_gbuffer->bind();
    glTextureSubImage2D(m_gbuffer->getColorBuffer(6)->getTexture()->getTextureId(), 0, 0, 0, kSize, kSize, GL_RGBA,
                        GL_FLOAT, motion.data());
    glTextureSubImage2D(m_gbuffer->getDepthBuffer()->getTexture()->getTextureId(), 0, 0, 0, kSize, kSize,
                        GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    m_gbuffer->unbind();
  }

  static glm::vec4 squareImage(int x, int y) {
    return inSquare(x, y) ? glm::vec4(kBright, kBright, kBright, 1.0f) : glm::vec4(kBackground, kBackground, kBackground, 1.0f);
  }

  std::vector<glm::vec4> renderImage(const RenderDebugSettings& debug, const std::shared_ptr<Texture>& image) {
    auto output = m_pass->render(m_settings, debug, m_camera, false, wrap(image), nullptr);
    m_pass->releaseInputs();
    return read(output);
  }

  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<MotionBlurPass> m_pass;
  quillo::cg::Camera m_camera;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
};

// Both reconstructions smear the moving square along x only: pixels within the blur length beside
// it brighten, pixels above and below it and beyond the blur keep the background, and each row
// keeps roughly its light.
TEST_F(MotionBlurPassGLTest, SmearsAMovingSquareAlongItsVelocityOnly) {
  makePass();
  const auto image = makeInput(kSize, kSize, squareImage);
  for (const int algorithm : {0, 1}) {
    SCOPED_TRACE(algorithm == 0 ? "KinoMotion" : "KineBlur");
    RenderDebugSettings debug;
    debug.motionBlurAlgorithm = algorithm;
    debug.motionBlurLoopCount = 16;
    fillGBuffer(true);
    const auto texels = renderImage(debug, image);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const auto at = [&](int x, int y) { return texels[y * kSize + x].r; };
    std::vector<double> columnMean(kSize, 0.0);
    for (int y = 0; y < kSize; ++y) {
      const bool squareRow = y >= kSquareMin && y <= kSquareMax;
      double rowLight = 0.0;
      double inputLight = 0.0;
      for (int x = 0; x < kSize; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        rowLight += at(x, y);
        inputLight += squareImage(x, y).r;
        const bool beyondBlur = x < kSquareMin - kHalfBlur - 1 || x > kSquareMax + kHalfBlur + 1;
        if (!squareRow || beyondBlur) {
          ASSERT_FLOAT_EQ(at(x, y), kBackground);
        }
        if (squareRow) {
          columnMean[x] += at(x, y) / (kSquareMax - kSquareMin + 1);
        }
        EXPECT_FLOAT_EQ(texels[y * kSize + x].a, 1.0f);
      }
      if (squareRow) {
        EXPECT_NEAR(rowLight, inputLight, 0.2 * inputLight) << "row " << y;
      }
    }
    // Half the blur length beside each edge the square covers a good part of the shutter (a
    // quarter, ideally); its inside at the edges shows the background it uncovers, its centre
    // stays bright.
    for (const int x : {kSquareMin - kHalfBlur / 2, kSquareMax + kHalfBlur / 2}) {
      EXPECT_GT(columnMean[x], kBackground + 0.1 * kBright) << "column " << x;
    }
    for (const int x : {kSquareMin, kSquareMax}) {
      EXPECT_LT(columnMean[x], 0.95 * kBright) << "column " << x;
    }
    EXPECT_GT(columnMean[(kSquareMin + kSquareMax) / 2], 0.9 * kBright);
  }
}

// A still frame (no motion anywhere) leaves every pixel as it was; values are exact in half
// floats.
TEST_F(MotionBlurPassGLTest, LeavesAStillImageUnchanged) {
  makePass();
  const auto pattern = [](int x, int y) {
    return glm::vec4(static_cast<float>((x * 7 + y * 3) % 16) / 8.0f, static_cast<float>(y % 5) * 0.25f, 0.5f,
                     static_cast<float>(x % 2));
  };
  const auto image = makeInput(kSize, kSize, pattern);
  for (const int algorithm : {0, 1}) {
    SCOPED_TRACE(algorithm);
    RenderDebugSettings debug;
    debug.motionBlurAlgorithm = algorithm;
    fillGBuffer(false);
    const auto texels = renderImage(debug, image);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        ASSERT_EQ(texels[y * kSize + x], pattern(x, y)) << "pixel " << x << ", " << y;
      }
    }
  }
}

// The transparent layer's motion (attachment 6 of the transparent G-buffer) as a resource view.
class TransparentGBuffer : public IRenderResourceView {
public:
  std::shared_ptr<Texture> getColorTexture(std::uint8_t index) const override { return index == 6 ? velocity : nullptr; }
  std::shared_ptr<Texture> getDepthTexture() const override { return nullptr; }
  std::shared_ptr<Texture> velocity;
};

// With transparency, a transparent front surface in front of the still opaque scene brings its own
// motion: the square it covers smears. Behind the opaque surface, or without the flag, it does not.
TEST_F(MotionBlurPassGLTest, UsesTheTransparentMotionWhereTheTransparentSurfaceIsInFront) {
  makePass();
  BufferedRenderTarget frontface("OIT-FrontfaceDepth", m_pool);
  ASSERT_TRUE(frontface.initializeDepthOnly(kSize, kSize, defaultDepthFormat()));
  ASSERT_TRUE(frontface.registerDepthConsumer(*m_pass, m_pass->getFrontfaceDepthInput()));
  TransparentGBuffer transparent;
  transparent.velocity = makeInput(kSize, kSize, [](int x, int y) {
    return glm::vec4(inSquare(x, y) ? kMotionPixels / kSize : 0.0f, 0.0f, 0.0f, 0.0f);
  });
  const auto image = makeInput(kSize, kSize, squareImage);
  const struct {
    const char* name;
    float transparentDistance;
    bool hasTransparency;
    bool smears;
  } cases[] = {{"in front", 1.5f, true, true}, {"behind", 20.0f, true, false}, {"flag off", 1.5f, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fillGBuffer(false);
    const std::vector<float> depth(kSize * kSize, reverseWindowDepth(m_camera, c.transparentDistance));
    frontface.bind();
    glTextureSubImage2D(frontface.getDepthBuffer()->getTexture()->getTextureId(), 0, 0, 0, kSize, kSize,
                        GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    frontface.unbind();
    const auto output =
        m_pass->render(m_settings, RenderDebugSettings(), m_camera, c.hasTransparency, wrap(image), &transparent);
    m_pass->releaseInputs();
    EXPECT_FALSE(m_pass->getFrontfaceDepthInput().getTexture());
    const auto texels = read(output);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const float beside = texels[32 * kSize + kSquareMin - kHalfBlur / 2].r;
    if (c.smears) {
      EXPECT_GT(beside, kBackground + 0.1f * kBright);
    } else {
      EXPECT_FLOAT_EQ(beside, kBackground);
    }
  }
}

TEST_F(MotionBlurPassGLTest, DisabledReturnsTheInputAndDrawsNothing) {
  makePass();
  m_settings.motionBlurEnabled = false;
  const auto input = wrap(makeInput(kSize, kSize, squareImage));
  const auto output = m_pass->render(m_settings, RenderDebugSettings(), m_camera, false, input, nullptr);
  EXPECT_EQ(output, input);
  EXPECT_FALSE(m_pass->getTarget(MotionBlurPass::Final).isAllocated());
  EXPECT_FALSE(m_pass->getTarget(MotionBlurPass::Velocity).isAllocated());
}

// The values each program received, read back from GL.
TEST_F(MotionBlurPassGLTest, SetsTheUniformTables) {
  makePass();
  using namespace kalvo::test;
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  const struct {
    int loopCount;
    int algorithm;
    int pairs;
  } cases[] = {{1, 0, 1}, {64, 1, 32}, {100, 0, 32}, {8, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loopCount);
    RenderDebugSettings debug;
    debug.motionBlurLoopCount = c.loopCount;
    debug.motionBlurAlgorithm = c.algorithm;
    fillGBuffer(true);
    (void)renderImage(debug, makeInput(kSize, kSize, squareImage));
    const quillo::gl::Shader& reconstruction =
        c.algorithm == 0 ? *m_pass->getKinoMotionShader() : *m_pass->getKineBlurShader();
    EXPECT_EQ(readUniformInt(reconstruction, "uLoopCount"), c.pairs);
    EXPECT_FLOAT_EQ(readUniformFloat(reconstruction, "uMaxBlurRadius"), 12.8f);
    if (c.algorithm == 1) {
      EXPECT_FLOAT_EQ(readUniformFloat(reconstruction, "uDepthFilterStrength"), 5.0f);
    }
  }
  // Without registered debug settings their defaults hold: "KinoMotion" with 8 taps, 4 pairs.
  fillGBuffer(true);
  (void)read(m_pass->render(m_settings, m_camera, false, wrap(makeInput(kSize, kSize, squareImage)), nullptr));
  m_pass->releaseInputs();
  EXPECT_EQ(readUniformInt(*m_pass->getKinoMotionShader(), "uLoopCount"), 4);

  const quillo::gl::Shader& velocity = *m_pass->getVelocityShader();
  EXPECT_FLOAT_EQ(readUniformFloat(velocity, "uVelocityScale"), 1.0f);
  EXPECT_FLOAT_EQ(readUniformFloat(velocity, "uBlurRadius"), 12.8f);
  EXPECT_FLOAT_EQ(readUniformFloat(velocity, "uRcpBlurRadius"), 1.0f / 12.8f);
  EXPECT_EQ(readUniformVec4(velocity, "uVelocityTexelSize"), glm::vec4(1.0f / kSize, 1.0f / kSize, kSize, kSize));
  EXPECT_EQ(readUniformInt(velocity, "uHasTransparency"), 0);
  EXPECT_EQ(readUniformInt(velocity, "uVelocityBuffer"), 0);
  EXPECT_EQ(readUniformInt(velocity, "uDepthBuffer"), 1);
  GLfloat planes[2] = {0.0f, 0.0f};
  glGetUniformfv(velocity.getProgram(), glGetUniformLocation(velocity.getProgram(), "uCameraPlanes"), planes);
  EXPECT_FLOAT_EQ(planes[0], m_camera.getNear());
  EXPECT_FLOAT_EQ(planes[1], m_camera.getFar());
  // 19.8 / 8 = 2.475 texels of the last halving per tile.
  const quillo::gl::Shader& tile = *m_pass->getTileShader();
  EXPECT_EQ(readUniformInt(tile, "uTileMaxLoop"), 2);
  GLfloat offset[2] = {0.0f, 0.0f};
  glGetUniformfv(tile.getProgram(), glGetUniformLocation(tile.getProgram(), "uTileMaxOffset"), offset);
  EXPECT_NEAR(offset[0], -0.7375f, 1e-5f);
  EXPECT_NEAR(offset[1], -0.7375f, 1e-5f);
  // The last halving reads Tile4 (16 x 16) and is not the first level.
  EXPECT_EQ(readUniformInt(*m_pass->getHalvingShader(), "uApplyMaxBlurRadius"), 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(depthMask, GL_FALSE);
}

// The velocity pass packs each pixel's inverse depth, near plane over view distance, from the
// G-buffer's reverse depth: of the hyperbolic mapping for a perspective camera, of the linear one
// for an orthographic camera (whose reversed depth runs from 1 at the near plane to 0 at the far).
TEST_F(MotionBlurPassGLTest, PacksTheInverseDepthOfEitherProjection) {
  makePass();
  for (const bool isOrthographic : {false, true}) {
    SCOPED_TRACE(isOrthographic ? "orthographic" : "perspective");
    if (isOrthographic) {
      m_camera.setOrthographic(-5.0f, 5.0f, 5.0f, -5.0f, 1.0f, 20.0f);
    } else {
      m_camera.applyPerspective(1.0f, 1.0f, 1.0f, 20.0f);
    }
    const auto windowDepth = [&](float distance) {
      return isOrthographic ? (20.0f - distance) / 19.0f : reverseWindowDepth(m_camera, distance);
    };
    std::vector<float> depth(kSize * kSize, windowDepth(10.0f));
    depth[0] = windowDepth(2.0f);
    m_gbuffer->bind();
    glTextureSubImage2D(m_gbuffer->getDepthBuffer()->getTexture()->getTextureId(), 0, 0, 0, kSize, kSize,
                        GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    m_gbuffer->unbind();
    m_pass->getTarget(MotionBlurPass::Velocity).setColorRetained(0, true);
    (void)renderImage(RenderDebugSettings(), makeInput(kSize, kSize, squareImage));
    const auto velocity = m_pass->getTarget(MotionBlurPass::Velocity).getColorBuffer(0);
    ASSERT_TRUE(velocity && velocity->getTexture());
    const auto texels = kalvo::test::readRgbaTexels(*velocity->getTexture());
    const auto inverseDepth = [&](int index) {
      const glm::vec4 t = texels[static_cast<std::size_t>(index)];
      return (std::round(t.z * 255.0f) * 256.0f + std::round(t.w * 255.0f)) / 65535.0f;
    };
    EXPECT_NEAR(inverseDepth(0), 1.0f / 2.0f, 1e-3f);
    EXPECT_NEAR(inverseDepth(kSize * kSize / 2 + kSize / 2), 1.0f / 10.0f, 1e-3f);
    m_pass->getTarget(MotionBlurPass::Velocity).dropColorAttachment(0, true);
  }
}

TEST_F(MotionBlurPassGLTest, TargetsFollowTheLayoutAndResize) {
  makePass();
  const auto expectSizes = [&](int w, int h, int tilesX, int tilesY) {
    const struct {
      MotionBlurPass::Target target;
      int width;
      int height;
      GLenum format;
    } rows[] = {{MotionBlurPass::Velocity, w, h, GL_RGBA8},
                {MotionBlurPass::Tile2, w / 2, h / 2, GL_RGBA16F},
                {MotionBlurPass::Tile4, w / 4, h / 4, GL_RGBA16F},
                {MotionBlurPass::Tile8, w / 8, h / 8, GL_RGBA16F},
                {MotionBlurPass::TileSize, tilesX, tilesY, GL_RGBA16F},
                {MotionBlurPass::Neighbors, tilesX, tilesY, GL_RGBA16F},
                {MotionBlurPass::Final, w, h, GL_RGBA16F},
                {MotionBlurPass::DebugOverlay, w, h, GL_RGBA16F}};
    for (const auto& row : rows) {
      BufferedRenderTarget& target = m_pass->getTarget(row.target);
      SCOPED_TRACE(target.getName());
      EXPECT_EQ(target.getWidth(), row.width);
      EXPECT_EQ(target.getHeight(), row.height);
      ASSERT_EQ(target.getColorFormats().size(), 1u);
      EXPECT_EQ(target.getColorFormats()[0].internalFormat, row.format);
    }
  };
  expectSizes(64, 64, 3, 3);
  // 48 * 20 % = 9.6 px, tiles of 16.6 px: 96 / 16.6 = 5.8, 48 / 16.6 = 2.9.
  m_pass->resize(96, 48, kStrength);
  EXPECT_FLOAT_EQ(m_pass->getLayout().tileSize, 16.6f);
  expectSizes(96, 48, 5, 2);
  m_pass->resize(96, 48, 0);
  EXPECT_EQ(m_pass->getLayout().strength, 1);
  EXPECT_FLOAT_EQ(m_pass->getLayout().tileSize, 7.48f);
  expectSizes(96, 48, 12, 6);
}

}  // namespace
}  // namespace pryden
