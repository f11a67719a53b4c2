#pragma once

#include "base/data/Identifier.h"
#include "renderer/lights/ILightBufferScene.h"

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class PrydenVolumeBuffer;

// What the participating media and the extinction maps read of the render scene (the scene layer
// implements it). Render thread only.
class IMediaScene : public ILightBufferScene {
public:
  // The enabled volumes on the GPU (filled by the frame's light-buffer step).
  virtual const PrydenVolumeBuffer& getVolumeBuffer() const = 0;
  // Null when the scene has none.
  virtual const shared::RenderSettings* getRenderSettings() const = 0;
  // The id of the scene description's camera record (its render camera carries it).
  virtual quillo::data::Identifier getSceneCameraId() const = 0;
};

}  // namespace pryden
