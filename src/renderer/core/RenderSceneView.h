#pragma once

#include <memory>

#include "renderer/output/IMultiPassSources.h"
#include "renderer/output/RenderOperationContext.h"

namespace pryden {

class PrydenScene;

// The render scene as the output composer and the multi-pass exporter read it. Holds the scene
// alive for as long as an operation refers to it. The geometry exports find no drawables here yet:
// they export empty images. Render thread only.
class RenderSceneView : public ICompositionScene, public IMultiPassScene {
public:
  explicit RenderSceneView(std::shared_ptr<PrydenScene> scene);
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
  std::vector<const IExportDrawable*> getPolygonObjects() const override { return {}; }
  std::vector<ExportMaterialGroup> getMaterialGroups() const override { return {}; }
  const IExportMaterial* findMaterial(const quillo::data::Identifier&) const override { return nullptr; }
  const IExportMaterial* getDefaultMaterial() const override { return nullptr; }

private:
  std::shared_ptr<PrydenScene> m_scene;
};

}  // namespace pryden
