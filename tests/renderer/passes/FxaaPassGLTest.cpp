#include "renderer/passes/FxaaPass.h"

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

constexpr int kSize = 48;

// A white half-plane above the line y = slope x + offset (in pixels), black below.
struct Edge {
  double slope;
  double offset;

  bool isAbove(double x, double y) const { return y > slope * x + offset; }
  double distance(double x, double y) const { return std::abs(y - (slope * x + offset)) / std::sqrt(1.0 + slope * slope); }
  // The fraction of the pixel above the line, from 32 x 32 samples.
  double coverage(int px, int py) const {
    int inside = 0;
    for (int sy = 0; sy < 32; ++sy) {
      for (int sx = 0; sx < 32; ++sx) {
        inside += isAbove(px + (sx + 0.5) / 32.0, py + (sy + 0.5) / 32.0) ? 1 : 0;
      }
    }
    return inside / 1024.0;
  }
};
constexpr Edge kShallowEdge{0.3, 10.0};
constexpr Edge kDiagonalEdge{1.0, 0.3};

class FxaaPassGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_aliased = aliasedImage(kShallowEdge);
  }
  void TearDown() override {
    m_pass.reset();
    PostPassGLFixture::TearDown();
  }
  // Rasterised without anti-aliasing: each pixel takes the colour at its centre.
  static std::shared_ptr<Texture> aliasedImage(const Edge& edge) {
    return makeInput(kSize, kSize, [&edge](int x, int y) {
      return edge.isAbove(x + 0.5, y + 0.5) ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    });
  }
  void makePass() {
    m_pass = std::make_unique<FxaaPass>(kSize, kSize, m_samplers, m_pool);
    kalvo::test::waitUntilReady(m_pass->getFxaa311Shader());
    kalvo::test::waitUntilReady(m_pass->getFxaa2Shader());
  }

  std::unique_ptr<FxaaPass> m_pass;
  std::shared_ptr<Texture> m_aliased;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
};

struct EdgeStatistics {
  double meanError = 0.0;  // against the pixel coverage, over the pixels the edge crosses
  int softened = 0;        // pixels strictly between black and white
  int changedFarFromEdge = 0;
};

EdgeStatistics measure(const std::vector<glm::vec4>& texels, const Edge& edge) {
  EdgeStatistics stats;
  int edgePixels = 0;
  for (int y = 1; y < kSize - 1; ++y) {
    for (int x = 1; x < kSize - 1; ++x) {
      const float value = texels[static_cast<std::size_t>(y * kSize + x)].r;
      const double cover = edge.coverage(x, y);
      const double distance = edge.distance(x + 0.5, y + 0.5);
      if (cover > 0.0 && cover < 1.0) {
        stats.meanError += std::abs(value - cover);
        ++edgePixels;
      }
      stats.softened += value > 0.02f && value < 0.98f ? 1 : 0;
      if (distance > 3.0 && value != (cover > 0.5 ? 1.0f : 0.0f)) {
        ++stats.changedFarFromEdge;
      }
    }
  }
  stats.meanError /= edgePixels;
  return stats;
}

