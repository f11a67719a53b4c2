#pragma once

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// GL context, data root, full-screen quad, pool and sampler cache for the output tests.
class OutputGLFixture : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
  }

  // A 2D RGBA16F texture filled with one colour per texel from the callback.
  template <typename F>
  static std::shared_ptr<quillo::gl::Texture> makeTexture(int width, int height, F colour) {
    return kalvo::test::makeRgbaTexture(width, height, defaultColorFormat(), colour);
  }
  static std::vector<glm::vec4> readRgba(const quillo::gl::Texture& texture) {
    return kalvo::test::readRgbaTexels(texture);
  }
  static void waitFor(const quillo::gl::Shader* shader) { kalvo::test::waitUntilReady(shader); }
  static float uniformFloat(const quillo::gl::Shader& shader, const std::string& name) {
    return kalvo::test::readUniformFloat(shader, name);
  }
  static GLint uniformInt(const quillo::gl::Shader& shader, const std::string& name) {
    return kalvo::test::readUniformInt(shader, name);
  }

  RenderBufferPool m_pool;
  SamplerCache m_samplers;
};

}  // namespace pryden::test
