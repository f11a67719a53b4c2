#include "renderer/passes/ScreenSpaceReflectionPass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/cg/Camera.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/passes/HiZPass.h"
#include "renderer/passes/ScreenSpaceScene.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"
#include "detail/FloorAndWall.h"
#include "detail/PostPassGLFixture.h"
#include "detail/ScreenSpaceInputs.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::cg::Camera;
using quillo::gl::Texture;

int levelCountOf(const Texture& texture) {
  GLint levels = 0;
  glGetTextureParameteriv(texture.getTextureId(), GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  return levels;
}

std::pair<int, int> levelSizeOf(const Texture& texture, int level) {
  GLint width = 0;
  GLint height = 0;
  glGetTextureLevelParameteriv(texture.getTextureId(), level, GL_TEXTURE_WIDTH, &width);
  glGetTextureLevelParameteriv(texture.getTextureId(), level, GL_TEXTURE_HEIGHT, &height);
  return {width, height};
}

std::vector<glm::vec4> readLevel(const Texture& texture, int level) {
  const auto [width, height] = levelSizeOf(texture, level);
  std::vector<glm::vec4> texels(static_cast<std::size_t>(width * height));
  glGetTextureImage(texture.getTextureId(), level, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 16),
                    texels.data());
  return texels;
}

// The sizes every convolution level is drawn at: each half of the last, never below one texel.
TEST(ScreenSpaceReflectionPassTest, ConvolutionLevelsFollowHalvingSizesDownToOneTexel) {
  EXPECT_EQ(ScreenSpaceReflectionPass::convolutionLevelCount(1, 1), 0);
  EXPECT_TRUE(ScreenSpaceReflectionPass::convolutionLevelSizes(1, 1).empty());
  EXPECT_EQ(ScreenSpaceReflectionPass::convolutionLevelCount(2, 2), 1);
  EXPECT_EQ(ScreenSpaceReflectionPass::convolutionLevelSizes(2, 2), (std::vector<std::pair<int, int>>{{1, 1}}));
  const std::vector<std::pair<int, int>> expected{{683, 384}, {341, 192}, {170, 96}, {85, 48}, {42, 24},
                                                  {21, 12},   {10, 6},    {5, 3},    {2, 1},   {1, 1}};
  EXPECT_EQ(ScreenSpaceReflectionPass::convolutionLevelCount(1366, 768), 10);
  EXPECT_EQ(ScreenSpaceReflectionPass::convolutionLevelSizes(1366, 768), expected);
}

class ScreenSpaceReflectionPassGLTest : public test::PostPassGLFixture {
protected:
  void TearDown() override {
    m_pass.reset();
    m_hiZ.reset();
    m_visibility.reset();
    m_backface.reset();
    m_gbuffer.reset();
    PostPassGLFixture::TearDown();
  }

  void makePass(int width, int height) {
    m_width = width;
    m_height = height;
    m_gbuffer = test::makeInputTarget("GBuffer", m_pool, width, height, 6, true);
    m_backface = test::makeInputTarget("BackfaceDepth", m_pool, width, height, 0, true);
    m_pass = std::make_unique<ScreenSpaceReflectionPass>(width, height, *m_gbuffer, *m_backface, m_samplers, m_pool);
  }

  void build(bool reverseZ, bool compressedNormals) {
    m_pass->reloadShaders(reverseZ, compressedNormals);
    for (const quillo::gl::Shader* shader : {m_pass->getMainShader(), m_pass->getBlurShader(), m_pass->getComposeShader(),
                                             m_pass->getDepthRangeShader(), m_pass->getDepthRangeMipShader()}) {
      kalvo::test::waitUntilReady(shader);
    }
  }

  // Makes the pass anew at that size, observes its chain through `pong` and composes the
  // reflections of `lit` once (no pyramid, no BRDF table, nothing reflecting in the G-buffer).
  void composeChainOf(int width, int height, const std::shared_ptr<RenderBufferHandle>& lit,
                      test::OutputConsumer& observer, ColorConsumerHandle& pong) {
    m_pass.reset();
    makePass(width, height);
    build(false, false);
    ASSERT_TRUE(m_pass->getPongTarget().registerColorConsumer(observer, pong, {0}));
    test::uploadInputs(*m_gbuffer, {});
    auto output = test::makeInputTarget("IndirectLight", m_pool, width, height, 2, false);
    const ScreenSpaceScene scene{&m_settings, nullptr};
    Camera camera(glm::mat4(1.0f));
    camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f);
    m_pass->composeReflections(*output, lit, nullptr, camera, nullptr, scene);
  }

  shared::RenderSettings m_settings{quillo::data::Identifier()};
  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<BufferedRenderTarget> m_backface;
  std::unique_ptr<HiZPass> m_hiZ;
  std::unique_ptr<HiZVisibilityPass> m_visibility;
  std::unique_ptr<ScreenSpaceReflectionPass> m_pass;
};

