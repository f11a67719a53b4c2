/*
 * Checks the Hi-Z depth pyramid and the visibility pyramid derived from it by rendering through GL
 * and reading the texels back. The fixture builds a depth-only target and both passes, then writes
 * known depths into the target; unbinding it hands the depth to the pass. The depth pyramid is
 * compared level by level with a reduction done on the CPU, while visibility is compared with
 * values worked out by hand. A normal run keeps this order: make the passes, upload depth, render
 * the pyramid, then render visibility from the pyramid's texture.
 */
#include "renderer/passes/HiZPass.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/LogCapture.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

constexpr float kNear = 0.1f;
constexpr float kFar = 50.0f;

// One mip level held on the CPU, stored row by row; at() expects coordinates inside the level.
struct Level {
  int width;
  int height;
  std::vector<float> texels;
  float at(int x, int y) const { return texels[static_cast<std::size_t>(y * width + x)]; }
};

// The reduction the pyramid must hold: the nearest depth of the 2 x 2 footprint, with the leftover
// column and row of an odd level folded into the last texel.
Level reduce(const Level& fine) {
  // Sides halve rounding down but stop at 1: 13 x 7 gives 6 x 3, then 3 x 1, then 1 x 1.
  Level coarse{std::max(1, fine.width >> 1), std::max(1, fine.height >> 1), {}};
  coarse.texels.resize(static_cast<std::size_t>(coarse.width * coarse.height));
  for (int y = 0; y < coarse.height; ++y) {
    for (int x = 0; x < coarse.width; ++x) {
      // The clamp matters once a side is down to 1, where 2 * x + 1 would read past the only
      // column.
      int x1 = std::min(2 * x + 1, fine.width - 1);
      int y1 = std::min(2 * y + 1, fine.height - 1);
      // From a 13-wide level the last coarse texel is x = 5, so its range 10 to 11 grows to 12. On
      // an even side this changes nothing.
      if (x == coarse.width - 1) {
        x1 = fine.width - 1;
      }
      if (y == coarse.height - 1) {
        y1 = fine.height - 1;
      }
      // Starts above any window depth, and a footprint holds at least one texel, so the result is
      // a real texel value. The minimum is the nearest because the tests pass in standard depths,
      // even for the reversed cases.
      float nearest = 1e30f;
      for (int fy = 2 * y; fy <= y1; ++fy) {
        for (int fx = 2 * x; fx <= x1; ++fx) {
          nearest = std::min(nearest, fine.at(fx, fy));
        }
      }
      coarse.texels[static_cast<std::size_t>(y * coarse.width + x)] = nearest;
    }
  }
  return coarse;
}

Level readLevel(const Texture& texture, int level) {
  GLint width = 0;
  GLint height = 0;
  glGetTextureLevelParameteriv(texture.getTextureId(), level, GL_TEXTURE_WIDTH, &width);
  glGetTextureLevelParameteriv(texture.getTextureId(), level, GL_TEXTURE_HEIGHT, &height);
  Level result{width, height, std::vector<float>(static_cast<std::size_t>(width * height))};
  // The buffer size is in bytes, four per float. Rows of 4-byte texels need no padding under GL's
  // default pack alignment, so they fill the vector tightly.
  glGetTextureImage(texture.getTextureId(), level, GL_RED, GL_FLOAT, static_cast<GLsizei>(result.texels.size() * 4),
                    result.texels.data());
  return result;
}

// Standard window depth of a view distance, and the reversed one (zero-to-one clip control).
float standardDepth(float distance) { return kFar * (distance - kNear) / (distance * (kFar - kNear)); }
// For the same distance the two mappings add up to 1: the near plane gives 0 and 1, the far plane
// 1 and 0.
float reversedDepth(float distance) { return kNear * (kFar - distance) / (distance * (kFar - kNear)); }

