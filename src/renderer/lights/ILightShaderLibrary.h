#pragma once

#include <string>

namespace quillo::gl {
class Shader;
}

namespace pryden {

// The lighting and shadow shaders the light models and shadow maps draw with (the renderer's light
// shader library). Each getter answers null while its shader is missing or not compiled. The
// shaders stay owned by the library.
class ILightShaderLibrary {
public:
  virtual ~ILightShaderLibrary() = default;
  // A "Point Light Shader" variant, for point and spot lights only: "NoShadows", "UseShadowBuffer",
  // "PlanarShadows", "VirtualCubeShadows", "DualParaboloidShadows", "CubicShadows".
  virtual quillo::gl::Shader* getLightShaderVariant(const std::string& variant) = 0;
  // An "Area Light Shader" variant: "NoShadows", "VirtualCubeShadows", "DualParaboloidShadows".
  virtual quillo::gl::Shader* getAreaLightShaderVariant(const std::string& variant) = 0;
  // A "Directional Light Shader" variant: "NoShadows", "PlanarShadows", "Cascades".
  virtual quillo::gl::Shader* getDirectionalShaderVariant(const std::string& variant) = 0;
  // "Depth Only Shadowmap Shader (base)" or "(tess)".
  virtual quillo::gl::Shader* getShadowDepthShader(bool isTessellated) = 0;
  // "Paraboloid Shadowmap Shader".
  virtual quillo::gl::Shader* getParaboloidShadowShader() = 0;
};

}  // namespace pryden
