/*
 * Helpers for GL tests that create textures from a colour function, read texels back as floats,
 * wait for shaders and query uniform values. They work on GL objects directly by id, so a context
 * must be current on the calling thread. Texels are stored row by row in both directions, so index
 * y * width + x addresses the same texel when written and when read.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "gl/Shader.h"
#include "gl/Texture.h"
#include "gl/TextureFormat.h"

namespace kalvo::test {

// A 2D texture of the format filled with one colour per texel from colour(x, y), row 0 at the
// bottom.
template <typename F>
std::shared_ptr<quillo::gl::Texture> makeRgbaTexture(int width, int height, const quillo::gl::TextureFormat& format,
                                                     F colour) {
  std::vector<glm::vec4> texels(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      texels[static_cast<std::size_t>(y * width + x)] = colour(x, y);
    }
  }
  return std::shared_ptr<quillo::gl::Texture>(quillo::gl::Texture::create2dWithData(width, height, texels.data(), format));
}

// Level 0 as floats, row 0 at the bottom.
inline std::vector<glm::vec4> readRgbaTexels(const quillo::gl::Texture& texture) {
  std::vector<glm::vec4> texels(static_cast<std::size_t>(texture.getWidth() * texture.getHeight()));
  // The size argument is in bytes: four floats of 4 bytes make 16 per texel, so a 4 x 4 texture
  // needs 256.
  glGetTextureImage(texture.getTextureId(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 16),
                    texels.data());
  return texels;
}

// Level 0's red channel as floats, row 0 at the bottom.
inline std::vector<float> readRedTexels(const quillo::gl::Texture& texture) {
  std::vector<float> texels(static_cast<std::size_t>(texture.getWidth() * texture.getHeight()));
  glGetTextureImage(texture.getTextureId(), 0, GL_RED, GL_FLOAT, static_cast<GLsizei>(texels.size() * 4), texels.data());
  return texels;
}

inline void waitUntilReady(const quillo::gl::Shader* shader) {
  // A failed ASSERT leaves only this function. The calling test runs on unless it checks for fatal
  // failures itself.
  ASSERT_NE(shader, nullptr);
  const_cast<quillo::gl::Shader*>(shader)->waitUntilCompiled();
  ASSERT_TRUE(shader->isReady()) << shader->getName();
}

// Uniform values as the program holds them.
inline float readUniformFloat(const quillo::gl::Shader& shader, const std::string& name) {
  // For a name that is not an active uniform the location is -1, and the query raises a GL error
  // without writing. The returned -1 is then this initial value, which a uniform really holding -1
  // would look like too.
  float value = -1.0f;
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value);
  return value;
}
inline GLint readUniformInt(const quillo::gl::Shader& shader, const std::string& name) {
  GLint value = -1;
  glGetUniformiv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value);
  return value;
}
inline glm::vec3 readUniformVec3(const quillo::gl::Shader& shader, const std::string& name) {
  glm::vec3 value(-1.0f);
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value.x);
  return value;
}
inline glm::vec4 readUniformVec4(const quillo::gl::Shader& shader, const std::string& name) {
  glm::vec4 value(-1.0f);
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value.x);
  return value;
}

}  // namespace kalvo::test
