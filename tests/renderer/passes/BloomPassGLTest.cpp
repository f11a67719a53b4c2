#include "renderer/passes/BloomPass.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/data/Folders.h"
#include "detail/PostPassGLFixture.h"
#include "gl/Shader.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using quillo::gl::Texture;

constexpr int kWidth = 64;
constexpr int kHeight = 32;

class BloomPassGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_settings.bloomEnabled = true;
  }
  void TearDown() override {
    m_pass.reset();
    PostPassGLFixture::TearDown();
  }

  void makePass(int width = kWidth, int height = kHeight) {
    m_pass = std::make_unique<BloomPass>(width, height, m_pool);
    for (const auto* shader : {m_pass->getDownSampleShader(), m_pass->getUpSampleShader(), m_pass->getAddShader()}) {
      kalvo::test::waitUntilReady(shader);
    }
  }
  // Black with a hot 2 x 2 block at the centre (x 31 and 32, y 15 and 16).
  static std::shared_ptr<Texture> hotBlock(float value) {
    return makeInput(kWidth, kHeight, [value](int x, int y) {
      const bool isHot = (x == 31 || x == 32) && (y == 15 || y == 16);
      return isHot ? glm::vec4(value, value, value, 1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    });
  }
  // What bloom added to the red channel of each pixel.
  static std::vector<float> glowOf(const std::vector<glm::vec4>& output, const std::vector<glm::vec4>& input) {
    std::vector<float> glow(output.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
      glow[i] = output[i].r - input[i].r;
    }
    return glow;
  }
  static std::vector<glm::vec4> texelsOf(const std::shared_ptr<Texture>& texture) {
    return kalvo::test::readRgbaTexels(*texture);
  }

  std::unique_ptr<BloomPass> m_pass;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
};

// Sizes come from the level rule; creating and resizing the chain borrows nothing from the pool.
TEST_F(BloomPassGLTest, TargetsAreNamedAndSizedPerLevelWithoutAllocating) {
  m_pass = std::make_unique<BloomPass>(100, 40, m_pool);
  ASSERT_NE(m_pass->getOutputTarget(), nullptr);
  EXPECT_EQ(m_pass->getOutputTarget()->getName(), "Bloom-Output");
  const auto expectSizes = [this](int width, int height) {
    EXPECT_EQ(m_pass->getOutputTarget()->getWidth(), width);
    EXPECT_EQ(m_pass->getOutputTarget()->getHeight(), height);
    for (int i = 0; i < BloomPass::kLevelCount; ++i) {
      SCOPED_TRACE(i);
      const glm::ivec2 size = BloomPass::levelSize(width, height, i);
      for (const BufferedRenderTarget* target : {m_pass->getDownSampleTarget(i), m_pass->getUpSampleTarget(i)}) {
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->getWidth(), size.x);
        EXPECT_EQ(target->getHeight(), size.y);
        EXPECT_EQ(target->getColorAttachmentCount(), 1u);
        EXPECT_EQ(target->getColorFormats()[0].internalFormat, static_cast<GLenum>(GL_RGBA16F));
      }
    }
  };
  expectSizes(100, 40);
  EXPECT_EQ(m_pass->getDownSampleTarget(0)->getName(), "Bloom-DownSample#0");
  EXPECT_EQ(m_pass->getUpSampleTarget(6)->getName(), "Bloom-UpSample#6");
  EXPECT_EQ(m_pass->getDownSampleTarget(7), nullptr);

  EXPECT_TRUE(m_pass->resize(1920, 1080));
  expectSizes(1920, 1080);
  EXPECT_FALSE(m_pass->resize(1920, 1080));
  EXPECT_EQ(m_pool.getMemoryUsage(), 0u);
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
}