// Holds the target and passes for one size at a time. The depth helpers use the size last given to
// makePasses(), so that call comes first.
class HiZPassGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void TearDown() override {
    // The passes go before the target HiZPass was built on, and all three are gone before the base
    // fixture tears down.
    m_visibility.reset();
    m_pass.reset();
    m_gbuffer.reset();
    SourceDataGLTest::TearDown();
  }

  void makePasses(int width, int height, bool reverseZ) {
    FullscreenQuad::instance().initialize();
    m_width = width;
    m_height = height;
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    ASSERT_TRUE(m_gbuffer->initializeDepthOnly(width, height, defaultDepthFormat()));
    m_pass = std::make_unique<HiZPass>(width, height, *m_gbuffer);
    m_pass->reloadShader(reverseZ);
    m_visibility = std::make_unique<HiZVisibilityPass>(width, height);
    for (const Shader* shader : {m_pass->getCopyShader(), m_pass->getMipShader(), m_visibility->getVisibilityShader(),
                                 m_visibility->getClearShader()}) {
      // The programs must be ready before the first draw. The getters return const pointers, hence
      // the cast for the wait.
      const_cast<Shader*>(shader)->waitUntilCompiled();
      ASSERT_TRUE(shader->isReady()) << shader->getName();
    }
  }

  // Random view distances between the planes, some pixels empty; returns the standard depths.
  std::vector<float> fillDepth(bool reverseZ, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> distance(0.5f, 40.0f);
    std::vector<float> standard(static_cast<std::size_t>(m_width * m_height));
    std::vector<float> stored(standard.size());
    for (std::size_t i = 0; i < standard.size(); ++i) {
      // About one pixel in seven is empty and stores the far value, which is 1 in standard and 0
      // in reversed depth.
      const bool isEmpty = random() % 7 == 0;
      const float d = distance(random);
      standard[i] = isEmpty ? 1.0f : standardDepth(d);
      stored[i] = isEmpty ? (reverseZ ? 0.0f : 1.0f) : (reverseZ ? reversedDepth(d) : standard[i]);
    }
    // The uploaded values follow the convention under test, but the returned ones are standard
    // either way, because that is what the pyramid is expected to hold.
    uploadDepth(stored);
    return standard;
  }

  void uploadDepth(const std::vector<float>& depths) {
    m_gbuffer->bind();
    auto depth = m_gbuffer->getDepthBuffer();
    ASSERT_TRUE(depth && depth->getTexture());
    glTextureSubImage2D(depth->getTexture()->getTextureId(), 0, 0, 0, m_width, m_height, GL_DEPTH_COMPONENT,
                        GL_FLOAT, depths.data());
    m_gbuffer->unbind();  // publishes the depth to the pass
  }

  // Declared before the target that is built on it, so it is destroyed after it.
  RenderBufferPool m_pool;
  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<HiZPass> m_pass;
  std::unique_ptr<HiZVisibilityPass> m_visibility;
};

// The longer side sets the count, one level per halving until it reaches 1: 13, 6, 3, 1 makes four
// levels.
TEST(HiZPassTest, A1920x1080RenderHasElevenLevelsEndingInOneTexel) {
  EXPECT_EQ(HiZPass::levelCount(1920, 1080), 11);
  EXPECT_EQ(std::max(1, 1920 >> 10), 1);
  EXPECT_EQ(std::max(1, 1080 >> 10), 1);
  EXPECT_EQ(HiZPass::levelCount(1, 1), 1);
  EXPECT_EQ(HiZPass::levelCount(13, 7), 4);
  EXPECT_EQ(HiZPass::levelCount(64, 64), 7);
}

