/*
 * Checks that the context GlTestContext provides is a 4.5 core profile on the llvmpipe software
 * renderer, and that a clear of an offscreen texture can be read back through its framebuffer.
 */
#include <cstring>
#include <string>

#include "support/GlTestContext.h"

namespace kalvo::test {

using ContextGLTest = GlTestContext;

TEST_F(ContextGLTest, IsCoreProfile45) {
  const auto context = describeContext();
  // Joins both numbers into one comparison: 4 * 10 + 5 = 45.
  EXPECT_EQ(context.major * 10 + context.minor, 45);
  EXPECT_TRUE(context.isCore);
  EXPECT_NE(context.renderer.find("llvmpipe"), std::string::npos) << context.renderer;
}

TEST_F(ContextGLTest, ReadsBackClearedPixel) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, 4, 4);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

  const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour);
  unsigned char pixel[4] = {};
  // glReadPixels takes no framebuffer name and reads from the bound read framebuffer, so the
  // otherwise bind-free test must bind here and unbind afterwards.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

  EXPECT_EQ(pixel[0], 255);
  EXPECT_NEAR(pixel[1], 128, 1);  // 0.5 rounds to 127 or 128 depending on the driver
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(pixel[3], 255);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

}  // namespace kalvo::test
