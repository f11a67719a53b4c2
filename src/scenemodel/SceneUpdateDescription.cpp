/*
 * Turns a repository's pending changes into a snapshot the render side can read without going back
 * to the repository. The constructor copies the description, takes the manifest, and stops early
 * if there is none or if the whole scene was removed. Otherwise the change maps are built by
 * joining the manifest's lists with the copied description: removals come from the lists, stored
 * records from the description. The change queries look only at the manifest. Construction
 * modifies the repository, so it must be serialised with the other operations on it.
 */
#include "scenemodel/SceneUpdateDescription.h"

#include <set>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::Identifier;

SceneUpdateDescription::SceneUpdateDescription(SceneRepository& repository,
                                               std::shared_ptr<const RenderOutputDescription> output)
    : m_sceneId(repository.getDescription().getSceneId()),
      m_version(repository.getDescription().getVersion()),
      m_sceneSettings(repository.getDescription().getSceneSettings()),
      m_frameClock(repository.getFrameClock()),
      m_scene(repository.getDescription()),
      m_manifest(repository.takeManifest()),
      m_output(std::move(output)) {
  // The maps stay empty and the kind stays Changes; the repository also keeps its image table,
  // because only buildChangeMaps resets it.
  if (!m_manifest) {
    LOG(INFO) << "[SceneUpdateDescription] Empty SceneManifest for Scene: " << m_sceneId;
    return;
  }
  // Removal of the scene outranks any record changes in the same manifest, so these are not
  // mapped.
  if (m_manifest->isSceneRemoved()) {
    m_updateKind = UpdateKind::SceneRemoved;
    return;
  }
  buildChangeMaps(repository);
}

void SceneUpdateDescription::buildChangeMaps(SceneRepository& repository) {
  const Manifest& meshList = m_manifest->meshManifest();
  const Manifest& instanceList = m_manifest->instanceManifest();

  // Models whose meshes were removed: by a mesh list entry's model id, and by the id itself for
  // senders whose mesh ids are the model ids.
  std::set<Identifier> removedModels;
  // Removed meshes are no longer in the description, so the list is the one place to learn of
  // them.
  for (const ManifestEntry& entry : meshList.entryList()) {
    const std::uint64_t state = meshList.getState(entry.id);
    if ((state & ManifestState::Removed) != 0) {
      m_meshChanges[entry.id] = MeshChange{entry.id, nullptr, state};
      removedModels.insert(entry.id);
      if (entry.parentId.isValid()) {
        removedModels.insert(entry.parentId);
      }
    }
  }
  // Runs after the removals so that a mesh present in the description replaces a null entry made
  // above for the same id. Unchanged meshes are entered too, with whatever state the list reports.
  for (const auto& [id, mesh] : m_scene.getMeshes()) {
    m_meshChanges[id] = MeshChange{id, mesh, meshList.getState(id)};
  }

  for (const ManifestEntry& entry : instanceList.entryList()) {
    // Removing a model takes its instances along: if mesh 5 with parent 9 was removed, the listed
    // instances whose parent is 5 or 9 get a Removed entry.
    if (removedModels.contains(entry.parentId)) {
      appendInstance(entry.parentId, {entry.id, entry.parentId, entry.hash, ManifestState::Removed}, nullptr);
    }
    const std::uint64_t state = instanceList.getState(entry.id);
    if ((state & ManifestState::Removed) != 0) {
      appendInstance(entry.parentId, {entry.id, entry.parentId, entry.hash, state}, nullptr);
    }
  }
  // Stored instances are grouped by their own model id and follow the removals, so within each
  // model's vector the removals come first.
  for (const auto& [id, instance] : m_scene.getInstances()) {
    const ManifestEntry& entry = instanceList.getEntry(id);
    appendInstance(instance->modelId, {entry.id, entry.parentId, entry.hash, instanceList.getState(id)}, instance);
  }

  repository.resetImages();
}

// The two maps grow only here, one element each per call, which keeps index i of a model's changes
// matched to index i of its instances.
void SceneUpdateDescription::appendInstance(const Identifier& model, const InstanceChange& change,
                                            std::shared_ptr<const InstanceSettings> instance) {
  m_instanceChanges[model].push_back(change);
  m_instancesByModel[model].push_back(std::move(instance));
}

std::string SceneUpdateDescription::getSceneSettingsName() const {
  return quillo::data::wstringToString(m_sceneSettings.name);
}

bool SceneUpdateDescription::hasCameraChanges() const {
  // The null test must come first, as an update without changes has no manifest; the queries below
  // guard themselves the same way.
  return m_manifest && !m_manifest->cameraManifest().empty();
}

bool SceneUpdateDescription::hasLightChanges() const {
  return m_manifest && !m_manifest->lightManifest().empty();
}

bool SceneUpdateDescription::hasMaterialChanges() const {
  return m_manifest && !m_manifest->materialManifest().empty();
}

bool SceneUpdateDescription::hasMeshChanges() const {
  // Each geometry array has its own list, so a single entry in the normal list is enough.
  return m_manifest && (!m_manifest->meshManifest().empty() || !m_manifest->vertexManifest().empty() ||
                        !m_manifest->normalManifest().empty() || !m_manifest->texcoordManifest().empty() ||
                        !m_manifest->indexManifest().empty());
}

bool SceneUpdateDescription::hasRenderSettingsChanges() const {
  return m_manifest && !m_manifest->renderSettingsManifest().empty();
}

bool SceneUpdateDescription::hasInstanceChanges() const {
  return m_manifest && !m_manifest->instanceManifest().empty();
}

bool SceneUpdateDescription::hasVolumeChanges() const {
  return m_manifest && !m_manifest->volumeManifest().empty();
}

}  // namespace pryden::shared