// The fourteen level buffers go back to the pool within the frame; only the output stays lent, for
// as long as its handle lives.
TEST_F(BloomPassGLTest, PoolInUseCountIsBackAtItsStartAfterAFrame) {
  makePass();
  // Something else of the frame holds a buffer meanwhile.
  BufferedRenderTarget other("Other", m_pool);
  ASSERT_TRUE(other.initializeSingleColorBuffer(kWidth, kHeight, defaultColorFormat()));
  other.setAllColorRetained(true);
  other.bind();
  other.unbind();
  const std::size_t start = m_pool.getInUseCount();
  ASSERT_EQ(start, 1u);

  const auto input = hotBlock(20.0f);
  auto output = m_pass->render(m_settings, input.get());
  ASSERT_TRUE(output && output->getTexture());
  EXPECT_EQ(m_pool.getInUseCount(), start + 1);
  for (int i = 0; i < BloomPass::kLevelCount; ++i) {
    EXPECT_EQ(m_pass->getDownSampleTarget(i)->getColorBuffer(0), nullptr);
    EXPECT_EQ(m_pass->getUpSampleTarget(i)->getColorBuffer(0), nullptr);
    EXPECT_FALSE(m_pass->getDownSampleTarget(i)->isColorRetained(0));
  }
  output.reset();
  EXPECT_EQ(m_pool.getInUseCount(), start);

  // A second frame borrows the same free textures again.
  const std::uint64_t memory = m_pool.getMemoryUsage();
  output = m_pass->render(m_settings, input.get());
  output.reset();
  EXPECT_EQ(m_pool.getInUseCount(), start);
  EXPECT_EQ(m_pool.getMemoryUsage(), memory);
}

// Nothing brighter than display white (1 in every channel): no glow at all. With intensity 0 even a hot image is kept.
TEST_F(BloomPassGLTest, ImagesBelowTheThresholdOrWithoutIntensityAreUnchanged) {
  makePass();
  const auto dim = makeInput(kWidth, kHeight, [](int x, int y) {
    return glm::vec4(0.5f, 0.25f + 0.01f * x, 0.9f * ((x + y) % 2), 1.0f);
  });
  const auto expectUnchanged = [this](const std::shared_ptr<Texture>& input) {
    const auto output = read(m_pass->render(m_settings, input.get()));
    const auto original = texelsOf(input);
    ASSERT_EQ(output.size(), original.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
      // Half floats keep 11 significant bits.
      EXPECT_NEAR(output[i].r, original[i].r, 2e-3f * std::max(1.0f, original[i].r)) << i;
      EXPECT_NEAR(output[i].g, original[i].g, 2e-3f * std::max(1.0f, original[i].g)) << i;
      EXPECT_NEAR(output[i].b, original[i].b, 2e-3f * std::max(1.0f, original[i].b)) << i;
    }
  };
  expectUnchanged(dim);
  m_settings.bloomIntensity = 0.0f;
  expectUnchanged(hotBlock(20.0f));
}

// A hot block spreads a glow that falls off with distance, symmetric about the block, and whose
// sum is the thresholded energy of the block (a little is lost past the border of the coarse
// levels).
TEST_F(BloomPassGLTest, AHotBlockSpreadsAGlowThatKeepsItsEnergy) {
  makePass();
  const auto input = hotBlock(20.0f);
  const auto glow = glowOf(read(m_pass->render(m_settings, input.get())), texelsOf(input));
  ASSERT_EQ(glow.size(), static_cast<std::size_t>(kWidth * kHeight));
  const auto at = [&glow](int x, int y) { return glow[static_cast<std::size_t>(y * kWidth + x)]; };

  EXPECT_GT(at(35, 16), 0.0f);
  EXPECT_GT(at(60, 16), 0.0f);
  for (int x = 33; x < kWidth - 1; ++x) {
    SCOPED_TRACE(x);
    EXPECT_GE(at(x, 16) + 1e-3f, at(x + 1, 16));
    // Mirror image about x = 32.
    EXPECT_NEAR(at(x, 16), at(63 - x, 16), 1e-3f + 0.02f * at(x, 16));
    EXPECT_NEAR(at(x, 16), at(x, 15), 1e-3f + 0.02f * at(x, 16));
  }
  double sum = 0.0;
  for (const float g : glow) {
    sum += g;
  }
  // Four texels of 20 keep 20 - 1 - 0.5 each past the threshold and its knee.
  EXPECT_GT(sum, 0.85 * 74.0);
  EXPECT_LT(sum, 1.02 * 74.0);
}