// Mode 0 leaves the very buffer in place; 1 and 2 soften an aliased edge towards its coverage,
// each with its own shader (2 the newer FXAA 3.11), and leave flat areas exactly as they were.
TEST_F(FxaaPassGLTest, ModeZeroKeepsTheFrameAndBothAlgorithmsSoftenAnAliasedEdge) {
  makePass();
  // FXAA 2 blurs along the direction of a 2 x 2 neighbourhood, which follows a diagonal but cannot
  // see a shallow slope; FXAA 3.11 searches the ends of each stair step and follows both.
  const struct {
    Edge edge;
    double fxaa2Gain;  // the largest error left, as a fraction of the aliased image's
    double fxaa311Gain;
  } cases[] = {{kShallowEdge, 1.0, 0.75}, {kDiagonalEdge, 0.75, 0.75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "slope " << c.edge.slope);
    const auto current = wrap(aliasedImage(c.edge));
    const EdgeStatistics aliased = measure(read(current), c.edge);
    ASSERT_EQ(aliased.softened, 0);

    m_settings.antiAliasingMode = 0;
    EXPECT_EQ(m_pass->apply(m_settings, current), current);
    EXPECT_EQ(m_pool.getInUseCount(), 0u);

    double errors[3] = {};
    for (const std::int32_t mode : {1, 2}) {
      SCOPED_TRACE(mode);
      m_settings.antiAliasingMode = mode;
      const auto result = m_pass->apply(m_settings, current);
      ASSERT_TRUE(result && result->getTexture());
      EXPECT_NE(result, current);
      EXPECT_EQ(m_pass->getLastShader(), mode == 2 ? m_pass->getFxaa311Shader() : m_pass->getFxaa2Shader());
      const EdgeStatistics stats = measure(read(result), c.edge);
      EXPECT_GT(stats.softened, kSize / 2);
      EXPECT_LT(stats.meanError, (mode == 2 ? c.fxaa311Gain : c.fxaa2Gain) * aliased.meanError)
          << "aliased " << aliased.meanError;
      EXPECT_EQ(stats.changedFarFromEdge, 0);
      errors[mode] = stats.meanError;
    }
    if (c.edge.slope < 0.5) {
      EXPECT_LT(errors[2], errors[1]);
    }
  }

  const auto& shader = *m_pass->getFxaa311Shader();
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uWidth"), kSize);
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uHeight"), kSize);
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uInputTexture"), 0);
}

// A flat image has no edge to find: both algorithms give it back texel for texel.
TEST_F(FxaaPassGLTest, ConstantImageStaysIdentical) {
  makePass();
  const auto flat = makeInput(kSize, kSize, [](int, int) { return glm::vec4(0.5f, 0.25f, 0.75f, 1.0f); });
  for (const std::int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    for (const glm::vec4& texel : read(m_pass->render(flat.get(), mode))) {
      ASSERT_EQ(texel, glm::vec4(0.5f, 0.25f, 0.75f, 1.0f));
    }
  }

  test::RecordingDebugRegistry registry;
  m_pass->registerDebugBuffers(registry);
  registry.expectOnly("PP::FXAA", &m_pass->getTarget());
}

// A broken FXAA 3.11 file is reported when the pass is made and on every reload; mode 2 then keeps
// the frame as it is while mode 1 still works.
TEST_F(FxaaPassGLTest, CompileErrorsOfTheNewerShaderAreReportedAndItsModePassesThrough) {
  namespace fs = std::filesystem;
  const fs::path source = std::getenv("KALVO_TEST_DATA");
  kalvo::test::ScratchFolder root;
  fs::create_directories(root.path() / "data" / "Include");
  for (const char* file : {"data/fullscreen.vs", "data/fxaa.fs", "data/Include/fxaa.glsl"}) {
    fs::copy_file(source / file, root.path() / file);
  }
  root.write("data/fxaa311Main.fs", "#include \"data/Include/fxaa.glsl\"\nvoid main() { outColor = undefined; }\n");
  quillo::data::setDataRoot(root.path());

  kalvo::test::LogCapture capture;
  m_pass = std::make_unique<FxaaPass>(kSize, kSize, m_samplers, m_pool);
  const std::string report = "[FXAA] shader \"FXAA 3.11 Shader\" did not build";
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, report)) << capture.text();
  kalvo::test::waitUntilReady(m_pass->getFxaa2Shader());
  capture.clear();
  m_pass->reloadShaders();
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, report)) << capture.text();

  const auto current = wrap(m_aliased);
  m_settings.antiAliasingMode = 2;
  EXPECT_EQ(m_pass->apply(m_settings, current), current);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[FXAA] shader for mode 2 cannot draw"));
  m_settings.antiAliasingMode = 1;
  const auto result = m_pass->apply(m_settings, current);
  EXPECT_NE(result, current);
  EXPECT_GT(measure(read(result), kShallowEdge).softened, 0);
}

TEST_F(FxaaPassGLTest, OutputFollowsAResize) {
  makePass();
  m_pass->resize(16, 8);
  const auto output = m_pass->render(m_aliased.get(), 1);
  ASSERT_TRUE(output && output->getTexture());
  EXPECT_EQ(output->getTexture()->getWidth(), 16);
  EXPECT_EQ(output->getTexture()->getHeight(), 8);
  EXPECT_EQ(kalvo::test::readUniformInt(*m_pass->getFxaa2Shader(), "uWidth"), 16);
}

}  // namespace
}  // namespace pryden
