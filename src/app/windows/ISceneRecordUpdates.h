#pragma once

#include <functional>

#include "base/data/Uuid.h"

namespace pryden::shared {
struct CameraSettings;
struct RenderSettings;
}  // namespace pryden::shared

namespace pryden {

// One change of a scene record: writes the changed field(s) into the copy it is given and leaves
// every other field alone.
using RenderSettingsEdit = std::function<void(shared::RenderSettings&)>;
using CameraSettingsEdit = std::function<void(shared::CameraSettings&)>;

// How the developer window hands an edit of the active scene's records to the engine. The render
// side holds the records as shared, immutable values, so an edit never writes them: it is applied
// to a copy of the scene's newest record, and the copy reaches the render thread as a scene update,
// which the engine applies between frames. Called on the main thread.
class ISceneRecordUpdates {
public:
  virtual ~ISceneRecordUpdates() = default;
  // True when the edited record was stored and its update queued; false (logged) for an unknown
  // scene, a scene without such a record, or an update that could not be queued.
  virtual bool updateRenderSettings(const quillo::data::Uuid& sceneId, const RenderSettingsEdit& edit) = 0;
  virtual bool updateCamera(const quillo::data::Uuid& sceneId, const CameraSettingsEdit& edit) = 0;
};

}  // namespace pryden
