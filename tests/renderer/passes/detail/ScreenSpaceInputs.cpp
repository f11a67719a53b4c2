/*
 * Builds floating-point render targets and an integer material table from values a test chooses,
 * and reads rendered results back to the CPU. A target is created first, filled by direct texture
 * uploads between one bind and unbind, and read back as floats from its colour attachments.
 * Material rows all start from one neutral row, which the variants copy and partly overwrite. The
 * finished rows are packed end to end into a single texture, so the order of the vector fixes the
 * index of each material.
 */
#include "detail/ScreenSpaceInputs.h"

#include <cstring>

#include <glm/vec3.hpp>

#include "gl/GL.h"
#include "gl/Texture.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderTargetFormats.h"

namespace pryden::test {

std::unique_ptr<BufferedRenderTarget> makeInputTarget(const std::string& name, RenderBufferPool& pool, int width,
                                                      int height, int colorAttachments, bool withDepth) {
  auto target = std::make_unique<BufferedRenderTarget>(name, pool);
  quillo::gl::TextureFormat format = defaultColorFormat();
  format.internalFormat = GL_RGBA32F;
  // Zero colour attachments selects a depth-only target, and withDepth is then not consulted.
  if (colorAttachments > 0) {
    (void)target->initializeColorBuffer(width, height, format, colorAttachments);
    if (withDepth) {
      (void)target->attachDefaultDepthBuffer();
    }
  } else {
    (void)target->initializeDepthOnly(width, height, defaultDepthFormat());
  }
  target->retainAll();
  return target;
}

void uploadInputs(BufferedRenderTarget& target, const std::map<int, std::vector<glm::vec4>>& colors,
                  const std::vector<float>* depths) {
  target.bind();
  for (const auto& [index, texels] : colors) {
    const auto buffer = target.getColorBuffer(index);
    // An index without a texture is skipped silently. GL reads width times height texels from the
    // pointer and cannot see the vector's length, so each vector must hold at least that many.
    if (buffer && buffer->getTexture() != nullptr) {
      glTextureSubImage2D(buffer->getTexture()->getTextureId(), 0, 0, 0, target.getWidth(), target.getHeight(), GL_RGBA,
                          GL_FLOAT, texels.data());
    }
  }
  if (depths != nullptr && target.getDepthBuffer() && target.getDepthBuffer()->getTexture() != nullptr) {
    glTextureSubImage2D(target.getDepthBuffer()->getTexture()->getTextureId(), 0, 0, 0, target.getWidth(),
                        target.getHeight(), GL_DEPTH_COMPONENT, GL_FLOAT, depths->data());
  }
  target.unbind();
}

std::vector<glm::vec4> readAttachment(const BufferedRenderTarget& target, int index) {
  const auto buffer = target.getColorBuffer(index);
  if (!buffer || buffer->getTexture() == nullptr) {
    return {};
  }
  const quillo::gl::Texture& texture = *buffer->getTexture();
  std::vector<glm::vec4> texels(static_cast<std::size_t>(texture.getWidth() * texture.getHeight()));
  // The buffer size is in bytes, 16 for each four-float texel: an 8 x 4 attachment gives 32 texels
  // and 512 bytes.
  glGetTextureImage(texture.getTextureId(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 16),
                    texels.data());
  return texels;
}

std::int32_t floatWord(float value) {
  std::int32_t word = 0;
  // Copies the bits where a cast would convert the number: 1.0f becomes 0x3F800000, not 1.
  std::memcpy(&word, &value, sizeof(word));
  return word;
}

MaterialRow plainMaterial() {
  MaterialRow row{};
  row[0] = 1;
  row[1] = row[2] = row[3] = 1;
  row[11] = 1;
  row[19] = 1;
  row[13] = floatWord(1.0f);
  row[14] = floatWord(1.5f);
  row[15] = 25;
  return row;
}

MaterialRow reflectingMaterial(float exposure) {
  MaterialRow row = plainMaterial();
  // Adds a bit to the plain row's 1 instead of replacing it, giving 3.
  row[0] |= 2;
  row[4] = 1;
  row[5] = floatWord(0.05f);
  row[6] = floatWord(0.3f);
  row[7] = floatWord(exposure);
  return row;
}

MaterialRow scatteringMaterial(const glm::vec3& color, float strength, float depthFalloff, float distribution,
                               std::int32_t taps) {
  MaterialRow row = plainMaterial();
  row[8] = floatWord(color.r);
  row[9] = floatWord(color.g);
  row[10] = floatWord(color.b);
  row[12] = floatWord(strength);
  // With the default arguments, words 13 to 15 receive the plain row's values again.
  row[13] = floatWord(depthFalloff);
  row[14] = floatWord(distribution);
  row[15] = taps;
  return row;
}

std::unique_ptr<quillo::gl::Texture> makeMaterialTable(const std::vector<MaterialRow>& rows) {
  std::vector<std::int32_t> words;
  for (const MaterialRow& row : rows) {
    words.insert(words.end(), row.begin(), row.end());
  }
  quillo::gl::TextureFormat format;
  format.target = GL_TEXTURE_2D;
  format.generateMipmaps = false;
  format.internalFormat = GL_RGBA32I;
  // An integer internal format accepts only integer pixel formats; plain GL_RGBA would make the
  // upload fail with a GL error.
  format.pixelFormat = GL_RGBA_INTEGER;
  format.dataType = GL_INT;
  return quillo::gl::Texture::create2dWithData(5, static_cast<int>(rows.size()), words.data(), format);
}

}  // namespace pryden::test
