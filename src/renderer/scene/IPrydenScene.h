#pragma once

// What the engine loop needs of a render scene; PrydenScene implements it. Declared here, below the
// engine, so the scene implements it without an adapter. Engine thread only.

#include <cstdint>

namespace quillo::cg {
class Camera;
}

namespace pryden {

class SceneContentMetaData;

class IPrydenScene {
public:
  virtual ~IPrydenScene() = default;
  // Writes the scene's camera into the view camera; `resetHistory` also drops its previous-frame
  // matrices (no motion from the last view).
  virtual void updateCamera(quillo::cg::Camera& viewCamera, bool resetHistory) = 0;
  virtual void updateShadowCameras(const quillo::cg::Camera& viewCamera) = 0;
  virtual void setChanged() = 0;
  virtual bool isChanged() const = 0;
  // The render settings' "ReconstructionLoopCount" and "VolumetricsEnabled".
  virtual std::int32_t getReconstructionLoopCount() const = 0;
  virtual bool isVolumetricsEnabled() const = 0;
  // Rebuilds every shader of every material.
  virtual void reloadMaterialShaders() = 0;
  // Fills the developer menus' content lists (every selection back to 0).
  virtual void refreshContentMetaData(SceneContentMetaData& metaData) const = 0;
  virtual void onKey(std::int32_t key, std::int32_t scancode, std::int32_t action, std::int32_t mods) = 0;
};

}  // namespace pryden
