#pragma once

#include <string>

#include "renderer/lights/ILightShaderLibrary.h"

namespace pryden {

class LightShaderLibrary;

// The renderer's light shader library as the light models and shadow maps take it. Borrows the
// library, which must outlive the adapter; render thread only.
class LightShaderLibraryAdapter : public ILightShaderLibrary {
public:
  explicit LightShaderLibraryAdapter(LightShaderLibrary& library) : m_library(library) {}

  quillo::gl::Shader* getLightShaderVariant(const std::string& variant) override;
  quillo::gl::Shader* getAreaLightShaderVariant(const std::string& variant) override;
  quillo::gl::Shader* getDirectionalShaderVariant(const std::string& variant) override;
  quillo::gl::Shader* getShadowDepthShader(bool isTessellated) override;
  quillo::gl::Shader* getParaboloidShadowShader() override;

private:
  LightShaderLibrary& m_library;
};

}  // namespace pryden
