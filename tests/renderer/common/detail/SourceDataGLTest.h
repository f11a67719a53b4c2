#pragma once

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "support/GlTestContext.h"

namespace pryden::test {

// A GL test whose data root is the source tree, so the shipped shader files load.
class SourceDataGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    const char* root = std::getenv("KALVO_TEST_DATA");
    ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
    quillo::data::setDataRoot(std::filesystem::path(root));
  }
  void TearDown() override {
    quillo::data::setDataRoot(std::nullopt);
    GlTestContext::TearDown();
  }
};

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
