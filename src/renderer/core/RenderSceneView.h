#pragma once

#include <map>
#include <memory>

#include "renderer/output/IMultiPassSources.h"
#include "renderer/output/RenderOperationContext.h"

namespace pryden {

class Material;
class PolygonObject;
class PrydenScene;
class SamplerCache;

// The render scene as the output composer and the multi-pass exporter read it. Holds the scene
// alive for as long as an operation refers to it. The geometry exports see the scene's polygon
// objects and its materials through small views made on first use; each keeps its object or
// material alive, so a view stays valid while the view object lives (a partial update in between
// shows the exports what the scene then holds). Render thread only.
class RenderSceneView : public ICompositionScene, public IMultiPassScene {
public:
  // Material textures of the exports are sampled through `samplers` (the renderer's cache; may be
  // null: the materials' shared samplers), which must outlive the view.
  explicit RenderSceneView(std::shared_ptr<PrydenScene> scene, SamplerCache* samplers = nullptr);
  ~RenderSceneView() override;

  PrydenScene& getScene() const { return *m_scene; }
  const std::shared_ptr<PrydenScene>& getSceneHandle() const { return m_scene; }

  bool isChanged() const override;
  bool hasActiveOutputRequest() const override;
  std::uint64_t getRenderTicket() const override;
  quillo::data::Uuid getUuid() const override;
  const shared::RenderSettings* getRenderSettings() const override;
  const shared::CameraSettings* getCameraSettings() const override;
  std::int32_t getRenderTarget() const override;
  const quillo::gl::Texture* getGradingLut() const override;
  void invalidateShadowMaps(bool cameraChanged, bool forceShadows, bool forceExtinction) override;
  const IMultiPassScene* getMultiPassScene() const override { return this; }

  std::vector<shared::RenderTargetId> getRequestedPasses() const override;
  bool hasTransparentMaterials() const override;
  std::vector<const shared::Light*> getLights() const override;
  // The polygon objects in the id order of the scene's map (null entries left out).
  std::vector<const IExportDrawable*> getPolygonObjects() const override;
  // The opaque then the transparent draw list: every drawable object once, under its material (the
  // default material for objects whose material the scene lacks).
  std::vector<ExportMaterialGroup> getMaterialGroups() const override;
  const IExportMaterial* findMaterial(const quillo::data::Identifier& id) const override;
  const IExportMaterial* getDefaultMaterial() const override;

private:
  const IExportDrawable* exportDrawable(const std::shared_ptr<PolygonObject>& object) const;
  const IExportMaterial* exportMaterial(const std::shared_ptr<Material>& material) const;
  // The shared owner of a draw list's material (the scene's or the default one).
  std::shared_ptr<Material> sharedMaterial(Material* material) const;

  std::shared_ptr<PrydenScene> m_scene;
  SamplerCache* m_samplers;
  // Keyed by the object or material, which the entry keeps alive: an address is never reused
  // while its entry exists.
  mutable std::map<const PolygonObject*, std::unique_ptr<IExportDrawable>> m_drawables;
  mutable std::map<const Material*, std::unique_ptr<IExportMaterial>> m_materials;
};

}  // namespace pryden