TEST_F(ScreenSpaceReflectionPassGLTest, TargetsHaveTheirSizesAndMipLevelsForOddSizes) {
  struct Case {
    int width;
    int height;
  };
  for (const Case c : {Case{37, 23}, Case{1366, 768}, Case{1, 1}, Case{3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    m_pass.reset();
    makePass(8, 8);
    ASSERT_TRUE(m_pass->resize(c.width, c.height));
    struct Expected {
      BufferedRenderTarget* target;
      int width;
      int height;
      int levels;
    };
    const int halfWidth = std::max(1, c.width / 2);
    const int halfHeight = std::max(1, c.height / 2);
    const auto levels = [](int w, int h) { return static_cast<int>(std::floor(std::log2(std::max(w, h)))) + 1; };
    for (const Expected e : {Expected{&m_pass->getRayTarget(), c.width, c.height, 1},
                             Expected{&m_pass->getPingTarget(), halfWidth, halfHeight, levels(halfWidth, halfHeight)},
                             Expected{&m_pass->getPongTarget(), c.width, c.height, levels(c.width, c.height)}}) {
      SCOPED_TRACE(e.target->getName());
      e.target->bind();
      const auto buffer = e.target->getColorBuffer(0);
      ASSERT_TRUE(buffer && buffer->getTexture());
      const Texture& texture = *buffer->getTexture();
      EXPECT_EQ(levelSizeOf(texture, 0), std::make_pair(e.width, e.height));
      EXPECT_EQ(levelCountOf(texture), e.levels);
      GLint format = 0;
      glGetTextureLevelParameteriv(texture.getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
      EXPECT_EQ(format, GL_RGBA16F);
      e.target->unbind();
    }
  }
}

// The march's depth-range chain of an odd-sized G-buffer (13 x 7: every level folds a leftover
// column or row, down to 1 x 1), in both depth conventions. Level 0: nothing drawn is (1, 0); a
// surface holds its standard window depth and the depth of the farthest point a ray still meets
// it at: the surface plus its thickness (0.1 plus twice the smaller step to a neighbour on the
// steeper axis, at least to its back face). Every coarser level holds the minimum of r and the
// maximum of g over the texels of the level above that it covers.
TEST_F(ScreenSpaceReflectionPassGLTest, DepthRangeChainHoldsTheNearestSurfaceAndTheFarthestReachOfEveryCell) {
  constexpr int kWidth = 13;
  constexpr int kHeight = 7;
  constexpr float kNear = 0.5f;
  constexpr float kFar = 80.0f;
  // Distances along the view axis, standard window depth and the buffer's depth of a convention.
  const auto standardDepth = [](float distance) { return kFar * (distance - kNear) / (distance * (kFar - kNear)); };
  const auto bufferDepth = [&](float distance, bool reverseZ) {
    return reverseZ ? kNear * (kFar - distance) / (distance * (kFar - kNear)) : standardDepth(distance);
  };
  for (const bool reverseZ : {false, true}) {
    SCOPED_TRACE(reverseZ ? "reverse depth" : "standard depth");
    m_pass.reset();
    makePass(kWidth, kHeight);
    build(reverseZ, false);
    std::mt19937 random(11u);
    std::uniform_real_distribution<float> spread(2.0f, 30.0f);
    const std::size_t count = static_cast<std::size_t>(kWidth * kHeight);
    // 0: nothing drawn; a back face behind some surfaces.
    std::vector<float> distances(count);
    std::vector<float> backDistances(count, 0.0f);
    std::vector<float> depths(count);
    std::vector<float> backDepths(count, reverseZ ? 0.0f : 1.0f);
    for (std::size_t i = 0; i < count; ++i) {
      distances[i] = i % 5 == 3 ? 0.0f : spread(random);
      depths[i] = distances[i] > 0.0f ? bufferDepth(distances[i], reverseZ) : (reverseZ ? 0.0f : 1.0f);
      if (distances[i] > 0.0f && i % 3 == 0) {
        backDistances[i] = distances[i] + 4.0f;
        backDepths[i] = bufferDepth(backDistances[i], reverseZ);
      }
    }
    test::uploadInputs(*m_gbuffer, {}, &depths);
    test::uploadInputs(*m_backface, {}, &backDepths);
    Camera camera(glm::mat4(1.0f));
    camera.setReverseDepth(reverseZ);
    camera.applyPerspective(glm::radians(60.0f), static_cast<float>(kWidth) / kHeight, kNear, kFar);
    // The frame's pyramid asks for the hierarchical march, so for the whole chain.
    m_hiZ = std::make_unique<HiZPass>(kWidth, kHeight, *m_gbuffer);
    m_pass->renderReflectionTexture(ScreenSpaceScene{&m_settings, nullptr}, camera, m_hiZ->getTexture());
    const Texture* chain = m_pass->getDepthRangeTexture();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(levelCountOf(*chain), 4);

    const auto distanceAt = [&](int x, int y) {
      const float d = distances[static_cast<std::size_t>(std::clamp(y, 0, kHeight - 1) * kWidth + std::clamp(x, 0, kWidth - 1))];
      return d > 0.0f ? d : kFar;
    };
    std::vector<glm::vec4> level = readLevel(*chain, 0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
        const glm::vec2 range(level[i]);
        if (distances[i] <= 0.0f) {
          EXPECT_EQ(range, glm::vec2(1.0f, 0.0f));
          continue;
        }
        const float d = distances[i];
        const auto step = [&](int dx, int dy) {
          return std::min(std::abs(distanceAt(x + dx, y + dy) - d), std::abs(distanceAt(x - dx, y - dy) - d));
        };
        float thickness = 0.1f + 2.0f * std::max(step(1, 0), step(0, 1));
        if (backDistances[i] > 0.0f) {
          thickness = std::max(thickness, backDistances[i] - d);
        }
        EXPECT_NEAR(range.x, standardDepth(d), 2e-6f);
        EXPECT_NEAR(range.y, std::min(standardDepth(d + thickness), 1.0f), 2e-5f);
      }
    }
    for (int l = 1; l < 4; ++l) {
      SCOPED_TRACE(testing::Message() << "level " << l);
      const auto [previousWidth, previousHeight] = levelSizeOf(*chain, l - 1);
      const auto [width, height] = levelSizeOf(*chain, l);
      ASSERT_EQ(width, std::max(1, kWidth >> l));
      ASSERT_EQ(height, std::max(1, kHeight >> l));
      const std::vector<glm::vec4> coarser = readLevel(*chain, l);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // The last texel of a row or column also covers what an odd finer level leaves over.
          const int x1 = x == width - 1 ? previousWidth : std::min(2 * x + 2, previousWidth);
          const int y1 = y == height - 1 ? previousHeight : std::min(2 * y + 2, previousHeight);
          glm::vec2 expected(1e30f, -1e30f);
          for (int v = 2 * y; v < y1; ++v) {
            for (int u = 2 * x; u < x1; ++u) {
              const glm::vec4 texel = level[static_cast<std::size_t>(v * previousWidth + u)];
              expected = glm::vec2(std::min(expected.x, texel.x), std::max(expected.y, texel.y));
            }
          }
          EXPECT_EQ(glm::vec2(coarser[static_cast<std::size_t>(y * width + x)]), expected) << "cell " << x << ", " << y;
        }
      }
      level = coarser;
    }
    m_hiZ.reset();
  }
}

