/*
 * Edits a scene's render settings or camera by copy, store and queue. Both public methods hand
 * editRecord the same gate, facade and caller's edit, and differ only in the record type and in
 * the two lambdas that find and store it. Control runs from the lookup of the scene through the
 * edit of a private copy to the store, and ends with the queued scene update; a step that fails
 * ends the call with false.
 */
#include "app/SceneRecordUpdates.h"

#include "engine/PrydenApi.h"
#include "logging/Log.h"
#include "rest/ApplicationRepositoryGate.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace pryden {

using quillo::data::Uuid;

namespace {

// Stores the edited copy of the scene's record and queues the scene's changes, all under the gate.
template <typename Record, typename Find, typename Upsert, typename Edit>
bool editRecord(const shared::ApplicationRepositoryGate* gate, shared::PrydenApi* api, const Uuid& sceneId,
                const char* kind, Find find, Upsert upsert, const Edit& edit) {
  if (gate == nullptr || api == nullptr) {
    return false;
  }
  // Held until return, so no other holder of the gate can change the record between the lookup and
  // the queued update. The edit callback runs under it too.
  const auto locked = gate->lock();
  const auto scene = locked.findScene(sceneId);
  const auto current = scene ? find(*scene) : nullptr;
  if (!current) {
    LOG(WARNING) << "[DeveloperUi] no " << kind << " to edit in scene " << quillo::data::uuidToString(sceneId);
    return false;
  }
  // Editing a copy leaves the stored record as it was if the upsert refuses the new one.
  auto edited = std::make_shared<Record>(*current);
  edit(*edited);
  if (!upsert(*scene, std::move(edited))) {
    LOG(WARNING) << "[DeveloperUi] could not store the edited " << kind << " of scene "
                 << quillo::data::uuidToString(sceneId);
    return false;
  }
  // A failure here does not undo the upsert: the edited record stays in the repository.
  if (!api->queueSceneUpdate(std::make_shared<shared::SceneUpdateDescription>(*scene, nullptr))) {
    LOG(WARNING) << "[DeveloperUi] could not queue the update of scene " << quillo::data::uuidToString(sceneId);
    return false;
  }
  return true;
}

}  // namespace

SceneRecordUpdates::SceneRecordUpdates(std::shared_ptr<const shared::ApplicationRepositoryGate> gate,
                                       shared::PrydenApi* api)
    : m_gate(std::move(gate)), m_api(api) {}

bool SceneRecordUpdates::updateRenderSettings(const Uuid& sceneId, const RenderSettingsEdit& edit) {
  return editRecord<shared::RenderSettings>(
      m_gate.get(), m_api, sceneId, "render settings",
      [](const shared::SceneRepository& scene) { return scene.getDescription().getRenderSettings(); },
      [](shared::SceneRepository& scene, std::shared_ptr<shared::RenderSettings> record) {
        return scene.upsertRenderSettings(std::move(record));
      },
      edit);
}

bool SceneRecordUpdates::updateCamera(const Uuid& sceneId, const CameraSettingsEdit& edit) {
  return editRecord<shared::CameraSettings>(
      m_gate.get(), m_api, sceneId, "camera",
      [](const shared::SceneRepository& scene) { return scene.getDescription().getCamera(); },
      [](shared::SceneRepository& scene, std::shared_ptr<shared::CameraSettings> record) {
        return scene.upsertCamera(std::move(record));
      },
      edit);
}

}  // namespace pryden