// Firefly reduction is set once for the whole down-sample chain and tames a single hot texel.
TEST_F(BloomPassGLTest, FireflyReductionWeightsBrightSamplesDownForTheWholeChain) {
  makePass();
  const auto input = makeInput(kWidth, kHeight, [](int x, int y) {
    return x == 20 && y == 10 ? glm::vec4(1000.0f, 1000.0f, 1000.0f, 1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  });
  const auto glowSum = [this, &input](bool isReduced) {
    m_settings.fireflyReduction = isReduced;
    const auto glow = glowOf(read(m_pass->render(m_settings, input.get())), texelsOf(input));
    EXPECT_EQ(kalvo::test::readUniformInt(*m_pass->getDownSampleShader(), "uApplyTonemapping"), isReduced ? 1 : 0);
    double sum = 0.0;
    for (const float g : glow) {
      sum += g;
    }
    return sum;
  };
  const double plain = glowSum(false);
  const double reduced = glowSum(true);
  EXPECT_GT(plain, 500.0);
  EXPECT_LT(reduced, 0.1 * plain);
  EXPECT_GT(reduced, 0.0);
}

TEST_F(BloomPassGLTest, SetsTheLevelSizesAndWeights) {
  makePass();
  m_settings.bloomInnerWeight = 0.7f;
  m_settings.bloomOuterWeight = 2.5f;
  m_settings.bloomIntensity = 0.4f;
  const auto input = hotBlock(4.0f);
  (void)m_pass->render(m_settings, input.get());
  using namespace kalvo::test;
  // The last draws: down-sample level 6 from level 5, up-sample level 0 from level 1.
  EXPECT_EQ(readUniformVec4(*m_pass->getDownSampleShader(), "uTargetSize"), glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(readUniformVec4(*m_pass->getDownSampleShader(), "uSourceSize"), glm::vec4(2.0f, 1.0f, 0.5f, 1.0f));
  EXPECT_EQ(readUniformVec4(*m_pass->getUpSampleShader(), "uTargetSize"), glm::vec4(64.0f, 32.0f, 1 / 64.0f, 1 / 32.0f));
  EXPECT_EQ(readUniformVec4(*m_pass->getUpSampleShader(), "uPrevSize"), glm::vec4(32.0f, 16.0f, 1 / 32.0f, 1 / 16.0f));
  EXPECT_EQ(readUniformInt(*m_pass->getUpSampleShader(), "uHasUpsampledImage"), 1);
  EXPECT_FLOAT_EQ(readUniformFloat(*m_pass->getUpSampleShader(), "uInnerWeight"), 0.7f);
  EXPECT_FLOAT_EQ(readUniformFloat(*m_pass->getUpSampleShader(), "uOuterWeight"), 2.5f);
  EXPECT_FLOAT_EQ(readUniformFloat(*m_pass->getAddShader(), "uIntensity"), 0.4f);
  EXPECT_EQ(readUniformInt(*m_pass->getAddShader(), "uGlow"), 1);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Without the up-sample shader the chain stops with a warning and nothing is added.
TEST_F(BloomPassGLTest, MissingUpSampleShaderLeavesTheImageWithoutGlow) {
  namespace fs = std::filesystem;
  const fs::path source = std::getenv("KALVO_TEST_DATA");
  kalvo::test::ScratchFolder root;
  fs::create_directories(root.path() / "data" / "Include");
  for (const char* file : {"data/fullscreen.vs", "data/bloom_downsample.fs", "data/bloom_add.fs",
                           "data/Include/bloom.glsl", "data/Include/common.glsl"}) {
    fs::copy_file(source / file, root.path() / file);
  }
  quillo::data::setDataRoot(root.path());
  kalvo::test::LogCapture capture;
  m_pass = std::make_unique<BloomPass>(kWidth, kHeight, m_pool);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[Bloom] shader \"Bloom Upsampling\" did not build"));
  kalvo::test::waitUntilReady(m_pass->getAddShader());

  const auto input = hotBlock(20.0f);
  const auto glow = glowOf(read(m_pass->render(m_settings, input.get())), texelsOf(input));
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[Bloom] Upsample shader is nullptr!"));
  for (const float g : glow) {
    ASSERT_EQ(g, 0.0f);
  }
  EXPECT_EQ(m_pool.getInUseCount(), 0u);
}

TEST_F(BloomPassGLTest, AfterReleaseRenderGivesNothing) {
  makePass();
  m_pass->release();
  EXPECT_EQ(m_pass->getOutputTarget(), nullptr);
  kalvo::test::LogCapture capture;
  const auto input = hotBlock(20.0f);
  EXPECT_EQ(m_pass->render(m_settings, input.get()), nullptr);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[Bloom] Add shader is not ready"));
}

}  // namespace
}  // namespace pryden
