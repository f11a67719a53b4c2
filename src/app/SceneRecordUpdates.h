#pragma once

#include <memory>

#include "app/windows/ISceneRecordUpdates.h"

namespace pryden::shared {
class ApplicationRepositoryGate;
class PrydenApi;
}  // namespace pryden::shared

namespace pryden {

// The developer window's edits take the way a REST request takes: under the repository gate that
// the REST threads share, the edit is applied to a copy of the scene's stored record, the copy is
// stored in its place, and the scene's changes are queued for the render thread as a scene update
// (without output request and without making the scene live).
class SceneRecordUpdates final : public ISceneRecordUpdates {
public:
  // The facade is not owned and must outlive every call; either may be null (nothing is queued).
  SceneRecordUpdates(std::shared_ptr<const shared::ApplicationRepositoryGate> gate, shared::PrydenApi* api);

  bool updateRenderSettings(const quillo::data::Uuid& sceneId, const RenderSettingsEdit& edit) override;
  bool updateCamera(const quillo::data::Uuid& sceneId, const CameraSettingsEdit& edit) override;

private:
  std::shared_ptr<const shared::ApplicationRepositoryGate> m_gate;
  shared::PrydenApi* m_api;
};

}  // namespace pryden