// One half of the chain's blur on the CPU: 7 Gaussian taps at uInvSrcSize steps along the
// direction, each a bilinear read of the clamped source, for a dw x dh destination.
std::vector<glm::vec4> referenceBlur(const std::vector<glm::vec4>& source, int sw, int sh, int dw, int dh,
                                     glm::vec2 step) {
  const float weights[4] = {0.26596f, 0.21296f, 0.10934f, 0.03600f};
  const auto at = [&](int x, int y) {
    return source[static_cast<std::size_t>(std::clamp(y, 0, sh - 1) * sw + std::clamp(x, 0, sw - 1))];
  };
  const auto bilinear = [&](glm::vec2 uv) {
    const glm::vec2 position = uv * glm::vec2(static_cast<float>(sw), static_cast<float>(sh)) - 0.5f;
    const int x = static_cast<int>(std::floor(position.x));
    const int y = static_cast<int>(std::floor(position.y));
    const float fx = position.x - static_cast<float>(x);
    const float fy = position.y - static_cast<float>(y);
    return glm::mix(glm::mix(at(x, y), at(x + 1, y), fx), glm::mix(at(x, y + 1), at(x + 1, y + 1), fx), fy);
  };
  std::vector<glm::vec4> result;
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const glm::vec2 uv((static_cast<float>(x) + 0.5f) / static_cast<float>(dw),
                         (static_cast<float>(y) + 0.5f) / static_cast<float>(dh));
      glm::vec4 sum = bilinear(uv) * weights[0];
      float total = weights[0];
      for (int i = 1; i < 4; ++i) {
        sum += (bilinear(uv + step * static_cast<float>(i)) + bilinear(uv - step * static_cast<float>(i))) * weights[i];
        total += 2.0f * weights[i];
      }
      result.push_back(sum / total);
    }
  }
  return result;
}

// The first chain level against the blur done on the CPU, for an image that tells the axes apart
// (a bright texel on a ramp that rises faster along y than along x). An even size puts every
// horizontal tap halfway between two texels; an odd one moves the taps' fractions off the half,
// which the paired reads must follow.
TEST_F(ScreenSpaceReflectionPassGLTest, FirstChainLevelIsTheSeparableGaussianOfTheLitImage) {
  for (const auto& [width, height] : {std::pair{16, 12}, std::pair{15, 11}, std::pair{37, 9}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    test::OutputConsumer observer;
    ColorConsumerHandle pong;
    const auto lit = wrap(makeInput(width, height, [](int x, int y) {
      const float ramp = 0.02f * static_cast<float>(x) + 0.06f * static_cast<float>(y);
      return x == 5 && y == 4 ? glm::vec4(4.0f, 0.0f, ramp, 1.0f) : glm::vec4(ramp, 0.25f, ramp, 1.0f);
    }));
    composeChainOf(width, height, lit, observer, pong);
    if (HasFatalFailure()) {
      return;
    }

    ASSERT_NE(pong.getTexture(0), nullptr);
    const Texture& chain = *pong.getTexture(0);
    const std::vector<glm::vec4> base = readLevel(chain, 0);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const std::vector<glm::vec4> horizontal =
        referenceBlur(base, width, height, halfWidth, halfHeight, glm::vec2(1.0f / static_cast<float>(width), 0.0f));
    const std::vector<glm::vec4> expected = referenceBlur(horizontal, halfWidth, halfHeight, halfWidth, halfHeight,
                                                          glm::vec2(0.0f, 1.0f / static_cast<float>(halfHeight)));
    const std::vector<glm::vec4> level = readLevel(chain, 1);
    ASSERT_EQ(level.size(), expected.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "texel " << i % static_cast<std::size_t>(halfWidth) << ", "
                                      << i / static_cast<std::size_t>(halfWidth));
      for (int c = 0; c < 3; ++c) {
        // Two passes through half floats.
        EXPECT_NEAR(level[i][c], expected[i][c], 2e-3f + 2e-3f * std::abs(expected[i][c]));
      }
    }
  }
}

// Level 0 of the chain is the lit image texel for texel, over the lit image's own extent: copied
// when it has the chain's format, drawn when it has another (a float image, whose read at texel
// centres may mix in a trace of the neighbours).
TEST_F(ScreenSpaceReflectionPassGLTest, ChainLevelZeroHoldsTheLitImageTexelForTexel) {
  struct Case {
    const char* name;
    int litWidth;
    int litHeight;
    bool isChainFormat;
    float tolerance;  // relative above 1
  };
  constexpr int kWidth = 12;
  constexpr int kHeight = 10;
  for (const Case c : {Case{"chain format, render size", kWidth, kHeight, true, 0.0f},
                       Case{"chain format, smaller than the render size", 7, 5, true, 0.0f},
                       Case{"float image, render size", kWidth, kHeight, false, 1e-3f}}) {
    SCOPED_TRACE(c.name);
    m_pass.reset();
    makePass(kWidth, kHeight);
    build(false, false);
    test::OutputConsumer observer;
    ColorConsumerHandle pong;
    ASSERT_TRUE(m_pass->getPongTarget().registerColorConsumer(observer, pong, {0}));
    test::uploadInputs(*m_gbuffer, {});
    auto output = test::makeInputTarget("IndirectLight", m_pool, kWidth, kHeight, 2, false);
    // Sixty-fourths: exact in half floats.
    const auto colour = [](int x, int y) {
      return glm::vec4(static_cast<float>(x) / 64.0f, static_cast<float>(y) / 64.0f, x == 3 && y == 2 ? 4.0f : 0.5f, 1.0f);
    };
    const auto lit = wrap(c.isChainFormat ? kalvo::test::makeRgbaTexture(c.litWidth, c.litHeight, defaultColorFormat(), colour)
                                          : makeInput(c.litWidth, c.litHeight, colour));
    const ScreenSpaceScene scene{&m_settings, nullptr};
    Camera camera(glm::mat4(1.0f));
    camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f);
    m_pass->composeReflections(*output, lit, nullptr, camera, nullptr, scene);

    ASSERT_NE(pong.getTexture(0), nullptr);
    const std::vector<glm::vec4> copy = readLevel(*pong.getTexture(0), 0);
    ASSERT_EQ(copy.size(), static_cast<std::size_t>(kWidth * kHeight));
    for (int y = 0; y < c.litHeight; ++y) {
      for (int x = 0; x < c.litWidth; ++x) {
        const glm::vec4 texel = copy[static_cast<std::size_t>(y * kWidth + x)];
        for (int channel = 0; channel < 4; ++channel) {
          const float expected = colour(x, y)[channel];
          ASSERT_NEAR(texel[channel], expected, c.tolerance * std::max(1.0f, std::abs(expected)))
              << x << ", " << y << " channel " << channel;
        }
      }
    }
  }
}

