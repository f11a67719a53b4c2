/*
 * Keeps scenes in a hash map keyed by UUID and hands out shared pointers to them. Lookups by id
 * use the key, while a lookup by name walks the map.
 */
#include "scenemodel/ApplicationRepository.h"

#include "base/data/Text.h"

namespace pryden::shared {

using quillo::data::Uuid;

ApplicationRepository::ApplicationRepository() : m_scenes(8) {}

std::shared_ptr<SceneRepository> ApplicationRepository::findScene(const Uuid& sceneId) const {
  auto it = m_scenes.find(sceneId);
  return it != m_scenes.end() ? it->second : nullptr;
}

std::shared_ptr<SceneRepository> ApplicationRepository::findSceneByName(std::u16string_view name,
                                                                        bool materialPreview) const {
  // Converted once before the loop, since scene names are compared as UTF-8.
  const std::string utf8 = quillo::data::wstringToString(name);
  for (const auto& [id, scene] : m_scenes) {
    if (scene && scene->getDescription().getSceneName() == utf8 && scene->isMaterialPreview() == materialPreview) {
      return scene;
    }
  }
  return nullptr;
}

std::shared_ptr<SceneRepository> ApplicationRepository::getOrCreateScene(const Uuid& sceneId) {
  // For an unknown id, operator[] inserts an empty pointer, and the reference fills it without a
  // second lookup.
  auto& slot = m_scenes[sceneId];
  if (!slot) {
    slot = std::make_shared<SceneRepository>(sceneId);
  }
  return slot;
}

std::shared_ptr<SceneRepository> ApplicationRepository::addScene(const SceneDescription& description) {
  auto& slot = m_scenes[description.getSceneId()];
  // An existing repository is kept, so pointers handed out earlier still refer to the scene in the
  // map.
  if (!slot) {
    slot = std::make_shared<SceneRepository>(description);
  }
  return slot;
}

bool ApplicationRepository::removeScene(const Uuid& sceneId) {
  return m_scenes.erase(sceneId) > 0;
}

}  // namespace pryden::shared
