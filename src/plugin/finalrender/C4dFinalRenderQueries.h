#pragma once

#include "plugin/parsing/IFinalRenderQueries.h"

namespace pryden {

// The final render's answers to what a parse asks of it (installed by FinalRenderRoom::start). It
// answers the scene id (RendererPlugin::getSceneUuid) and the document's log text (DocumentInfo);
// the render camera, resolutions, settings container, viewport fitting, object-buffer ids and light
// copies come with the render-settings reader, the multipass parser and the light tags, and answer
// as an empty document does until then.
class C4dFinalRenderQueries final : public IFinalRenderQueries {
public:
  kvhost::BaseObject* getRenderCamera(const kvhost::BaseDocument* document) override;
  PixelSize getRenderResolution(const kvhost::BaseDocument* document) override;
  std::pair<PixelSize, PixelSize> getViewportAndRenderResolution(const kvhost::BaseDocument* document) override;
  const kvhost::BaseContainer* findPrydenRenderSettings(const kvhost::BaseDocument* document) override;
  void fitViewportToBitmap(shared::RenderSettings& settings, PixelSize resolution, bool fit, std::int32_t width,
                           std::int32_t height) override;
  std::vector<std::int32_t> getObjectBufferIds(const kvhost::BaseTag* compositingTag) override;
  quillo::data::Uuid getSceneUuid(const kvhost::BaseDocument* document) override;
  std::string documentInfoText(const kvhost::BaseDocument* document) override;
  void syncObjectToTag(kvhost::BaseObject* light, kvhost::Int32 parameterId,
                       kvhost::BaseContainer* tagContainer) override;
};

}  // namespace pryden
