#pragma once

#include "gl/GL.h"

namespace quillo::gl {

// How a texture is (or will be) created: GL target, storage format and the layout of client pixels.
struct TextureFormat {
  GLenum target = GL_TEXTURE_2D;
  bool generateMipmaps = true;
  GLenum internalFormat = GL_RGB;
  GLenum pixelFormat = GL_BGR;
  GLenum dataType = GL_UNSIGNED_BYTE;
  // Set GL_UNPACK_ALIGNMENT to suit the pixel rows before uploading.
  bool setUnpackAlignment = false;
  // Read one-channel textures as grey and two-channel ones as grey with alpha.
  bool swizzleChannels = false;

  bool operator==(const TextureFormat&) const = default;
};

}  // namespace quillo::gl
