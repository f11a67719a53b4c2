/*
 * Filters parsed scene records on their way into a scene description, using content hashes kept in
 * a manifest to hold back those that have not changed. Setters for records with a single hash
 * field share one template that records the hash and then forwards the record. Materials and
 * meshes do these steps by hand, because a material's hash comes from a method and a mesh has
 * several hashes. A caller can also ask whether a mesh is unchanged, which keeps the manifest
 * entries it compares. With no description bound, the setters neither forward nor record.
 */
#include "plugin/senders/TrackingSceneDescription.h"

#include <utility>

#include "logging/Log.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"

namespace pryden::shared {

using quillo::data::Identifier;

TrackingSceneDescription::TrackingSceneDescription(SceneDescription* description, SceneManifest* manifest)
    : m_description(description), m_manifest(manifest) {}

void TrackingSceneDescription::reset() {
  m_description = nullptr;
  m_manifest = nullptr;
}

namespace {

// Forwards the record when no manifest is bound or its kind's list records a new hash for it.
// Recording a hash without forwarding the record would make it look sent: without a description
// nothing is recorded either.
template <typename Record, typename Forward>
void track(SceneDescription* description, SceneManifest* manifest, Manifest& (SceneManifest::*list)(),
           std::shared_ptr<const Record> record, std::uint64_t Record::*hash, Forward forward) {
  if (!record || !description) {
    return;
  }
  // setEntry both stores the hash and answers whether it was new. With 5 recorded, a record hashed
  // 5 stops here, while one hashed 7 is recorded and goes on.
  if (manifest && !(manifest->*list)().setEntry(record->id, (*record).*hash)) {
    return;
  }
  // Moved only now, because the id and the hash above are read through the same pointer.
  forward(*description, std::move(record));
}

}  // namespace

void TrackingSceneDescription::setInstance(std::shared_ptr<const InstanceSettings> instance) {
  // The related id is stored before the hash decides, so an unchanged instance records it too.
  if (instance && m_description && m_manifest) {
    m_manifest->instanceManifest().getOrCreateEntry(instance->id).parentId = instance->modelId;
  }
  track(m_description, m_manifest, &SceneManifest::instanceManifest, std::move(instance), &InstanceSettings::hash,
        [](SceneDescription& d, auto record) { d.upsertInstance(std::move(record)); });
}

void TrackingSceneDescription::setLight(std::shared_ptr<const Light> light) {
  track(m_description, m_manifest, &SceneManifest::lightManifest, std::move(light), &Light::hash,
        [](SceneDescription& d, auto record) { d.upsertLight(std::move(record)); });
}

void TrackingSceneDescription::setMaterial(std::shared_ptr<const MaterialSettings> material) {
  if (!material || !m_description) {
    return;
  }
  // The hash comes from getHash() and not from a data member, so the member-pointer template above
  // does not fit; the checks and their order are the same.
  if (m_manifest && !m_manifest->materialManifest().setEntry(material->id, material->getHash())) {
    return;
  }
  m_description->upsertMaterial(std::move(material));
}

void TrackingSceneDescription::setVolume(std::shared_ptr<const VolumeObject> volume) {
  track(m_description, m_manifest, &SceneManifest::volumeManifest, std::move(volume), &VolumeObject::Hash,
        [](SceneDescription& d, auto record) { d.upsertVolume(std::move(record)); });
}

void TrackingSceneDescription::setMesh(std::shared_ptr<const Submesh> mesh) {
  if (!mesh || !m_description) {
    return;
  }
  if (!m_manifest) {
    m_description->upsertMesh(std::move(mesh));
    return;
  }
  // Copied because the mesh may be moved into the description before the last manifest entries are
  // written; the two hashes below are copied for the same reason.
  const Identifier id = mesh->id;
  // All four, so that every array's change is recorded for the upload.
  bool isGeometryChanged = m_manifest->vertexManifest().setEntry(id, mesh->VertexHash);
  // `|=` evaluates its right side even when the flag is already true, whereas `||` would skip the
  // remaining lists after the first change and leave their old hashes in place.
  isGeometryChanged |= m_manifest->normalManifest().setEntry(id, mesh->NormalHash);
  isGeometryChanged |= m_manifest->texcoordManifest().setEntry(id, mesh->TexcoordHash);
  isGeometryChanged |= m_manifest->indexManifest().setEntry(id, mesh->IndexHash);
  const auto described = m_description->findMesh(id);
  const std::uint64_t settingsHash = mesh->Hash;
  const std::uint64_t materialAssignmentHash = mesh->Material.Hash;
  // Unchanged geometry hashes do not prove that this description holds the mesh, as the manifest
  // may come from the renderer. The material is compared with the described mesh, not with the
  // manifest.
  if (isGeometryChanged || !described || described->Material.Hash != materialAssignmentHash) {
    m_description->upsertMesh(std::move(mesh));
  }
  (void)m_manifest->meshManifest().setEntry(id, settingsHash);
  (void)m_manifest->materialAssignmentManifest().setEntry(id, materialAssignmentHash);
}

void TrackingSceneDescription::setCamera(std::shared_ptr<const CameraSettings> camera) {
  // Repeats the conditions under which the hash gets recorded, so nothing is logged for a camera
  // that is not tracked. It has to run before the pointer is moved away.
  LOG_IF(WARNING, camera && m_description && m_manifest && !camera->id.isValid())
      << "[TrackingSceneDescription] tracking invalid camera id";
  track(m_description, m_manifest, &SceneManifest::cameraManifest, std::move(camera), &CameraSettings::hash,
        [](SceneDescription& d, auto record) { d.setCamera(std::move(record)); });
}

void TrackingSceneDescription::setRenderSettings(std::shared_ptr<const RenderSettings> settings) {
  LOG_IF(WARNING, settings && m_description && m_manifest && !settings->id.isValid())
      << "[TrackingSceneDescription] tracking invalid rendersettings id";
  track(m_description, m_manifest, &SceneManifest::renderSettingsManifest, std::move(settings),
        &RenderSettings::hash, [](SceneDescription& d, auto record) { d.setRenderSettings(std::move(record)); });
}

void TrackingSceneDescription::setPluginVersion(const VersionInformation& version) {
  if (m_description) {
    m_description->setVersion(version);
  }
}

void TrackingSceneDescription::setSceneSettings(const SceneSettings& settings) {
  if (m_description) {
    m_description->setSceneSettings(settings);
  }
}

std::shared_ptr<const RenderSettings> TrackingSceneDescription::getRenderSettings() const {
  return m_description ? m_description->getRenderSettings() : nullptr;
}

const SceneSettings* TrackingSceneDescription::getSceneSettings() const {
  // Points into the bound description, so it must not be used after that description is gone.
  return m_description ? &m_description->getSceneSettings() : nullptr;
}

bool TrackingSceneDescription::isMeshUnchanged(const Identifier& meshId, std::optional<std::uint64_t> settingsHash,
                                               std::optional<std::uint64_t> vertexHash,
                                               std::optional<std::uint64_t> normalHash,
                                               std::optional<std::uint64_t> texcoordHash,
                                               std::optional<std::uint64_t> indexHash,
                                               std::optional<std::uint64_t> materialAssignmentHash) {
  if (!m_manifest) {
    const auto mesh = m_description ? m_description->findMesh(meshId) : nullptr;
    if (!mesh) {
      return false;
    }
    // Pairs each optional hash with the mesh's own. With no hash given at all, finding the mesh is
    // enough for true.
    const std::pair<std::optional<std::uint64_t>, std::uint64_t> compared[] = {
        {settingsHash, mesh->Hash},         {vertexHash, mesh->VertexHash}, {normalHash, mesh->NormalHash},
        {texcoordHash, mesh->TexcoordHash}, {indexHash, mesh->IndexHash},   {materialAssignmentHash, mesh->Material.Hash},
    };
    for (const auto& [given, own] : compared) {
      if (given && *given != own) {
        return false;
      }
    }
    return true;
  }
  // Asked before the loop, because the loop creates missing entries, the one in this list
  // included.
  if (!m_manifest->meshManifest().has(meshId)) {
    return false;
  }
  const std::pair<std::optional<std::uint64_t>, Manifest*> compared[] = {
      {settingsHash, &m_manifest->meshManifest()},
      {vertexHash, &m_manifest->vertexManifest()},
      {normalHash, &m_manifest->normalManifest()},
      {texcoordHash, &m_manifest->texcoordManifest()},
      {indexHash, &m_manifest->indexManifest()},
      {materialAssignmentHash, &m_manifest->materialAssignmentManifest()},
  };
  for (const auto& [given, list] : compared) {
    if (!given) {
      continue;
    }
    // The entry is kept before the comparison, so a mesh that differs is kept in this list too. If
    // the vertex hash is given as 7 but recorded as 9, the answer is false and the lists after it
    // are not touched by this call.
    const std::uint64_t recorded = list->getOrCreateEntry(meshId).hash;
    (void)list->keepEntry(meshId);
    if (recorded != *given) {
      return false;
    }
  }
  return true;
}

}  // namespace pryden::shared