// Each blur level is drawn at the exact size of the level it writes, and blurring keeps a
// constant image constant and every level's mean.
TEST_F(ScreenSpaceReflectionPassGLTest, ConvolutionDrawsEachLevelAtItsSizeAndKeepsTheMean) {
  for (const auto& [width, height] : {std::pair{37, 23}, std::pair{2, 2}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    test::OutputConsumer observer;
    ColorConsumerHandle pong;
    const auto lit = wrap(makeInput(width, height, [](int x, int y) {
      return (x + y) % 2 == 0 ? glm::vec4(1.0f, 0.5f, 0.0f, 1.0f) : glm::vec4(0.0f, 0.5f, 1.0f, 1.0f);
    }));
    composeChainOf(width, height, lit, observer, pong);
    if (HasFatalFailure()) {
      return;
    }

    const std::vector<std::pair<int, int>> sizes = ScreenSpaceReflectionPass::convolutionLevelSizes(width, height);
    std::vector<std::pair<int, int>> expectedViewports;
    for (const auto& size : sizes) {
      expectedViewports.push_back(size);
      expectedViewports.push_back(size);
    }
    EXPECT_EQ(m_pass->getLastBlurViewports(), expectedViewports);
    ASSERT_NE(pong.getTexture(0), nullptr);
    const Texture& chain = *pong.getTexture(0);
    for (std::size_t d = 0; d < sizes.size(); ++d) {
      EXPECT_EQ(levelSizeOf(chain, static_cast<int>(d + 1)), sizes[d]) << "level " << d + 1;
    }
    const std::vector<glm::vec4> copy = readLevel(chain, 0);
    ASSERT_EQ(copy.size(), static_cast<std::size_t>(width * height));
    // The copy's bilinear read at texel centres mixes in a trace of the neighbours.
    EXPECT_NEAR(copy[0].r, 1.0f, 1e-3f);
    if (width * height > 1) {
      EXPECT_NEAR(copy[1].r, 0.0f, 1e-3f);
    }
    // Every blend of the checker's two colours has red plus blue 1 and green 0.5; coarse levels
    // approach the mean (0.5 red), odd sizes weighing one colour a little more.
    for (std::size_t d = 1; d <= sizes.size(); ++d) {
      SCOPED_TRACE(d);
      for (const glm::vec4& texel : readLevel(chain, static_cast<int>(d))) {
        // Each level is stored in half floats and read again by the next: a few units of 1/2048.
        ASSERT_NEAR(texel.g, 0.5f, 5e-3f);
        ASSERT_NEAR(texel.r + texel.b, 1.0f, 5e-3f);
        if (d >= 2) {
          ASSERT_NEAR(texel.r, 0.5f, 0.12f);
        }
      }
    }
    EXPECT_EQ(m_pass->getPingTarget().getColorBuffer(0), nullptr);
    EXPECT_EQ(m_pass->getPongTarget().getColorBuffer(0), nullptr);
  }
}

// A mirror floor under a coloured box, ray-cast on the CPU: every floor pixel whose mirror ray
// meets the box must show the box's colour from the lit image at the mirrored pixel; floor pixels
// whose rays go far past the box keep the environment's value, and so do the box's own (non-
// reflecting) pixels; the indirect diffuse attachment is never written.
class MirrorFloorGLTest : public ScreenSpaceReflectionPassGLTest {
protected:
  static constexpr int kSize = 64;
  static constexpr glm::vec3 kBoxMin{-0.6f, 0.0f, -2.6f};
  static constexpr glm::vec3 kBoxMax{0.6f, 0.8f, -1.4f};
  static constexpr glm::vec3 kBoxColour{0.9f, 0.3f, 0.1f};
  static constexpr glm::vec4 kEnvironment{0.2f, 0.2f, 0.2f, 1.0f};
  static constexpr glm::vec4 kIndirectDiffuse{0.3f, 0.35f, 0.4f, 1.0f};

  enum Kind { Sky = 0, Floor = 1, Box = 2 };

  static std::optional<float> hitBox(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& lower,
                                     const glm::vec3& upper) {
    float tNear = 0.0f;
    float tFar = 1e9f;
    for (int axis = 0; axis < 3; ++axis) {
      if (std::abs(direction[axis]) < 1e-9f) {
        if (origin[axis] < lower[axis] || origin[axis] > upper[axis]) {
          return std::nullopt;
        }
        continue;
      }
      float t0 = (lower[axis] - origin[axis]) / direction[axis];
      float t1 = (upper[axis] - origin[axis]) / direction[axis];
      if (t0 > t1) {
        std::swap(t0, t1);
      }
      tNear = std::max(tNear, t0);
      tFar = std::min(tFar, t1);
    }
    if (tNear > tFar || tFar <= 1e-4f) {
      return std::nullopt;
    }
    return tNear;
  }

  Camera makeCamera(bool reverseZ, bool isOrthographic = false) const {
    Camera camera(glm::lookAt(glm::vec3(0.0f, 1.2f, 3.0f), glm::vec3(0.0f, 0.3f, -1.5f), glm::vec3(0.0f, 1.0f, 0.0f)));
    if (isOrthographic) {
      camera.setOrthographic(-2.2f, 2.2f, 2.2f, -2.2f, 0.1f, 50.0f);
      return camera;
    }
    camera.setReverseDepth(reverseZ);
    camera.applyPerspective(glm::radians(50.0f), 1.0f, 0.1f, 50.0f);
    return camera;
  }

  // Pixel of a world point under the camera (row 0 at the bottom).
  static glm::ivec2 pixelOf(const Camera& camera, const glm::vec3& point) {
    const glm::vec4 clip = camera.getProjectionMatrix() * camera.getViewMatrix() * glm::vec4(point, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::ivec2(glm::floor((ndc * 0.5f + 0.5f) * static_cast<float>(kSize)));
  }

  // The G-buffer, back-face depth and lit image of the floor and the boxes of m_boxes.
  void castScene(const Camera& camera, bool reverseZ, bool compressedNormals) {
    const glm::mat4 viewProjection = camera.getProjectionMatrix() * camera.getViewMatrix();
    const glm::mat4 inverse = glm::inverse(viewProjection);
    const std::size_t count = static_cast<std::size_t>(kSize * kSize);
    std::vector<glm::vec4> albedo(count, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    std::vector<glm::vec4> normals(count, glm::vec4(0.0f));
    std::vector<glm::vec4> lookup(count, glm::vec4(0.0f));
    std::vector<glm::vec4> specular(count, glm::vec4(0.04f, 0.04f, 0.04f, 1.0f));
    std::vector<glm::vec4> positions(count, glm::vec4(0.0f));
    std::vector<float> depths(count, reverseZ ? 0.0f : 1.0f);
    m_kinds.assign(count, Sky);
    m_points.assign(count, glm::vec3(0.0f));
    m_directions.assign(count, glm::vec3(0.0f));
    m_lit.assign(count, glm::vec4(0.0f));
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec2 ndc((x + 0.5f) / kSize * 2.0f - 1.0f, (y + 0.5f) / kSize * 2.0f - 1.0f);
        // The pixel's view ray from the near plane, for either projection.
        const glm::vec4 a = inverse * glm::vec4(ndc, reverseZ ? 1.0f : -1.0f, 1.0f);
        const glm::vec4 b = inverse * glm::vec4(ndc, 0.5f, 1.0f);
        const glm::vec3 origin = glm::vec3(a) / a.w;
        const glm::vec3 direction = glm::normalize(glm::vec3(b) / b.w - origin);
        const std::size_t i = static_cast<std::size_t>(y * kSize + x);
        m_directions[i] = direction;
        float t = 1e9f;
        glm::vec3 normal(0.0f);
        if (direction.y < 0.0f) {
          const float tf = -origin.y / direction.y;
          const glm::vec3 p = origin + direction * tf;
          if (std::abs(p.x) < 2.5f && p.z > -6.0f && p.z < 3.0f) {
            t = tf;
            normal = glm::vec3(0.0f, 1.0f, 0.0f);
            m_kinds[i] = Floor;
          }
        }
        for (const auto& [lower, upper] : m_boxes) {
          const auto tb = hitBox(origin, direction, lower, upper);
          if (!tb || *tb >= t) {
            continue;
          }
          t = *tb;
          const glm::vec3 p = origin + direction * t;
          const glm::vec3 centre = 0.5f * (lower + upper);
          const glm::vec3 local = (p - centre) / (0.5f * (upper - lower));
          const glm::vec3 a = glm::abs(local);
          normal = a.x > a.y && a.x > a.z ? glm::vec3(glm::sign(local.x), 0, 0)
                                          : (a.y > a.z ? glm::vec3(0, glm::sign(local.y), 0) : glm::vec3(0, 0, glm::sign(local.z)));
          m_kinds[i] = Box;
        }
        if (m_kinds[i] == Sky) {
          continue;
        }
        const glm::vec3 p = origin + direction * t;
        const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
        depths[i] = reverseZ ? clip.z / clip.w : clip.z / clip.w * 0.5f + 0.5f;
        m_points[i] = p;
        positions[i] = glm::vec4(p, 1.0f);
        glm::vec4 encoded = test::encodeNormal(normal, compressedNormals);
        const bool isFloor = m_kinds[i] == Floor;
        encoded.w = isFloor ? m_floorRoughness : 0.6f;
        normals[i] = encoded;
        lookup[i] = glm::vec4(isFloor ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
        if (isFloor) {
          specular[i] = glm::vec4(1.0f);
        }
        m_lit[i] = isFloor ? glm::vec4(0.05f, 0.05f, 0.05f, 1.0f) : glm::vec4(kBoxColour, 1.0f);
      }
    }
    test::uploadInputs(*m_gbuffer,
                       {{0, albedo}, {1, normals}, {2, lookup}, {3, specular}, {4, positions},
                        {5, std::vector<glm::vec4>(count, glm::vec4(0.0f))}},
                       &depths);
    const std::vector<float> noBackFaces(count, reverseZ ? 0.0f : 1.0f);
    test::uploadInputs(*m_backface, {}, &noBackFaces);
  }

  void buildPyramid(const Camera& camera, bool reverseZ) {
    m_hiZ = std::make_unique<HiZPass>(kSize, kSize, *m_gbuffer);
    m_hiZ->reloadShader(reverseZ);
    m_visibility = std::make_unique<HiZVisibilityPass>(kSize, kSize);
    kalvo::test::waitUntilReady(m_hiZ->getCopyShader());
    kalvo::test::waitUntilReady(m_hiZ->getMipShader());
    kalvo::test::waitUntilReady(m_visibility->getVisibilityShader());
    test::uploadInputs(*m_gbuffer, {});  // publishes the depth to the pyramid
    m_hiZ->render(reverseZ, camera.getNear(), camera.getFar());
    m_visibility->render(m_hiZ->getTexture());
  }

  Kind kindAt(glm::ivec2 pixel) const {
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= kSize || pixel.y >= kSize) {
      return Sky;
    }
    return m_kinds[static_cast<std::size_t>(pixel.y * kSize + pixel.x)];
  }

  // With `withFades` the record's default fades apply (a screen-edge band of 0.2 that ends at the
  // image's edge, travel over the whole ray length): the box's colour is blended over the
  // environment by their product.
  void runCase(bool reverseZ, bool compressedNormals, bool withHiZ, bool withFades, bool isOrthographic = false) {
    makePass(kSize, kSize);
    build(reverseZ, compressedNormals);
    const Camera camera = makeCamera(reverseZ, isOrthographic);
    castScene(camera, reverseZ, compressedNormals);
    buildPyramid(camera, reverseZ);

    m_lut = std::make_unique<BrdfLut>();
    m_lut->initialize();
    kalvo::test::waitUntilReady(m_lut->getShader());
    m_lut->build(kLutSize, kLutSize);
    ASSERT_NE(m_lut->getTexture(), nullptr);

    const auto table = test::makeMaterialTable({test::plainMaterial(), test::reflectingMaterial()});
    // Without fades (no border band, every travel short of the ray's reach whole) every on-screen
    // hit counts whole, so the expected colour is the box's own.
    m_settings = shared::RenderSettings{quillo::data::Identifier()};
    if (!withFades) {
      m_settings.screenEdgeFadeStart = 0.0f;
      m_settings.screenEdgeFadeEnd = 1.0f;
      m_settings.travelFadeStart = 1.0f;
      m_settings.travelFadeEnd = 1.0f;
    }
    const ScreenSpaceScene scene{&m_settings, table.get()};
    const std::size_t count = static_cast<std::size_t>(kSize * kSize);
    auto output = test::makeInputTarget("IndirectLight", m_pool, kSize, kSize, 2, false);
    test::uploadInputs(*output, {{0, std::vector<glm::vec4>(count, kIndirectDiffuse)},
                                 {1, std::vector<glm::vec4>(count, kEnvironment)}});
    const auto lit = wrap(makeInput(kSize, kSize, [&](int x, int y) {
      return m_lit[static_cast<std::size_t>(y * kSize + x)];
    }));

    m_pass->renderReflectionTexture(scene, camera, withHiZ ? m_hiZ->getTexture() : nullptr);
    m_pass->composeReflections(*output, lit, m_visibility->getTexture(), camera, m_lut->getTexture(), scene);
    m_pass->releaseInputs();

    const std::vector<glm::vec4> diffuse = test::readAttachment(*output, 0);
    const std::vector<glm::vec4> reflected = test::readAttachment(*output, 1);
    ASSERT_EQ(reflected.size(), count);
    m_reflected = reflected;
    m_mirroredPixels.clear();
    int mirrored = 0;
    int missed = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * kSize + x);
        ASSERT_EQ(diffuse[i], kIndirectDiffuse) << x << ", " << y;
        if (m_kinds[i] != Floor) {
          ASSERT_EQ(reflected[i], kEnvironment) << x << ", " << y;
          continue;
        }
        const glm::vec3 p = m_points[i];
        const glm::vec3 ray = glm::reflect(m_directions[i], glm::vec3(0.0f, 1.0f, 0.0f));
        const auto t = hitBox(p, ray, kBoxMin, kBoxMax);
        const glm::vec3 margin(0.3f);
        if (!hitBox(p, ray, kBoxMin - margin, kBoxMax + margin)) {
          EXPECT_EQ(reflected[i], kEnvironment) << "floor pixel " << x << ", " << y << " reflects nothing";
          ++missed;
          continue;
        }
        if (!t) {
          continue;
        }
        const glm::vec3 hit = p + ray * *t;
        const glm::ivec2 q = pixelOf(camera, hit);
        bool isInterior = true;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            isInterior = isInterior && kindAt(q + glm::ivec2(dx, dy)) == Box;
          }
        }
        if (!isInterior) {
          continue;
        }
        ++mirrored;
        m_mirroredPixels.push_back(i);
        if (m_floorRoughness > 0.0f) {
          continue;
        }
        // A perfect mirror of F0 = 1 reflects everything (A + B = 1 within the table's accuracy).
        SCOPED_TRACE(testing::Message() << "floor pixel " << x << ", " << y << " mirrors pixel " << q.x << ", " << q.y);
        float confidence = 1.0f;
        if (withFades) {
          const glm::vec2 uv = (glm::vec2(q) + 0.5f) / static_cast<float>(kSize);
          const glm::vec2 edge = glm::abs(uv * 2.0f - 1.0f);
          // The default border band: whole up to 0.8 of the way to the edge, nothing on it.
          const float edgeFade = std::clamp((1.0f - std::max(edge.x, edge.y)) / 0.2f, 0.0f, 1.0f);
          const float travelFade = 1.0f - glm::distance(hit, p) / ScreenSpaceReflectionPass::kMaxRayDistance;
          confidence = edgeFade * travelFade;
        }
        const glm::vec3 expected = glm::mix(glm::vec3(kEnvironment), kBoxColour, confidence);
        // The fade moves by about 0.03 per pixel of the hit's position.
        const float tolerance = withFades ? 0.06f : 0.04f;
        EXPECT_NEAR(reflected[i].r, expected.r, tolerance);
        EXPECT_NEAR(reflected[i].g, expected.g, tolerance);
        EXPECT_NEAR(reflected[i].b, expected.b, tolerance);
      }
    }
    // The fixture must show the effect on enough pixels to mean something.
    EXPECT_GE(mirrored, 30);
    EXPECT_GE(missed, 30);
  }

  // Marches the G-buffer of the last castScene twice, hierarchically (the pyramid of the last
  // buildPyramid asks for it) and as the pixel walk, and expects both to find the same hits within
  // a pixel, at least `fewestHits` of them.
  void expectTheMarchAgreesWithThePixelWalk(const Camera& camera, int fewestHits) {
    const auto table = test::makeMaterialTable({test::plainMaterial(), test::reflectingMaterial()});
    const ScreenSpaceScene scene{&m_settings, table.get()};
    test::OutputConsumer observer;
    ColorConsumerHandle hits;
    ASSERT_TRUE(m_pass->getRayTarget().registerColorConsumer(observer, hits, {0}));
    const auto march = [&](const Texture* pyramid) {
      test::uploadInputs(*m_gbuffer, {});
      test::uploadInputs(*m_backface, {});
      m_pass->renderReflectionTexture(scene, camera, pyramid);
      return kalvo::test::readRgbaTexels(*hits.getTexture(0));
    };
    const std::vector<glm::vec4> hierarchical = march(m_hiZ->getTexture());
    const std::vector<glm::vec4> walked = march(nullptr);
    int hitCount = 0;
    int disagreements = 0;
    for (std::size_t i = 0; i < walked.size(); ++i) {
      if ((walked[i].z > 0.5f) != (hierarchical[i].z > 0.5f)) {
        ++disagreements;
        continue;
      }
      if (walked[i].z > 0.5f) {
        ++hitCount;
        const glm::vec2 apart = (glm::vec2(walked[i]) - glm::vec2(hierarchical[i])) * static_cast<float>(kSize);
        EXPECT_LE(glm::length(apart), 1.0f) << "pixel " << i % kSize << ", " << i / kSize;
      }
    }
    EXPECT_GE(hitCount, fewestHits);
    EXPECT_EQ(disagreements, 0) << disagreements << " of " << hitCount;
    hits.release();
  }

  std::vector<std::pair<glm::vec3, glm::vec3>> m_boxes{{kBoxMin, kBoxMax}};
  // 0: a perfect mirror, whose reflections runCase checks texel by texel.
  float m_floorRoughness = 0.0f;
  // What the last runCase wrote to the indirect specular light, and the floor pixels whose mirror
  // ray meets the box well inside its silhouette.
  std::vector<glm::vec4> m_reflected;
  std::vector<std::size_t> m_mirroredPixels;
  static constexpr int kLutSize = 64;
  std::unique_ptr<BrdfLut> m_lut;
  std::vector<Kind> m_kinds;
  std::vector<glm::vec3> m_points;
  std::vector<glm::vec3> m_directions;
  std::vector<glm::vec4> m_lit;
};

