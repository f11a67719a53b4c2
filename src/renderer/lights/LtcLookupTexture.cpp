/*
 * Turns the CPU-side LTC tables into a GL array texture and passes on the shared sampler
 * description for reading it. Upload creates the texture, names it and then sets its sampling
 * parameters; a failure in the first or last step logs a warning and yields null.
 */
#include "renderer/lights/LtcLookupTexture.h"

#include "gl/Helper.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/LtcTables.h"

namespace pryden {

std::unique_ptr<quillo::gl::Texture> LtcLookupTexture::upload(const LtcTables& tables) {
  quillo::gl::TextureFormat format;
  format.target = GL_TEXTURE_2D_ARRAY;
  format.generateMipmaps = false;
  format.internalFormat = GL_RGBA32F;
  format.pixelFormat = GL_RGBA;
  format.dataType = GL_FLOAT;
  const std::vector<float> layers = tables.getLayers();
  std::unique_ptr<quillo::gl::Texture> texture = quillo::gl::Texture::create2dArray(
      LtcTables::kSize, LtcTables::kSize, LtcTables::kLayers, format, layers.data());
  if (!texture) {
    LOG(WARNING) << "[LtcLookupTexture] Could not create the LTC lookup texture";
    return nullptr;
  }
  texture->setName("LTC lookup tables");
  const GLuint id = texture->getTextureId();
  // GL's default minification filter reads mipmaps and the format above asks for none, so a filter
  // that works on the single level is set.
  glTextureParameteri(id, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTextureParameteri(id, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  if (quillo::gl::Helper::hasError()) {
    LOG(WARNING) << "[LtcLookupTexture] " << quillo::gl::Helper::getErrorString("glTextureParameteri");
    // The unique_ptr goes out of scope here, which releases the half-configured texture.
    return nullptr;
  }
  return texture;
}

quillo::gl::SamplerStateDesc LtcLookupTexture::samplerDesc() { return samplers::ltcSampler(); }

}  // namespace pryden
