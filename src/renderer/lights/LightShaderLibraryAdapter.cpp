/*
 * Forwards each shader request unchanged to the wrapped shader library, so that lights can ask for
 * shaders without depending on the library's own type. Nothing is cached or checked on the way, so
 * a null shader from the library reaches the caller as null.
 */
#include "renderer/lights/LightShaderLibraryAdapter.h"

#include "renderer/common/LightShaderLibrary.h"

namespace pryden {

quillo::gl::Shader* LightShaderLibraryAdapter::getLightShaderVariant(const std::string& variant) {
  return m_library.getLightShaderVariant(variant);
}

quillo::gl::Shader* LightShaderLibraryAdapter::getAreaLightShaderVariant(const std::string& variant) {
  return m_library.getAreaLightShaderVariant(variant);
}

quillo::gl::Shader* LightShaderLibraryAdapter::getDirectionalShaderVariant(const std::string& variant) {
  return m_library.getDirectionalShaderVariant(variant);
}

quillo::gl::Shader* LightShaderLibraryAdapter::getShadowDepthShader(bool isTessellated) {
  return m_library.getShadowDepthShader(isTessellated);
}

quillo::gl::Shader* LightShaderLibraryAdapter::getParaboloidShadowShader() { return m_library.getParaboloidShadowShader(); }

}  // namespace pryden