TEST_F(MirrorFloorGLTest, ReflectsTheBoxColourAtTheMirroredPixel) {
  struct Case {
    const char* name;
    bool reverseZ;
    bool compressedNormals;
    bool withHiZ;
    bool withFades;
    bool isOrthographic;
  };
  for (const Case c : {Case{"standard depth, Hi-Z", false, false, true, false, false},
                       Case{"reverse depth, compressed normals, Hi-Z", true, true, true, false, false},
                       Case{"standard depth, pixel walk without a pyramid", false, false, false, false, false},
                       Case{"default screen-edge and travel fades", false, false, true, true, false},
                       Case{"orthographic camera", false, false, true, false, true}}) {
    SCOPED_TRACE(c.name);
    runCase(c.reverseZ, c.compressedNormals, c.withHiZ, c.withFades, c.isOrthographic);
    m_pass.reset();
    m_hiZ.reset();
    m_visibility.reset();
    m_backface.reset();
    m_gbuffer.reset();
  }
}

// A rough floor reads coarser levels of the convolution chain: with the split-sum weight (below
// one for a rough surface) taken out, its reflection of the box still mixes in the darker
// surroundings.
TEST_F(MirrorFloorGLTest, ARoughFloorReflectsABlurredBox) {
  runCase(false, false, true, false);
  const std::vector<glm::vec4> mirror = m_reflected;
  const std::vector<std::size_t> pixels = m_mirroredPixels;
  ASSERT_FALSE(pixels.empty());
  m_pass.reset();
  m_hiZ.reset();
  m_visibility.reset();
  m_backface.reset();
  m_gbuffer.reset();
  m_floorRoughness = 0.6f;
  runCase(false, false, true, false);
  // The split-sum weight A + B of F0 = 1 at the pixel's n.v and the floor's roughness, read from
  // the table the compose used (nearest texel; the table is smooth).
  std::vector<float> table(static_cast<std::size_t>(kLutSize * kLutSize * 2));
  glGetTextureImage(m_lut->getTexture()->getTextureId(), 0, GL_RG, GL_FLOAT, static_cast<GLsizei>(table.size() * 4),
                    table.data());
  const glm::vec3 eye = makeCamera(false).getPosition();
  float mirrorRed = 0.0f;
  float roughRed = 0.0f;
  for (const std::size_t i : pixels) {
    const glm::vec4 rough = m_reflected[i];
    for (int channel = 0; channel < 3; ++channel) {
      ASSERT_TRUE(std::isfinite(rough[channel]));
      ASSERT_GE(rough[channel], 0.0f);
      ASSERT_LE(rough[channel], kBoxColour.r + 1e-3f);
    }
    const float NoV = glm::normalize(eye - m_points[i]).y;
    const int column = std::clamp(static_cast<int>(NoV * kLutSize), 0, kLutSize - 1);
    const int row = std::clamp(static_cast<int>(m_floorRoughness * kLutSize), 0, kLutSize - 1);
    const std::size_t texel = static_cast<std::size_t>((row * kLutSize + column) * 2);
    const float weight = table[texel] + table[texel + 1];
    ASSERT_GT(weight, 0.5f);
    ASSERT_LT(weight, 1.0f);
    mirrorRed += mirror[i].r;
    roughRed += rough.r / weight;
  }
  mirrorRed /= static_cast<float>(pixels.size());
  roughRed /= static_cast<float>(pixels.size());
  EXPECT_NEAR(mirrorRed, kBoxColour.r, 0.04f);
  // Unblurred, the weighted-out value would be the box's red again.
  EXPECT_LT(roughRed, kBoxColour.r - 0.1f);
  EXPECT_GT(roughRed, 0.2f);
}

