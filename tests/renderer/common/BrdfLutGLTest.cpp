/*
 * Compares the table that BrdfLut renders on the GPU with a CPU integration of the same integral
 * and with its known limits, then pins down when the table is drawn, redrawn or given up. Each
 * test creates its own BrdfLut, calls initialize and then build or buildIfNeeded, and reads the
 * texture or the build count back. Shader::updateCompilingShaders is the step after which a
 * finished link shows up in isReady. The link query is static state of Shader, so the fixture
 * resets it after each test.
 */
#include "renderer/common/BrdfLut.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "gl/detail/TempDataRoot.h"
#include "detail/SourceDataGLTest.h"
#include "gl/IProgramLinkQuery.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The split-sum integral of the table, written independently of the shader: GGX half vectors
// importance-sampled over strata x strata jittered cells (seeded, not the shader's Hammersley
// points), Smith height-correlated visibility, (A, B) = mean of G_vis * (1 - Fc, Fc). Grazing
// views weigh few samples heavily, hence the many samples.
std::pair<double, double> integrateSplitSum(double NoV, double roughness, int strata) {
  // The fixed seed restarts the same sequence on each call, so a texel's reference value does not
  // vary between runs.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const int samples = strata * strata;
  const double alpha = roughness * roughness;
  const double a2 = alpha * alpha;
  // The view vector lies in the xz plane, so its y is 0 and hy drops out of the dot product below.
  const double vx = std::sqrt(1.0 - NoV * NoV);
  const double vz = NoV;
  double A = 0.0;
  double B = 0.0;
  for (int i = 0; i < samples; ++i) {
    // The remainder picks the cell along u1 and the quotient the cell along u2: with 512 strata,
    // sample 513 falls in cell (1, 1), so both values lie between 1/512 and 2/512.
    const double u1 = ((i % strata) + uniform(random)) / strata;
    const double u2 = ((i / strata) + uniform(random)) / strata;
    const double phi = 2.0 * kPi * u1;
    // Inverts the GGX distribution: u2 = 0 gives the normal itself, and u2 near 1 gives a grazing
    // half vector. At roughness 1, a2 is 1 and this reduces to sqrt(1 - u2).
    const double cosTheta = std::sqrt((1.0 - u2) / (1.0 + (a2 - 1.0) * u2));
    const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
    const double hx = sinTheta * std::cos(phi);
    const double hy = sinTheta * std::sin(phi);
    const double hz = cosTheta;
    const double VoH = vx * hx + vz * hz;
    // The z component of the view mirrored about the half vector, 2 (V.H) H - V. The normal is +z,
    // so this is also NoL.
    const double lz = 2.0 * VoH * hz - vz;
    (void)hy;
    // Directions below the horizon add nothing but still count in the final division by samples;
    // dividing by the accepted ones alone would make the result too large.
    if (lz <= 0.0 || VoH <= 0.0) {
      continue;
    }
    const double NoL = lz;
    const double lambdaV = NoL * std::sqrt(NoV * NoV * (1.0 - a2) + a2);
    const double lambdaL = NoV * std::sqrt(NoL * NoL * (1.0 - a2) + a2);
    const double visibility = 0.5 / (lambdaV + lambdaL);
    // The sampling density of the light direction is D * NoH / (4 * VoH), so D cancels against the
    // BRDF and only this factor remains, with hz as NoH.
    const double weight = 4.0 * visibility * NoL * VoH / hz;
    const double fc = std::pow(1.0 - VoH, 5.0);
    A += (1.0 - fc) * weight;
    B += fc * weight;
  }
  return {A / samples, B / samples};
}

class BrdfLutGLTest : public test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
  }
  // The quad is released before the base class tears down. A build leaves depth writes off and one
  // test installs its own link query, so both are put back for the tests that follow.
  void TearDown() override {
    FullscreenQuad::instance().cleanup();
    quillo::gl::Shader::setLinkQuery(nullptr);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SourceDataGLTest::TearDown();
  }
};

TEST_F(BrdfLutGLTest, TableMatchesTheNumericalSplitSumIntegral) {
  BrdfLut lut;
  lut.initialize();
  lut.build(BrdfLut::kSize, BrdfLut::kSize);
  ASSERT_NE(lut.getTexture(), nullptr);
  const int n = BrdfLut::kSize;
  const std::vector<float> table = test::readTexture(lut.getTexture()->getTextureId(), GL_RG, n, n, 2);
  // The indices reach the first and last texel of a 512-wide table, so roughness runs from about
  // 0.001 to 0.999. That makes 64 texels with 262144 samples each.
  const int grid[] = {0, 12, 64, 128, 256, 384, 460, 511};
  for (const int y : grid) {
    for (const int x : grid) {
      // Texel centres: x = NdotV, y = roughness.
      const double NoV = std::max((x + 0.5) / n, 1e-4);
      const double roughness = (y + 0.5) / n;
      const auto [A, B] = integrateSplitSum(NoV, roughness, 512);
      // Rows are stored one after another with two floats per texel: x = 12, y = 64 starts at (64
      // * 512 + 12) * 2 = 65560.
      const float* texel = &table[static_cast<std::size_t>((y * n + x) * 2)];
      SCOPED_TRACE("NoV " + std::to_string(NoV) + " roughness " + std::to_string(roughness));
      EXPECT_NEAR(texel[0], A, 1e-2);
      EXPECT_NEAR(texel[1], B, 1e-2);
    }
  }
}

