/*
 * Answers a parse's questions about the final render, mostly with fixed neutral values that do not
 * depend on the document passed in. The scene id and the log text do look at it, and for a
 * non-null document both take the id from RendererPlugin::getSceneUuid, so they name it alike. The
 * class keeps no state, so the queries need no order.
 */
#include "plugin/finalrender/C4dFinalRenderQueries.h"

#include "plugin/finalrender/DocumentInfo.h"
#include "plugin/finalrender/RendererPlugin.h"

namespace pryden {

kvhost::BaseObject* C4dFinalRenderQueries::getRenderCamera(const kvhost::BaseDocument*) {
  return nullptr;
}

PixelSize C4dFinalRenderQueries::getRenderResolution(const kvhost::BaseDocument*) {
  return {};
}

std::pair<PixelSize, PixelSize> C4dFinalRenderQueries::getViewportAndRenderResolution(const kvhost::BaseDocument*) {
  return {};
}

const kvhost::BaseContainer* C4dFinalRenderQueries::findPrydenRenderSettings(const kvhost::BaseDocument*) {
  return nullptr;
}

void C4dFinalRenderQueries::fitViewportToBitmap(shared::RenderSettings&, PixelSize, bool, std::int32_t, std::int32_t) {}

std::vector<std::int32_t> C4dFinalRenderQueries::getObjectBufferIds(const kvhost::BaseTag*) {
  return {};
}

quillo::data::Uuid C4dFinalRenderQueries::getSceneUuid(const kvhost::BaseDocument* document) {
  return RendererPlugin::getSceneUuid(document);
}

std::string C4dFinalRenderQueries::documentInfoText(const kvhost::BaseDocument* document) {
  return DocumentInfo(document).toString();
}

void C4dFinalRenderQueries::syncObjectToTag(kvhost::BaseObject*, kvhost::Int32, kvhost::BaseContainer*) {}

}  // namespace pryden