// Over a field of boxes of random heights the hierarchical march finds the hits the pixel-by-
// pixel walk finds, at the same place.
TEST_F(MirrorFloorGLTest, HierarchicalMarchAgreesWithThePixelWalkOnRandomBoxes) {
  for (const std::uint32_t seed : {7u, 19u, 23u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(0.1f, 1.2f);
    std::uniform_real_distribution<float> side(0.15f, 0.5f);
    m_boxes.clear();
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 5; ++column) {
        const glm::vec3 centre(-2.0f + column * 1.0f, 0.0f, -5.0f + row * 1.1f);
        const float half = side(random);
        m_boxes.emplace_back(centre - glm::vec3(half, 0.0f, half), centre + glm::vec3(half, height(random), half));
      }
    }
    makePass(kSize, kSize);
    build(false, false);
    const Camera camera = makeCamera(false);
    castScene(camera, false, false);
    buildPyramid(camera, false);
    expectTheMarchAgreesWithThePixelWalk(camera, 100);
    m_pass.reset();
    m_hiZ.reset();
    m_visibility.reset();
    m_backface.reset();
    m_gbuffer.reset();
  }
}

// The frame builds its Hi-Z pyramid in the first sample of a frame only, and every later sample
// draws the G-buffer anew with another sub-pixel jitter, so the pyramid it hands over is another
// depth than the sample's. The march must follow the depth of the sample it marches: with the
// pyramid of a scene whose box stands elsewhere, the hierarchical march finds the hits the pixel
// walk over the sample's own G-buffer finds.
TEST_F(MirrorFloorGLTest, EachSampleMarchesItsOwnDepthWhicheverPyramidTheFrameHandsOver) {
  makePass(kSize, kSize);
  build(false, false);
  const Camera camera = makeCamera(false);
  const glm::vec3 aside(0.9f, 0.0f, 0.4f);
  m_boxes = {{kBoxMin + aside, kBoxMax + aside}};
  castScene(camera, false, false);
  buildPyramid(camera, false);
  m_boxes = {{kBoxMin, kBoxMax}};
  castScene(camera, false, false);
  expectTheMarchAgreesWithThePixelWalk(camera, 30);
}

