#pragma once

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
}

namespace pryden {

class IDirectLightPass;
class ILightComponent;
class ILightScene;
class ILightShaderLibrary;

// What one light's draw in the direct-light step works with; every reference outlives the call.
struct LightingArguments {
  IDirectLightPass& pass;
  ILightScene& scene;
  const quillo::cg::Camera& viewCamera;
  ILightShaderLibrary& shaders;
  // When set, drawn with instead of the variant the light model would choose.
  quillo::gl::Shader* shaderOverride = nullptr;
};

}  // namespace pryden
