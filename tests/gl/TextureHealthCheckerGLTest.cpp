/*
 * Runs the NaN and infinity check on a live GL context, over textures whose bad texels are planted
 * at known places, and compares counts and coordinates with them. The fixture sets the data root
 * first, then initializes one checker with one sampler, and the tests of 2D and volume textures go
 * through that pair. The others cover what carries over between calls: a result must not leak into
 * the next check, inputs that cannot be checked give zeros, and a released checker works again
 * after initialize().
 */
#include "gl/TextureHealthChecker.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/data/Folders.h"
#include "gl/SamplerState.h"
#include "gl/Texture.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class TextureHealthCheckerGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    const char* root = std::getenv("KALVO_TEST_DATA");
    // A fatal failure here skips the test body, but TearDown() still runs, so it has to cope with
    // a null sampler and a checker that was never initialized.
    ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
    data::setDataRoot(std::filesystem::path(root));
    m_sampler = std::make_unique<SamplerState>(SamplerStateDesc{});
    ASSERT_TRUE(m_checker.initialize(m_sampler.get()));
  }
  void TearDown() override {
    // The checker was given a raw pointer to the sampler, so it lets go before the sampler is
    // destroyed, and both go before the base class tears down.
    m_checker.release();
    m_sampler.reset();
    glUseProgram(0);
    data::setDataRoot(std::nullopt);
    GlTestContext::TearDown();
  }

  static TextureFormat rgba32f(GLenum target) {
    TextureFormat format;
    format.target = target;
    // Float channels keep NaN and infinity as uploaded; a normalized integer format could not hold
    // them.
    format.internalFormat = GL_RGBA32F;
    format.pixelFormat = GL_RGBA;
    format.dataType = GL_FLOAT;
    format.generateMipmaps = false;
    return format;
  }

  std::unique_ptr<SamplerState> m_sampler;
  TextureHealthChecker m_checker;
};

TEST_F(TextureHealthCheckerGLTest, CountsPlantedNanAndInfTexels) {
  std::vector<float> pixels(4 * 4 * 4, 0.5f);
  // The index is 4 * (y * 4 + x) + channel, so texel 5 is (1, 1) and texel 14 is (2, 3).
  pixels[4 * 5 + 1] = kNan;   // texel (1, 1), green
  pixels[4 * 14 + 3] = kNan;  // texel (2, 3), alpha
  pixels[4 * 7 + 0] = kInf;   // texel (3, 1)
  pixels[4 * 8 + 2] = -kInf;  // texel (0, 2)
  pixels[4 * 9 + 0] = 1e30f;  // large but finite
  auto texture = Texture::create2dWithData(4, 4, pixels.data(), rgba32f(GL_TEXTURE_2D));
  ASSERT_NE(texture, nullptr);

  const TextureNanInfStats stats = m_checker.checkTextureForNanInf(texture.get());
  EXPECT_EQ(stats.nanCount, 2u);
  EXPECT_EQ(stats.infCount, 2u);
  // Two NaNs were planted, so two entries count. Sorting them keeps the test independent of the
  // order in which the checker reports texels.
  std::vector<std::array<std::uint32_t, 3>> nanTexels(stats.firstNanTexels.begin(), stats.firstNanTexels.begin() + 2);
  std::sort(nanTexels.begin(), nanTexels.end());
  EXPECT_EQ(nanTexels[0], (std::array<std::uint32_t, 3>{1, 1, 0}));
  EXPECT_EQ(nanTexels[1], (std::array<std::uint32_t, 3>{2, 3, 0}));
}

TEST_F(TextureHealthCheckerGLTest, ChecksVolumes) {
  std::vector<float> pixels(4 * 2 * 2 * 3, 0.0f);
  // Each slice has 2 * 2 = 4 texels, so slice 2 starts at texel 8; adding 3 gives x = 1, y = 1.
  pixels[4 * (2 * 2 * 2 + 3)] = kNan;  // texel (1, 1, 2)
  auto volume = Texture::create3d(2, 2, 3, rgba32f(GL_TEXTURE_3D), pixels.data());
  ASSERT_NE(volume, nullptr);
  const TextureNanInfStats stats = m_checker.checkTextureForNanInf(volume.get());
  EXPECT_EQ(stats.nanCount, 1u);
  EXPECT_EQ(stats.infCount, 0u);
  EXPECT_EQ(stats.firstNanTexels[0], (std::array<std::uint32_t, 3>{1, 1, 2}));
}

TEST_F(TextureHealthCheckerGLTest, ResultIsClearedBeforeEveryCheck) {
  std::vector<float> bad(4, kInf);
  auto broken = Texture::create2dWithData(1, 1, bad.data(), rgba32f(GL_TEXTURE_2D));
  std::vector<float> good(4 * 4, 1.0f);
  auto clean = Texture::create2dWithData(2, 2, good.data(), rgba32f(GL_TEXTURE_2D));
  EXPECT_EQ(m_checker.checkTextureForNanInf(broken.get()).infCount, 1u);
  // The first run follows a texture with an infinity, the second a clean one; both must start from
  // zero.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const TextureNanInfStats stats = m_checker.checkTextureForNanInf(clean.get());
    EXPECT_EQ(stats.nanCount, 0u);
    EXPECT_EQ(stats.infCount, 0u);
    EXPECT_EQ(stats.firstInfTexels[0], (std::array<std::uint32_t, 3>{0, 0, 0}));
  }
}

TEST_F(TextureHealthCheckerGLTest, UncheckableTexturesGiveZeros) {
  kalvo::test::LogCapture capture;
  ImageMetrics huge;
  huge.width = 70000;
  huge.height = 1;
  huge.channelCount = 4;
  huge.bitsPerPixel = 128;
  huge.imageDataType = ImageMetrics::FloatType;
  // The expected warning counts one work group per texel, 70000 along x, while GL guarantees only
  // 65535 per axis.
  Texture tooWide(huge, nullptr);  // refused by the GL, keeps its sizes
  auto cube = Texture::createCube(2, 2, rgba32f(GL_TEXTURE_CUBE_MAP));
  const struct {
    const char* label;
    const Texture* texture;
    // Null leaves the log unchecked for that case.
    const char* message;
  } cases[] = {
      {"none", nullptr, nullptr},
      {"too wide", &tooWide, "Exceeded max. dispatch workgroup count in TextureHealthChecker (70000, 1, 1)"},
      {"cube", cube.get(), "Cannot check a texture of target GL_TEXTURE_CUBE_MAP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    capture.clear();
    const TextureNanInfStats stats = m_checker.checkTextureForNanInf(c.texture);
    EXPECT_EQ(stats.nanCount, 0u);
    EXPECT_EQ(stats.infCount, 0u);
    if (c.message != nullptr) {
      EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    }
  }
  // The refused texture can leave GL errors behind. glGetError() hands out one flag per call, so
  // it is called until none is left.
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(TextureHealthCheckerGLTest, ReleasedCheckerChecksNothing) {
  std::vector<float> bad(4, kNan);
  auto broken = Texture::create2dWithData(1, 1, bad.data(), rgba32f(GL_TEXTURE_2D));
  m_checker.release();
  // The zero comes from the release and not from the texture: the same texture gives 1 once the
  // checker is initialized again.
  EXPECT_EQ(m_checker.checkTextureForNanInf(broken.get()).nanCount, 0u);
  ASSERT_TRUE(m_checker.initialize(m_sampler.get()));
  EXPECT_EQ(m_checker.checkTextureForNanInf(broken.get()).nanCount, 1u);
}

}  // namespace
}  // namespace quillo::gl
