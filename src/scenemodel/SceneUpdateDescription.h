#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/data/AnimatedValue.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"

namespace pryden::shared {

class SceneRepository;

struct MeshChange {
  quillo::data::Identifier id;
  // Empty for a removed mesh.
  std::shared_ptr<const Submesh> mesh;
  std::uint64_t state = 0;
};

struct InstanceChange {
  quillo::data::Identifier id;
  quillo::data::Identifier parentId;
  std::uint64_t hash = 0;
  std::uint64_t state = 0;

  bool operator==(const InstanceChange&) const = default;
};

// A self-contained snapshot of one scene's changes for the render side: a copy of the description,
// the change lists taken from the repository and the change maps built from them. Built on the
// thread that serves the request, immutable once pushed onto a queue, then read on the render
// thread. It shares the scene's frame clock, which stays valid for as long as the update lives.
class SceneUpdateDescription {
public:
  enum class UpdateKind : std::uint64_t { Changes = 0, SceneRemoved = 2 };

  // Takes the repository's manifest (the repository starts a new one on its next change) and, for
  // a partial update, empties the repository's image table: the images travel in this copy only.
  SceneUpdateDescription(SceneRepository& repository, std::shared_ptr<const RenderOutputDescription> output);

  const quillo::data::Uuid& getSceneId() const { return m_sceneId; }
  const VersionInformation& getVersion() const { return m_version; }
  const SceneSettings& getSceneSettings() const { return m_sceneSettings; }
  const std::shared_ptr<const quillo::data::FrameClock>& getFrameClock() const { return m_frameClock; }
  const SceneDescription& getScene() const { return m_scene; }
  // Null when nothing changed since the previous hand-over.
  const SceneManifest* getManifest() const { return m_manifest.get(); }
  const std::map<quillo::data::Identifier, MeshChange>& getMeshChanges() const { return m_meshChanges; }
  const std::map<quillo::data::Identifier, std::vector<InstanceChange>>& getInstanceChanges() const {
    return m_instanceChanges;
  }
  // Same grouping and order as the instance changes; an empty pointer stands for a removal.
  const std::map<quillo::data::Identifier, std::vector<std::shared_ptr<const InstanceSettings>>>& getInstancesByModel()
      const {
    return m_instancesByModel;
  }
  // May be empty.
  std::shared_ptr<const RenderOutputDescription> getOutput() const { return m_output; }
  UpdateKind getUpdateKind() const { return m_updateKind; }
  // The scene settings' name in UTF-8, for log lines.
  std::string getSceneSettingsName() const;

  bool hasCameraChanges() const;
  bool hasLightChanges() const;
  bool hasMaterialChanges() const;
  // Settings or any geometry array.
  bool hasMeshChanges() const;
  bool hasRenderSettingsChanges() const;
  bool hasInstanceChanges() const;
  bool hasVolumeChanges() const;

private:
  void buildChangeMaps(SceneRepository& repository);
  void appendInstance(const quillo::data::Identifier& model, const InstanceChange& change,
                      std::shared_ptr<const InstanceSettings> instance);

  quillo::data::Uuid m_sceneId;
  VersionInformation m_version;
  SceneSettings m_sceneSettings;
  std::shared_ptr<const quillo::data::FrameClock> m_frameClock;
  SceneDescription m_scene;
  std::unique_ptr<SceneManifest> m_manifest;
  std::map<quillo::data::Identifier, MeshChange> m_meshChanges;
  std::map<quillo::data::Identifier, std::vector<InstanceChange>> m_instanceChanges;
  std::map<quillo::data::Identifier, std::vector<std::shared_ptr<const InstanceSettings>>> m_instancesByModel;
  std::shared_ptr<const RenderOutputDescription> m_output;
  UpdateKind m_updateKind = UpdateKind::Changes;
};

}  // namespace pryden::shared
