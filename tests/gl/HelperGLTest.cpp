/*
 * Runs the static GL helper against a live context, since its results depend on the driver's error
 * flag and on depth state. Errors are recorded when a helper call checks the flag, and the text
 * getter then describes that record. The depth tests move from raw state to cameras: a convention
 * covers clip range, depth function, clear value and projection matrix, which have to change
 * together or depth comparisons come out inverted. State is read back through the helper's integer
 * query with a fallback of 0, which equals none of the enums expected here.
 */
#include "gl/Helper.h"

#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "support/GlTestContext.h"

namespace quillo::gl {
namespace {

using HelperGLTest = kalvo::test::GlTestContext;

// Not a valid enum for glEnable or for an integer query, so both tests use it to raise
// GL_INVALID_ENUM on demand.
constexpr GLenum kBadCapability = 0xFFFF;

TEST_F(HelperGLTest, ErrorStringDescribesTheLastCheck) {
  ASSERT_FALSE(Helper::hasError());
  glEnable(kBadCapability);
  // The text getter reads the recorded result and does not poll GL, so the order of the calls
  // matters: hasError() moves the queued error into the record.
  EXPECT_EQ(Helper::getErrorString("Abc"), "") << "the queued error has not been checked yet";
  EXPECT_TRUE(Helper::hasError());
  EXPECT_EQ(Helper::getLastError(), static_cast<std::uint32_t>(GL_INVALID_ENUM));
  EXPECT_EQ(Helper::getErrorString("Abc"), "GL Error: 0x500: GL_INVALID_ENUM - Abc");
  // Reading the flag cleared it, so this second check finds nothing and also empties the record
  // behind the text.
  EXPECT_FALSE(Helper::hasError());
  EXPECT_EQ(Helper::getErrorString("Abc"), "");
}

TEST_F(HelperGLTest, GetIntegerFallsBackOnError) {
  EXPECT_GE(Helper::getInteger(GL_MAX_TEXTURE_SIZE, -1), 1024);
  // The failed query returns the caller's 42 and records the error itself, with no hasError() call
  // in between.
  EXPECT_EQ(Helper::getInteger(kBadCapability, 42), 42);
  EXPECT_EQ(Helper::getLastError(), static_cast<std::uint32_t>(GL_INVALID_ENUM));
}

TEST_F(HelperGLTest, DepthStateForBothConventions) {
  GLuint depth = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &depth);
  // Float depth returns the clear values 0 and 1 exactly, which the equality check below relies
  // on.
  glTextureStorage2D(depth, 1, GL_DEPTH_COMPONENT32F, 4, 4);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, depth, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

  const struct {
    bool isReverse;
    GLint clipDepth;
    GLint depthFunc;
    float cleared;
  } cases[] = {
      {true, GL_ZERO_TO_ONE, GL_GEQUAL, 0.0f},
      {false, GL_NEGATIVE_ONE_TO_ONE, GL_LESS, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isReverse);
    Helper::applyDepthState(c.isReverse);
    EXPECT_EQ(Helper::getInteger(GL_CLIP_DEPTH_MODE, 0), c.clipDepth);
    EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), c.depthFunc);
    GLint origin = 0;
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    EXPECT_EQ(origin, GL_LOWER_LEFT);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Starts outside the depth range, so a read that fails cannot pass for a clear value.
    float value = -1.0f;
    glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    EXPECT_EQ(value, c.cleared);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &depth);
}

TEST_F(HelperGLTest, DepthConventionFollowsThePerspectiveCamera) {
  cg::Camera camera;
  camera.applyPerspective(1.0f, 1.0f, 0.5f, 100.0f);
  const glm::mat4 standard = camera.getProjectionMatrix();
  Helper::applyDepthConvention(camera, true);
  EXPECT_TRUE(camera.isReverseDepth());
  EXPECT_NE(camera.getProjectionMatrix(), standard) << "the projection was rebuilt for reverse depth";
  EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), GL_GEQUAL);
  EXPECT_EQ(Helper::getInteger(GL_CLIP_DEPTH_MODE, 0), GL_ZERO_TO_ONE);

  Helper::applyDepthConvention(camera, false);
  EXPECT_FALSE(camera.isReverseDepth());
  EXPECT_EQ(camera.getProjectionMatrix(), standard);
  EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), GL_LESS);
}

// A parallel projection follows the convention as a perspective one does: reversed, the near plane
// lands at window depth 1 and the far plane at 0 under the zero-to-one clip range; back in the
// standard convention the matrix is GL's conventional one again. An explicit matrix is left alone.
TEST_F(HelperGLTest, DepthConventionFollowsTheOrthographicCamera) {
  cg::Camera camera;
  camera.setOrthographic(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, 10.0f);
  const glm::mat4 standard = camera.getProjectionMatrix();
  Helper::applyDepthConvention(camera, true);
  EXPECT_TRUE(camera.isReverseDepth());
  EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), GL_GEQUAL);
  EXPECT_EQ(Helper::getInteger(GL_CLIP_DEPTH_MODE, 0), GL_ZERO_TO_ONE);
  const glm::mat4 reversed = camera.getProjectionMatrix();
  // An orthographic matrix keeps w at 1, so z needs no divide. View depth 5.25 is midway between
  // 0.5 and 10: (10 - 5.25) / 9.5 = 0.5.
  EXPECT_NEAR((reversed * glm::vec4(0.3f, -0.2f, -0.5f, 1.0f)).z, 1.0f, 1e-6f) << "near";
  EXPECT_NEAR((reversed * glm::vec4(0.3f, -0.2f, -10.0f, 1.0f)).z, 0.0f, 1e-6f) << "far";
  EXPECT_NEAR((reversed * glm::vec4(0.0f, 0.0f, -5.25f, 1.0f)).z, 0.5f, 1e-6f) << "linear in between";

  Helper::applyDepthConvention(camera, false);
  EXPECT_FALSE(camera.isReverseDepth());
  EXPECT_EQ(camera.getProjectionMatrix(), standard);
  EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), GL_LESS);
  EXPECT_EQ(Helper::getInteger(GL_CLIP_DEPTH_MODE, 0), GL_NEGATIVE_ONE_TO_ONE);

  cg::Camera explicitMatrix;
  explicitMatrix.setProjectionMatrix(standard);
  // Reverse depth is requested but refused, so the GL state must stay standard too, or it would
  // disagree with the matrix.
  Helper::applyDepthConvention(explicitMatrix, true);
  EXPECT_FALSE(explicitMatrix.isReverseDepth());
  EXPECT_EQ(explicitMatrix.getProjectionMatrix(), standard);
  EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), GL_LESS);
}

}  // namespace
}  // namespace quillo::gl