// Without the sample's depth there is nothing to march over: no pixel finds a hit, the pass says
// why once however many samples ask, and again once it has marched in between.
TEST_F(ScreenSpaceReflectionPassGLTest, WithoutADepthInputTheMarchFindsNothingAndSaysSoOnce) {
  makePass(8, 8);
  build(false, false);
  test::OutputConsumer observer;
  ColorConsumerHandle hits;
  ASSERT_TRUE(m_pass->getRayTarget().registerColorConsumer(observer, hits, {0}));
  Camera camera(glm::mat4(1.0f));
  camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f);
  const ScreenSpaceScene scene{&m_settings, nullptr};
  const auto warnings = [](const kalvo::test::LogCapture& log) {
    int count = 0;
    for (const auto& message : log.messages()) {
      count += message.level == quillo::logging::Level::Warning &&
               message.text.find("no depth-range chain") != std::string::npos;
    }
    return count;
  };
  kalvo::test::LogCapture log;
  for (int sample = 0; sample < 3; ++sample) {
    m_pass->renderReflectionTexture(scene, camera, nullptr);
    for (const glm::vec4& texel : kalvo::test::readRgbaTexels(*hits.getTexture(0))) {
      ASSERT_EQ(texel.z, 0.0f);
    }
  }
  EXPECT_EQ(warnings(log), 1) << log.text();
  test::uploadInputs(*m_gbuffer, {});
  m_pass->renderReflectionTexture(scene, camera, nullptr);
  m_pass->renderReflectionTexture(scene, camera, nullptr);
  EXPECT_EQ(warnings(log), 2) << log.text();
  hits.release();
}

