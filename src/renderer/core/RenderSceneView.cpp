/*
 * Presents a PrydenScene through the interfaces of the output composer and the multi-pass
 * exporter. Simple queries go straight to the scene, while objects and materials are wrapped in
 * small views. The views are made on demand and cached by address in two maps that const methods
 * fill, so asking twice for the same object yields the same pointer. Entries are not removed
 * before the RenderSceneView is destroyed, which is what keeps the raw pointers it hands out
 * valid.
 */
#include "renderer/core/RenderSceneView.h"

#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/SceneDescription.h"

namespace pryden {

namespace {

// Forwards the exporter's calls to one material and adds the sampler cache to them. m_material is
// dereferenced unchecked; exportMaterial makes no view for a null material.
class ExportMaterialView final : public IExportMaterial {
public:
  ExportMaterialView(std::shared_ptr<Material> material, SamplerCache* samplers)
      : m_material(std::move(material)), m_samplers(samplers) {}

  glm::vec3 getMaterialIdColor() const override { return m_material->getSettings().MatIdColor; }
  // The displacement settings are derived from the render settings on each call, so nothing goes
  // stale here. unit is handed on by reference, which lets the material advance the caller's
  // texture unit counter.
  void setDisplacementUniforms(const shared::RenderSettings* settings, quillo::gl::Shader& shader,
                               int& unit) const override {
    m_material->setDisplacementUniforms(DisplacementSettings::fromRenderSettings(settings), shader, unit, m_samplers);
  }
  void setMaskUniforms(quillo::gl::Shader& shader, int& unit) const override {
    m_material->setMaskUniforms(shader, unit, m_samplers);
  }

private:
  std::shared_ptr<Material> m_material;
  // Borrowed and possibly null; handed on to the material as it is.
  SamplerCache* m_samplers;
};

// Forwards to one polygon object, which must not be null; the callers of exportDrawable filter
// null entries out.
class ExportDrawableView final : public IExportDrawable {
public:
  explicit ExportDrawableView(std::shared_ptr<PolygonObject> object) : m_object(std::move(object)) {}

