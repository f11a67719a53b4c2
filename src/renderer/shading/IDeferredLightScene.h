#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/lights/ILightScene.h"

namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class ILightComponent;

// One light of the scene as the per-light mode walks it.
struct SceneLight {
  std::string nodeName;
  ILightComponent* component = nullptr;  // owned by the scene
};

// What the deferred light pass needs of the render scene beyond what the light models read
// (PrydenSceneLighting adapts the render scene). Render thread only.
class IDeferredLightScene : public ILightScene {
public:
  // Every light component in the order of the scene's light map; valid until the scene's next
  // update.
  virtual std::vector<SceneLight> getSceneLights() const = 0;
  // The number of lights in the GPU light buffer's list (the clustered pass's name shows it), and
  // the list (whose extinction maps the clustered pass binds).
  virtual std::size_t getBufferedLightCount() const = 0;
  virtual std::vector<ILightComponent*> getBufferedLights() const = 0;
  // The scene asks for the renderer's default light.
  virtual bool needsDefaultLight() const = 0;
  // The render settings switch subsurface scattering on (the lighting adds translucency).
  virtual bool isSubsurfaceTranslucencyEnabled() const = 0;
  // Binds the material lookup table on the unit with the sampler and sets "uMaterialLookupTable".
  virtual void setMaterialLookupTableUniform(quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler,
                                             std::int32_t unit) const = 0;
};

}  // namespace pryden