TEST_F(HiZPassGLTest, EveryTexelIsTheNearestOfItsChildrenInBothConventions) {
  struct Case {
    int width;
    int height;
    bool reverseZ;
  };
  // The odd sizes exercise the folded column and row, and in 13 x 7 the height reaches 1 a level
  // before the width does. 16 x 16 has no leftovers at all.
  for (const Case c : {Case{13, 7, false}, Case{13, 7, true}, Case{16, 16, false}, Case{7, 5, true}, Case{64, 33, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " reverse " << c.reverseZ);
    makePasses(c.width, c.height, c.reverseZ);
    Level expected{c.width, c.height, fillDepth(c.reverseZ, static_cast<std::uint32_t>(c.width * 31 + c.reverseZ))};
    m_pass->render(c.reverseZ, kNear, kFar);
    const Texture* pyramid = m_pass->getTexture();
    ASSERT_NE(pyramid, nullptr);
    const int levels = HiZPass::levelCount(c.width, c.height);
    // The conversion of reversed depths costs a little float precision.
    const float tolerance = c.reverseZ ? 2e-5f : 0.0f;
    for (int level = 0; level < levels; ++level) {
      SCOPED_TRACE(level);
      const Level actual = readLevel(*pyramid, level);
      ASSERT_EQ(actual.width, expected.width);
      ASSERT_EQ(actual.height, expected.height);
      for (std::size_t i = 0; i < actual.texels.size(); ++i) {
        // A tolerance of 0 demands an exact match for standard depth, which is possible because a
        // minimum picks an existing value and computes no new one.
        ASSERT_NEAR(actual.texels[i], expected.texels[i], tolerance) << "texel " << i;
      }
      // The next reference comes from the CPU level, not from the texels read back, so an error in
      // one level cannot become the expectation for the next.
      expected = reduce(expected);
    }
    EXPECT_EQ(readLevel(*pyramid, levels - 1).texels.size(), 1u);
    EXPECT_EQ(m_pass->getLastLevelWidth(), 1);
    EXPECT_EQ(m_pass->getLastLevelHeight(), 1);

    // The level range is whole again, and the clear used the far depth of the convention.
    GLint base = -1;
    GLint max = -1;
    glGetTextureParameteriv(pyramid->getTextureId(), GL_TEXTURE_BASE_LEVEL, &base);
    glGetTextureParameteriv(pyramid->getTextureId(), GL_TEXTURE_MAX_LEVEL, &max);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(max, levels - 1);
    // Starts at -1, which neither convention uses as its far depth, so an unwritten value cannot
    // pass.
    float clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const float far = c.reverseZ ? 0.0f : 1.0f;
    EXPECT_EQ(clear[0], far);
    EXPECT_EQ(clear[3], far);
    EXPECT_EQ(m_pass->getLastClearValue(), far);
    GLint format = 0;
    glGetTextureLevelParameteriv(pyramid->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_R32F);

    // The depth is dropped after the step.
    EXPECT_EQ(m_pool.getInUseCount(), 0u);
    // makePasses() replaces the target first, so without these resets the old target would be
    // destroyed while the old pass still exists.
    m_visibility.reset();
    m_pass.reset();
    m_gbuffer.reset();
  }
}

TEST_F(HiZPassGLTest, VisibilityIsOneOverAPlaneAndFallsBehindASteppedEdge) {
  makePasses(16, 8, false);
  // A flat wall at one depth: every cell is open.
  uploadDepth(std::vector<float>(16 * 8, standardDepth(5.0f)));
  m_pass->render(false, kNear, kFar);
  m_visibility->render(m_pass->getTexture());
  // This pointer is read again after the second render, so the test relies on render() keeping the
  // same texture.
  const Texture* visibility = m_visibility->getTexture();
  ASSERT_NE(visibility, nullptr);
  GLint format = 0;
  glGetTextureLevelParameteriv(visibility->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_R16F);
  const int levels = HiZPass::levelCount(16, 8);
  for (int level = 0; level < levels; ++level) {
    for (float value : readLevel(*visibility, level).texels) {
      ASSERT_EQ(value, 1.0f) << "level " << level;
    }
  }

  // Left half near, right half far: level 1 stays open (each 2 x 2 cell is flat), coarser cells
  // straddling the edge lose the near children's share.
  std::vector<float> depths(16 * 8);
  const float nearDepth = standardDepth(1.0f);
  const float farDepth = standardDepth(30.0f);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The edge at x = 6 is even, so it falls between two level-1 cells, but it is not a multiple
      // of 4, so it cuts through a level-2 cell. An edge at x = 8 would leave level 2 flat as
      // well.
      depths[static_cast<std::size_t>(y * 16 + x)] = x < 6 ? nearDepth : farDepth;
    }
  }
  uploadDepth(depths);
  m_pass->render(false, kNear, kFar);
  m_visibility->render(m_pass->getTexture());
  const Level level1 = readLevel(*visibility, 1);
  for (float value : level1.texels) {
    EXPECT_EQ(value, 1.0f);
  }
  // Level 2 texel 1 covers level-1 columns 2 (near) and 3 (far): half its children are near.
  const Level level2 = readLevel(*visibility, 2);
  // Each near child contributes its depth over the cell's farthest depth, and each far child 1:
  // 0.9018 / 0.9987 = 0.903, so 0.25 * (1.806 + 2) is about 0.9515. The tolerance leaves room for
  // half-float rounding.
  const float expected = 0.25f * (2.0f * nearDepth / farDepth + 2.0f);
  EXPECT_NEAR(level2.at(1, 0), expected, 2e-3f);
  // Texel 0 covers only near columns and texel 3 only far ones, so both are flat and fully open.
  EXPECT_EQ(level2.at(0, 0), 1.0f);
  EXPECT_EQ(level2.at(3, 1), 1.0f);
  GLint base = -1;
  GLint max = -1;
  glGetTextureParameteriv(visibility->getTextureId(), GL_TEXTURE_BASE_LEVEL, &base);
  glGetTextureParameteriv(visibility->getTextureId(), GL_TEXTURE_MAX_LEVEL, &max);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(max, levels - 1);
}

TEST_F(HiZPassGLTest, MissingInputsSkipTheStepWithAWarning) {
  makePasses(8, 8, false);
  kalvo::test::LogCapture log;
  m_pass->render(false, kNear, kFar);  // nothing published yet
  m_visibility->render(nullptr);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Hi-Z Pass depth input texture is nullptr!"));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Hi-Z Visbility: Hi-Z Depth Buffer is nullptr!"));

  // A resize replaces the textures with ones of the new size.
  m_pass->resize(20, 6);
  m_visibility->resize(20, 6);
  EXPECT_EQ(m_pass->getTexture()->getWidth(), 20);
  // The chain for 20 x 6 follows the wider side: 20, 10, 5, 2, 1.
  EXPECT_EQ(m_pass->getTexture()->getMipLevelCount(), 5);
  EXPECT_EQ(m_visibility->getTexture()->getHeight(), 6);
}

}  // namespace
}  // namespace pryden