  bool isEnabled() const override { return m_object->isEnabled(); }
  quillo::data::Identifier getMaterialId() const override { return m_object->getMaterialId(); }
  // Object-buffer ids are never negative: a negative request matches no object.
  bool hasObjectBufferId(std::int32_t id) const override {
    // The sign test has to precede the cast, which would turn -1 into the id 4294967295.
    return id >= 0 && m_object->hasObjectCompositeId(static_cast<std::uint32_t>(id));
  }
  void draw(quillo::gl::Shader& shader) const override { m_object->draw(shader); }

private:
  std::shared_ptr<PolygonObject> m_object;
};

}  // namespace

// The scene must not be null, since the methods below dereference it without a test.
RenderSceneView::RenderSceneView(std::shared_ptr<PrydenScene> scene, SamplerCache* samplers)
    : m_scene(std::move(scene)), m_samplers(samplers) {}

RenderSceneView::~RenderSceneView() = default;

bool RenderSceneView::isChanged() const { return m_scene->isChanged(); }

bool RenderSceneView::hasActiveOutputRequest() const { return m_scene->hasActiveOutputRequest(); }

std::uint64_t RenderSceneView::getRenderTicket() const { return m_scene->getRenderTicket(); }

quillo::data::Uuid RenderSceneView::getUuid() const { return m_scene->getId(); }

const shared::RenderSettings* RenderSceneView::getRenderSettings() const { return m_scene->getRenderSettings(); }

// Borrowed from the scene's description; null when that has no camera.
const shared::CameraSettings* RenderSceneView::getCameraSettings() const {
  return m_scene->getSceneDescription().getCamera().get();
}

std::int32_t RenderSceneView::getRenderTarget() const {
  return m_scene->getSceneDescription().getSceneSettings().renderTarget;
}

const quillo::gl::Texture* RenderSceneView::getGradingLut() const { return m_scene->getGradingLut(); }

void RenderSceneView::invalidateShadowMaps(bool cameraChanged, bool forceShadows, bool forceExtinction) {
  m_scene->invalidateShadowMaps(cameraChanged, forceShadows, forceExtinction);
}

std::vector<shared::RenderTargetId> RenderSceneView::getRequestedPasses() const {
  return m_scene->getRequestedPasses();
}

bool RenderSceneView::hasTransparentMaterials() const { return m_scene->hasTransparentMaterials(); }

// The pointers lead into the scene's light components. Unlike objects and materials, lights get no
// cache entry that keeps them alive, so fetch the list again after the scene's lights change.
std::vector<const shared::Light*> RenderSceneView::getLights() const {
  std::vector<const shared::Light*> lights;
  for (const auto& [id, component] : m_scene->getLights()) {
    lights.push_back(&component->getLight());
  }
  return lights;
}

std::vector<const IExportDrawable*> RenderSceneView::getPolygonObjects() const {
  std::vector<const IExportDrawable*> objects;
  for (const auto& [id, object] : m_scene->getPolygonObjects()) {
    if (object) {
      objects.push_back(exportDrawable(object));
    }
  }
  return objects;
}

// Makes one group per draw list entry, opaque entries first. Null objects are left out, but their
// group stays, so a group can have no objects.
std::vector<ExportMaterialGroup> RenderSceneView::getMaterialGroups() const {
  std::vector<ExportMaterialGroup> groups;
  for (const DrawList* list : {&m_scene->getOpaqueDrawList(), &m_scene->getTransparentDrawList()}) {
    for (const DrawListEntry& entry : *list) {
      ExportMaterialGroup group;
      // The entry names its material by raw pointer, while the cached view wants a shared one,
      // hence the detour through sharedMaterial.
      group.material = exportMaterial(sharedMaterial(entry.material));
      for (const auto& object : entry.objects) {
        if (object) {
          group.objects.push_back(exportDrawable(object));
        }
      }
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

// An unknown id gives null rather than the default material; falling back to getDefaultMaterial is
// up to the caller.
const IExportMaterial* RenderSceneView::findMaterial(const quillo::data::Identifier& id) const {
  const auto& materials = m_scene->getMaterials();
  const auto found = materials.find(id);
  return found != materials.end() ? exportMaterial(found->second) : nullptr;
}

const IExportMaterial* RenderSceneView::getDefaultMaterial() const {
  return exportMaterial(DefaultMaterials::defaultMaterial());
}

// The index operator inserts an empty entry on the first request, which is then filled. Later
// insertions do not move the view, because the map owns it through a unique_ptr.
const IExportDrawable* RenderSceneView::exportDrawable(const std::shared_ptr<PolygonObject>& object) const {
  auto& entry = m_drawables[object.get()];
  if (!entry) {
    entry = std::make_unique<ExportDrawableView>(object);
  }
  return entry.get();
}

// Null is answered before the lookup, so the cache never gets an entry under a null key.
const IExportMaterial* RenderSceneView::exportMaterial(const std::shared_ptr<Material>& material) const {
  if (!material) {
    return nullptr;
  }
  auto& entry = m_materials[material.get()];
  if (!entry) {
    entry = std::make_unique<ExportMaterialView>(material, m_samplers);
  }
  return entry.get();
}

// Finds the shared pointer that owns a raw material: first in the scene's map, then among the
// default materials. The last resort is a pointer without an owner; it still tests as non-null, so
// exportMaterial makes a view for it.
std::shared_ptr<Material> RenderSceneView::sharedMaterial(Material* material) const {
  if (material == nullptr) {
    return nullptr;
  }
  const auto& materials = m_scene->getMaterials();
  // A matching id is not enough: the map could hold a different material under it, and the caller
  // would get a view of the wrong one. The addresses have to agree too.
  if (const auto found = materials.find(material->id); found != materials.end() && found->second.get() == material) {
    return found->second;
  }
  for (const auto& candidate : DefaultMaterials::pair()) {
    if (candidate.get() == material) {
      return candidate;
    }
  }
  // Not one the scene or the defaults own: borrowed for as long as the draw list names it.
  return std::shared_ptr<Material>(std::shared_ptr<Material>(), material);
}

}  // namespace pryden
