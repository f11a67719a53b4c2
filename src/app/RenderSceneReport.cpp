/*
 * Answers the finished-render hook's questions by reading the render scene anew on each call, with
 * nothing cached between calls.
 */
#include "app/RenderSceneReport.h"

#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"

namespace pryden {

const shared::SceneDescription& RenderSceneReport::getSceneDescription() const { return m_scene.getSceneDescription(); }

std::vector<kalvo::analytics::PolygonObjectCounts> RenderSceneReport::getPolygonObjectCounts() const {
  std::vector<kalvo::analytics::PolygonObjectCounts> counts;
  for (const auto& [id, object] : m_scene.getPolygonObjects()) {
    // Null entries are left out here and in getMaterialSettings, so a result can be shorter than
    // the scene's map.
    if (!object) {
      continue;
    }
    const auto& geometry = object->getSubmesh().geometry;
    counts.push_back({object->getInstanceCount(), geometry.getVertexCount(), geometry.getIndexCount(),
                      geometry.getTriangleCount()});
  }
  return counts;
}

std::size_t RenderSceneReport::getLightCount() const { return m_scene.getLights().size(); }

std::vector<const shared::MaterialSettings*> RenderSceneReport::getMaterialSettings() const {
  std::vector<const shared::MaterialSettings*> settings;
  for (const auto& [id, material] : m_scene.getMaterials()) {
    if (material) {
      // Stores an address, not a copy: the list must not be used once the scene or its materials
      // are gone.
      settings.push_back(&material->getSettings());
    }
  }
  return settings;
}

}  // namespace pryden
