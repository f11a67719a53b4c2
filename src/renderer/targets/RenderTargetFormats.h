#pragma once

#include "gl/TextureFormat.h"

namespace pryden {

// The formats render targets use unless a pass asks for another: 2D, no mipmaps, half-float RGBA
// colour and 32-bit float depth.
inline quillo::gl::TextureFormat defaultColorFormat() {
  quillo::gl::TextureFormat format;
  format.target = GL_TEXTURE_2D;
  format.generateMipmaps = false;
  format.internalFormat = GL_RGBA16F;
  format.pixelFormat = GL_RGBA;
  format.dataType = GL_FLOAT;
  return format;
}

inline quillo::gl::TextureFormat defaultDepthFormat() {
  quillo::gl::TextureFormat format;
  format.target = GL_TEXTURE_2D;
  format.generateMipmaps = false;
  format.internalFormat = GL_DEPTH_COMPONENT32F;
  format.pixelFormat = GL_DEPTH_COMPONENT;
  format.dataType = GL_FLOAT;
  return format;
}

}  // namespace pryden
