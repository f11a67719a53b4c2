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
    std::vector<glm::vec4> texels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        texels[static_cast<std::size_t>(y * width + x)] = colour(x, y);
      }
    }
    return std::shared_ptr<quillo::gl::Texture>(
        quillo::gl::Texture::create2dWithData(width, height, texels.data(), defaultColorFormat()));
  }
  static std::vector<glm::vec4> readRgba(const quillo::gl::Texture& texture) {
    std::vector<glm::vec4> texels(static_cast<std::size_t>(texture.getWidth() * texture.getHeight()));
    glGetTextureImage(texture.getTextureId(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 16),
                      texels.data());
    return texels;
  }
  static void waitFor(const quillo::gl::Shader* shader) {
    ASSERT_NE(shader, nullptr);
    const_cast<quillo::gl::Shader*>(shader)->waitUntilCompiled();
    ASSERT_TRUE(shader->isReady()) << shader->getName();
  }
  static float uniformFloat(const quillo::gl::Shader& shader, const std::string& name) {
    float value = -1.0f;
    glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value);
    return value;
  }
  static GLint uniformInt(const quillo::gl::Shader& shader, const std::string& name) {
    GLint value = -1;
    glGetUniformiv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value);
    return value;
  }

  RenderBufferPool m_pool;
  SamplerCache m_samplers;
};

}  // namespace pryden::test
