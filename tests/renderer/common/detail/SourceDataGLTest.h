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

}  // namespace pryden::test
