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

// Recording a hash without forwarding its record would make the record look sent: without a
// description nothing is recorded either.

void TrackingSceneDescription::setInstance(std::shared_ptr<const InstanceSettings> instance) {
  if (!instance || !m_description) {
    return;
  }
  if (m_manifest) {
    Manifest& list = m_manifest->instanceManifest();
    list.getOrCreateEntry(instance->id).parentId = instance->modelId;
    if (!list.setEntry(instance->id, instance->hash)) {
      return;
    }
  }
  m_description->upsertInstance(std::move(instance));
}

void TrackingSceneDescription::setLight(std::shared_ptr<const Light> light) {
  if (!light || !m_description) {
    return;
  }
  if (m_manifest && !m_manifest->lightManifest().setEntry(light->id, light->hash)) {
    return;
  }
  m_description->upsertLight(std::move(light));
}

void TrackingSceneDescription::setMaterial(std::shared_ptr<const MaterialSettings> material) {
  if (!material || !m_description) {
    return;
  }
  if (m_manifest && !m_manifest->materialManifest().setEntry(material->id, material->getHash())) {
    return;
  }
  m_description->upsertMaterial(std::move(material));
}

void TrackingSceneDescription::setVolume(std::shared_ptr<const VolumeObject> volume) {
  if (!volume || !m_description) {
    return;
  }
  if (m_manifest && !m_manifest->volumeManifest().setEntry(volume->id, volume->Hash)) {
    return;
  }
  m_description->upsertVolume(std::move(volume));
}

void TrackingSceneDescription::setMesh(std::shared_ptr<const Submesh> mesh) {
  if (!mesh || !m_description) {
    return;
  }
  if (!m_manifest) {
    m_description->upsertMesh(std::move(mesh));
    return;
  }
  const Identifier id = mesh->id;
  // All four, so that every array's change is recorded for the upload.
  bool isGeometryChanged = m_manifest->vertexManifest().setEntry(id, mesh->VertexHash);
  isGeometryChanged |= m_manifest->normalManifest().setEntry(id, mesh->NormalHash);
  isGeometryChanged |= m_manifest->texcoordManifest().setEntry(id, mesh->TexcoordHash);
  isGeometryChanged |= m_manifest->indexManifest().setEntry(id, mesh->IndexHash);
  const auto described = m_description->findMesh(id);
  const std::uint64_t settingsHash = mesh->Hash;
  const std::uint64_t materialAssignmentHash = mesh->Material.Hash;
  if (isGeometryChanged || !described || described->Material.Hash != materialAssignmentHash) {
    m_description->upsertMesh(std::move(mesh));
  }
  (void)m_manifest->meshManifest().setEntry(id, settingsHash);
  (void)m_manifest->materialAssignmentManifest().setEntry(id, materialAssignmentHash);
}

void TrackingSceneDescription::setCamera(std::shared_ptr<const CameraSettings> camera) {
  if (!camera || !m_description) {
    return;
  }
  if (m_manifest) {
    LOG_IF(WARNING, !camera->id.isValid()) << "[TrackingSceneDescription] tracking invalid camera id";
    if (!m_manifest->cameraManifest().setEntry(camera->id, camera->hash)) {
      return;
    }
  }
  m_description->setCamera(std::move(camera));
}

void TrackingSceneDescription::setRenderSettings(std::shared_ptr<const RenderSettings> settings) {
  if (!settings || !m_description) {
    return;
  }
  if (m_manifest) {
    LOG_IF(WARNING, !settings->id.isValid()) << "[TrackingSceneDescription] tracking invalid rendersettings id";
    if (!m_manifest->renderSettingsManifest().setEntry(settings->id, settings->hash)) {
      return;
    }
  }
  m_description->setRenderSettings(std::move(settings));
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
    const std::uint64_t recorded = list->getOrCreateEntry(meshId).hash;
    (void)list->keepEntry(meshId);
    if (recorded != *given) {
      return false;
    }
  }
  return true;
}

}  // namespace pryden::shared