TEST_F(ScreenSpaceReflectionPassGLTest, MarchUniformsCarryTheSettingsAsFloats) {
  makePass(16, 12);
  build(false, false);
  m_settings.reflectionIterations = 64;
  m_settings.reflectionBinarySteps = 7;
  m_settings.reflectionJitterFactor = 0.25f;
  m_settings.reflectionStride = 3.0f;
  Camera camera(glm::mat4(1.0f));
  camera.applyPerspective(glm::radians(60.0f), 4.0f / 3.0f, 0.5f, 80.0f);
  test::uploadInputs(*m_gbuffer, {});
  m_pass->renderReflectionTexture(ScreenSpaceScene{&m_settings, nullptr}, camera, nullptr);
  const quillo::gl::Shader& shader = *m_pass->getMainShader();
  using kalvo::test::readUniformFloat;
  EXPECT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.iterations"), 64.0f);
  EXPECT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.binaryIterations"), 7.0f);
  EXPECT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.jitterFactor"), 0.25f);
  EXPECT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.pixelStride"), 3.0f);
  EXPECT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.maxRayDistance"), 200.0f);
  EXPECT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.pixelStrideZCutoff"), 100.0f);
  EXPECT_FLOAT_EQ(readUniformFloat(shader, "uSsrrDdaSettings.pixelZSize"), 0.1f);
  const glm::vec4 size = kalvo::test::readUniformVec4(shader, "uSsrrDdaSettings.renderSize");
  EXPECT_EQ(size.x, 16.0f);
  EXPECT_EQ(size.y, 12.0f);
  const glm::vec4 planes = kalvo::test::readUniformVec4(shader, "uSsrrDdaSettings.projectionParams");
  EXPECT_EQ(planes.x, 0.5f);
  EXPECT_EQ(planes.y, 80.0f);
  // The view-to-pixel matrix sends the view axis to the target's centre.
  const glm::mat4 toPixels = ScreenSpaceReflectionPass::viewToPixelMatrix(camera.getProjectionMatrix(), 16, 12);
  const glm::vec4 centre = toPixels * glm::vec4(0.0f, 0.0f, -5.0f, 1.0f);
  EXPECT_NEAR(centre.x / centre.w, 8.0f, 1e-4f);
  EXPECT_NEAR(centre.y / centre.w, 6.0f, 1e-4f);
  EXPECT_EQ(m_pass->getName(), "ScreenSpaceReflectionPass");
}

TEST_F(ScreenSpaceReflectionPassGLTest, WithoutALitImageTheChainIsSkippedAndNothingIsReflected) {
  makePass(8, 8);
  build(false, false);
  EXPECT_TRUE(m_pass->resize(8, 8));
  kalvo::test::LogCapture log;
  auto output = test::makeInputTarget("IndirectLight", m_pool, 8, 8, 2, false);
  test::uploadInputs(*output, {{1, std::vector<glm::vec4>(64, glm::vec4(0.25f))}});
  // No lit image: the chain is skipped with a warning, and the compose reads no convolution.
  Camera camera(glm::mat4(1.0f));
  camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f);
  m_pass->composeReflections(*output, nullptr, nullptr, camera, nullptr, ScreenSpaceScene{&m_settings, nullptr});
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "no lit image to reflect"));
  for (const glm::vec4& texel : test::readAttachment(*output, 1)) {
    ASSERT_EQ(texel, glm::vec4(0.25f));
  }
  EXPECT_FALSE(glIsEnabledi(GL_BLEND, 1));
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleani_v(GL_COLOR_WRITEMASK, 0, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

}  // namespace
}  // namespace pryden