// Known limits: a smooth surface reflects everything (A + B = 1) with Schlick's Fresnel of the view
// angle as its bias (B = (1 - NoV)^5, 0 head-on), nothing exceeds one, and rough surfaces lose
// energy to single scattering (0.307 at NoV 1, roughness 1).
TEST_F(BrdfLutGLTest, TableLimits) {
  BrdfLut lut;
  lut.initialize();
  lut.build(BrdfLut::kSize, BrdfLut::kSize);
  const int n = BrdfLut::kSize;
  const std::vector<float> table = test::readTexture(lut.getTexture()->getTextureId(), GL_RG, n, n, 2);
  const auto at = [&](int x, int y) { return std::pair{table[(y * n + x) * 2], table[(y * n + x) * 2 + 1]}; };
  // Starts a quarter of the way in, leaving out the grazing columns. At x = 128, NoV is about
  // 0.251 and the expected B about 0.236.
  for (int x = n / 4; x < n; x += 16) {
    const auto [A, B] = at(x, 0);
    const double NoV = (x + 0.5) / n;
    EXPECT_NEAR(A + B, 1.0, 1e-2) << x;
    EXPECT_NEAR(B, std::pow(1.0 - NoV, 5.0), 2e-3) << x;
  }
  EXPECT_LT(at(n - 1, 0).second, 1e-3);
  const auto [roughA, roughB] = at(n - 1, n - 1);
  EXPECT_NEAR(roughA + roughB, 0.307, 2e-2);
  // ASSERT ends the test at the first bad value, where EXPECT could print one failure per texel.
  for (std::size_t i = 0; i < table.size(); ++i) {
    ASSERT_TRUE(std::isfinite(table[i])) << i;
    ASSERT_GE(table[i], 0.0f) << i;
  }
  for (int i = 0; i < n * n; ++i) {
    ASSERT_LE(table[i * 2] + table[i * 2 + 1], 1.0f + 2e-3f) << i;
  }
}

TEST_F(BrdfLutGLTest, BuiltOnDemandUntilTheShaderReportsReady) {
  BrdfLut lut;
  lut.initialize();
  EXPECT_FALSE(lut.isReady());
  EXPECT_EQ(lut.getTextureFormat().internalFormat, static_cast<GLenum>(GL_RG16F));
  lut.buildIfNeeded();
  EXPECT_EQ(lut.getBuildCount(), 1);
  ASSERT_NE(lut.getTexture(), nullptr);
  EXPECT_EQ(lut.getTexture()->getWidth(), 512);
  // Starts as GL_TRUE so that the check below passes only if the query really reports depth writes
  // as off.
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(depthMask, GL_FALSE);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  quillo::gl::Shader::updateCompilingShaders();
  EXPECT_TRUE(lut.isReady());
  lut.buildIfNeeded();
  lut.buildIfNeeded();
  EXPECT_EQ(lut.getBuildCount(), 1);
}

// Answers for any program with one flag, which lets a test hold a link open for as many frames as
// it likes.
class PendingLink final : public quillo::gl::IProgramLinkQuery {
public:
  bool isLinkComplete(GLuint) override { return isComplete; }
  bool isComplete = false;
};

TEST_F(BrdfLutGLTest, RebuiltEveryFrameWhileTheLinkIsPending) {
  auto link = std::make_shared<PendingLink>();
  // Installed before initialize, so the table's shader meets the pending answer from the start.
  quillo::gl::Shader::setLinkQuery(link);
  BrdfLut lut;
  lut.initialize();
  for (int frame = 0; frame < 3; ++frame) {
    quillo::gl::Shader::updateCompilingShaders();
    lut.buildIfNeeded();
  }
  EXPECT_EQ(lut.getBuildCount(), 3);
  // Once the link is reported complete, the fourth call must keep the table already drawn, so the
  // count stays at 3.
  link->isComplete = true;
  quillo::gl::Shader::updateCompilingShaders();
  lut.buildIfNeeded();
  EXPECT_EQ(lut.getBuildCount(), 3);
  EXPECT_TRUE(lut.isReady());
}

// A shader that cannot build is reported once and the empty table is not redrawn every frame.
TEST_F(BrdfLutGLTest, FailedShaderIsReportedOnceAndNotRetried) {
  quillo::gl::test::TempDataRoot files("kalvo-brdf");
  // The vertex shader is valid, which leaves the fragment shader as the cause of the failure.
  files.write("data/fullscreen.vs", "layout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n");
  files.write("data/brdf.fs", "this does not compile\n");
  kalvo::test::LogCapture capture;
  BrdfLut lut;
  lut.initialize();
  for (int frame = 0; frame < 4; ++frame) {
    lut.buildIfNeeded();
  }
  EXPECT_EQ(lut.getBuildCount(), 0);
  EXPECT_FALSE(lut.isReady());
  int reports = 0;
  for (const auto& message : capture.messages()) {
    reports += message.text.find("[BrdfLut] BRDF lut shader did not build") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace pryden
