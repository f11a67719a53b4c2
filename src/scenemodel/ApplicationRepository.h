#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>

#include "base/data/Uuid.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

// Every scene the program holds, by scene UUID. The map holds one reference to each repository;
// callers that keep a repository beyond one call keep a shared pointer. Not thread-safe: callers
// keep insertions and removals apart from every other access.
class ApplicationRepository {
public:
  using SceneMap = std::unordered_map<quillo::data::Uuid, std::shared_ptr<SceneRepository>, quillo::data::UuidHash>;

  ApplicationRepository();

  // Empty when the scene is not known.
  std::shared_ptr<SceneRepository> findScene(const quillo::data::Uuid& sceneId) const;
  // The first scene, in the map's order, whose scene name equals the name and whose material-preview
  // state equals the flag; empty when none does.
  std::shared_ptr<SceneRepository> findSceneByName(std::u16string_view name, bool materialPreview) const;
  std::shared_ptr<SceneRepository> getOrCreateScene(const quillo::data::Uuid& sceneId);
  // The known repository of the description's scene (the description is then ignored), or a new
  // repository holding a copy of it.
  std::shared_ptr<SceneRepository> addScene(const SceneDescription& description);
  // True when the scene was known. Holders of the repository or of its updates keep what they hold.
  bool removeScene(const quillo::data::Uuid& sceneId);
  const SceneMap& getScenes() const { return m_scenes; }

private:
  SceneMap m_scenes;
};

}  // namespace pryden::shared
