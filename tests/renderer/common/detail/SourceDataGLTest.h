#pragma once

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/SourceDataGLTest.h"

namespace pryden::test {

using SourceDataGLTest = kalvo::test::SourceDataGLTest;

// Level 0 of a texture as floats, rows bottom first.
inline std::vector<float> readTexture(GLuint texture, GLenum format, int width, int height, int channels) {
  std::vector<float> pixels(static_cast<std::size_t>(width * height * channels));
  glGetTextureImage(texture, 0, format, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(float)), pixels.data());
  return pixels;
}

// Draws the occluder of the shadow tests, the rectangle x in [-3, 0], y in [-3, 3] at z = 2, as two
// triangle patches (positions on attribute 0) with the program in use.
inline void drawOccluderPatches() {
  const float quad[] = {-3, -3, 2, 0, -3, 2, 0, 3, 2, 0, 3, 2, -3, 3, 2, -3, -3, 2};
  GLuint buffer = 0;
  GLuint vertexArray = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferStorage(buffer, sizeof(quad), quad, 0);
  glCreateVertexArrays(1, &vertexArray);
  glVertexArrayVertexBuffer(vertexArray, 0, buffer, 0, 12);
  glVertexArrayAttribFormat(vertexArray, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vertexArray, 0, 0);
  glEnableVertexArrayAttrib(vertexArray, 0);
  glBindVertexArray(vertexArray);
  glPatchParameteri(GL_PATCH_VERTICES, 3);
  glDrawArrays(GL_PATCHES, 0, 6);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteBuffers(1, &buffer);
}

}  // namespace pryden::test
