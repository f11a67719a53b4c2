/*
 * Gives shading-pass tests their common ground: it prepares the full-screen quad, turns functions
 * of (x, y) into input textures and reads render results back for comparison. A derived fixture
 * calls SetUp here before creating its own GL objects and TearDown here after releasing them.
 */
#pragma once

#include <memory>
#include <vector>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// GL context, data root, full-screen quad, pool and sampler cache for the shading-pass tests.
// Inputs are RGBA32F so that test values reach the shaders exactly.
class ShadingGLFixture : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
  }
  void TearDown() override {
    // Passes may leave a program, a framebuffer or blending set; clearing them comes before the
    // base teardown, as GL calls need a current context.
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    SourceDataGLTest::TearDown();
  }

  static quillo::gl::TextureFormat floatFormat() {
    // Only the internal format differs from the default colour format.
    quillo::gl::TextureFormat format = defaultColorFormat();
    format.internalFormat = GL_RGBA32F;
    return format;
  }
  template <typename F>
  static std::shared_ptr<quillo::gl::Texture> makeImage(int width, int height, F colour) {
    return kalvo::test::makeRgbaTexture(width, height, floatFormat(), colour);
  }
  static std::vector<glm::vec4> read(const std::shared_ptr<RenderBufferHandle>& handle) {
    // EXPECT does not return, so the empty handle is tested again below and yields an empty
    // vector.
    EXPECT_TRUE(handle && handle->getTexture());
    return handle && handle->getTexture() ? kalvo::test::readRgbaTexels(*handle->getTexture())
                                          : std::vector<glm::vec4>();
  }
  static void expectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }
  }

  RenderBufferPool m_pool;
  SamplerCache m_samplers;
};

}  // namespace pryden::test
