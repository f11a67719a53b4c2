/*
 * Builds the JSON list by walking the repository's scenes in the order getScenes() yields them,
 * skipping empty pointers.
 */
#include "scenemodel/SceneListJson.h"

#include "base/data/Text.h"
#include "base/data/Uuid.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

web::json::value writeSceneListJson(const ApplicationRepository* repository, std::u16string_view basePath) {
  web::json::value list;
  if (repository == nullptr) {
    return list;
  }
  const std::string base = quillo::data::wstringToString(basePath);
  // Counts only the listed scenes, so a skipped one leaves no gap: of scene, empty, scene, the
  // last gets index 1. The first indexed write also turns the null value into an array.
  std::size_t index = 0;
  for (const auto& [sceneId, scene] : repository->getScenes()) {
    if (!scene) {
      continue;
    }
    const std::string id = quillo::data::uuidToString(sceneId);
    web::json::value entry = makeObject();
    entry["Id"] = web::json::value::string(id);
    // The base is prepended as it stands, so it has to bring its own trailing slash.
    entry["Href"] = web::json::value::string(base + "scenes/" + id + "/");
    entry["Name"] = toJsonString(scene->getDescription().getSceneName());
    const bool preview = scene->isMaterialPreview();
    entry["isMaterialPreview"] = web::json::value::number(preview ? 1 : 0);
    if (preview) {
      entry["DocumentSceneId"] = web::json::value::string(quillo::data::uuidToString(scene->getDocumentSceneId()));
    }
    list[index++] = std::move(entry);
  }
  return list;
}

}  // namespace pryden::shared
