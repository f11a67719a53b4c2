/*
 * Collects a document's identifying texts once, in the constructor, and joins them on demand for
 * the log. The stream operator goes through toString, so both outputs are identical.
 */
#include "plugin/finalrender/DocumentInfo.h"

#include <ostream>

#include "host/nodes/BaseDocument.h"
#include "host/nodes/RenderData.h"
#include "host/values/BaseContainer.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/finalrender/RendererPlugin.h"

namespace pryden {

// The id starts as nil so that the early return for a null document leaves every field defined;
// toString then gives just the separators, " :  bc: ".
DocumentInfo::DocumentInfo(const kvhost::BaseDocument* document) : sceneId(quillo::data::nilUuid()) {
  if (document == nullptr) {
    return;
  }
  sceneId = RendererPlugin::getSceneUuid(document);
  sceneIdText = quillo::data::uuidToWString(sceneId);
  documentName = StringHelper::toWString(document->GetDocumentName());
  // Without active render data the text keeps its empty default.
  if (const kvhost::RenderData* renderData = document->GetActiveRenderData()) {
    renderDataText = StringHelper::toWString(renderData->GetDataInstance()->GetString(kRendererVideoPostId));
  }
}

std::string DocumentInfo::toString() const {
  // The texts come from host strings and a UUID, so they are always valid UTF-16.
  return StringHelper::toStdString(documentName) + " : " + StringHelper::toStdString(sceneIdText) +
         " bc: " + StringHelper::toStdString(renderDataText);
}

std::ostream& operator<<(std::ostream& out, const DocumentInfo& info) {
  return out << info.toString();
}

}  // namespace pryden
