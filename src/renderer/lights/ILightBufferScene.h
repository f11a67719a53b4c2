#pragma once

#include <memory>
#include <vector>

#include "renderer/lights/ILightScene.h"

namespace pryden::shared {
struct VolumeObject;
}

namespace pryden {

class ILightComponent;

// What the GPU light and volume buffers read of the render scene, beyond what light models read
// (the scene layer implements it). Render thread only.
class ILightBufferScene : public ILightScene {
public:
  // The light components in the order of the scene's light map (ascending id); owned by the scene
  // and valid until its next update.
  virtual std::vector<ILightComponent*> getLightComponents() const = 0;
  // Every volume object of the scene's description, enabled or not, in ascending id order.
  virtual std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const = 0;
};

}  // namespace pryden
