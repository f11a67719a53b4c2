#pragma once

#include "renderer/targets/IRenderToTextureObject.h"

namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class ILightComponent;
class IMediaScene;

// A light's volumetric shadow: a 3D single-channel texture in the light's space whose cells hold
// the optical depth of the participating media between the light and the cell's centre (layouts
// per light type in data/Include/extinction.glsl). Owned by its light component, which makes it
// through the ExtinctionmapFactory; the frame renders it while needsUpdate is true. Render thread
// only.
class IExtinctionmap : public IRenderToTextureObject {
public:
  // Owned by the map; null before initialize or when its creation failed.
  virtual const quillo::gl::Texture* getExtinctionTexture() const = 0;
  // Reads the light's volumetric settings, sizes and creates the textures and targets, loads the
  // shaders where the kind does that here. Runs once (from the factory).
  virtual void initialize(const ILightComponent& component) = 0;
  // Renders the map when needsUpdate is true, then clears the mark (some kinds keep it set when
  // they could not render, to retry next frame).
  virtual void update(ILightComponent& component, IMediaScene& scene) = 0;
  virtual void loadShaders() = 0;
  // Debug drawing into the current target with the line and box shader ("uModelMatrix",
  // "uColor"); the two leading values come from the light model's debug drawing and are not read.
  virtual void renderDebug(int context0, int context1, ILightComponent& component, quillo::gl::Shader& debugShader) = 0;
};

}  // namespace pryden
