#include "gl/Helper.h"

#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "support/GlTestContext.h"

namespace quillo::gl {
namespace {

using HelperGLTest = kalvo::test::GlTestContext;

constexpr GLenum kBadCapability = 0xFFFF;

TEST_F(HelperGLTest, ErrorStringDescribesTheLastCheck) {
  ASSERT_FALSE(Helper::hasError());
  glEnable(kBadCapability);
  EXPECT_EQ(Helper::getErrorString("Abc"), "") << "the queued error has not been checked yet";
  EXPECT_TRUE(Helper::hasError());
  EXPECT_EQ(Helper::getLastError(), static_cast<std::uint32_t>(GL_INVALID_ENUM));
  EXPECT_EQ(Helper::getErrorString("Abc"), "GL Error: 0x500: GL_INVALID_ENUM - Abc");
  EXPECT_FALSE(Helper::hasError());
  EXPECT_EQ(Helper::getErrorString("Abc"), "");
}

TEST_F(HelperGLTest, GetIntegerFallsBackOnError) {
  EXPECT_GE(Helper::getInteger(GL_MAX_TEXTURE_SIZE, -1), 1024);
  EXPECT_EQ(Helper::getInteger(kBadCapability, 42), 42);
  EXPECT_EQ(Helper::getLastError(), static_cast<std::uint32_t>(GL_INVALID_ENUM));
}

TEST_F(HelperGLTest, DepthStateForBothConventions) {
  GLuint depth = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &depth);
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

TEST_F(HelperGLTest, DepthConventionLeavesOrthographicCamerasAlone) {
  cg::Camera camera;
  camera.setOrthographic(-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 10.0f);
  const glm::mat4 projection = camera.getProjectionMatrix();
  Helper::applyDepthState(false);
  Helper::applyDepthConvention(camera, true);
  EXPECT_FALSE(camera.isReverseDepth());
  EXPECT_EQ(camera.getProjectionMatrix(), projection);
  EXPECT_EQ(Helper::getInteger(GL_DEPTH_FUNC, 0), GL_LESS);
  EXPECT_EQ(Helper::getInteger(GL_CLIP_DEPTH_MODE, 0), GL_NEGATIVE_ONE_TO_ONE);
  GLfloat clearDepth = 0.0f;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
  EXPECT_EQ(clearDepth, 1.0f);
}

}  // namespace
}  // namespace quillo::gl
