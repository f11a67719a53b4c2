#include "plugin/finalrender/RendererPlugin.h"

#include <stdexcept>
#include <string>

#include "host/nodes/BaseDocument.h"
#include "host/values/BaseContainer.h"
#include "host/values/DataTypes.h"
#include "logging/Log.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/finalrender/DocumentInfo.h"

namespace pryden {

quillo::data::Uuid RendererPlugin::getSceneUuid(const kvhost::BaseDocument* document) {
  const kvhost::BaseContainer* settings = document != nullptr ? document->GetDataInstance() : nullptr;
  if (settings == nullptr) {
    LOG(WARNING) << "Object is nullptr.";
    return quillo::data::nilUuid();
  }
  const kvhost::Int32 type = settings->GetType(kRendererVideoPostId);
  if (type == kvhost::kDataNone) {
    return quillo::data::nilUuid();
  }
  if (type != kvhost::kDataString) {
    LOG(WARNING) << "[SceneId] the scene id of " << StringHelper::toStdString(document->GetDocumentName())
                 << " holds a value of type " << StringHelper::typeName(type);
    return quillo::data::nilUuid();
  }
  const std::string text = StringHelper::toStdString(settings->GetString(kRendererVideoPostId));
  if (text.empty()) {
    return quillo::data::nilUuid();
  }
  try {
    return quillo::data::uuidFromString(text);
  } catch (const std::runtime_error&) {
    LOG(WARNING) << "[SceneId] the scene id of " << StringHelper::toStdString(document->GetDocumentName())
                 << " is no UUID: '" << text << "'";
    return quillo::data::nilUuid();
  }
}

bool RendererPlugin::setSceneUuid(kvhost::BaseDocument* document, const quillo::data::Uuid& uuid) {
  kvhost::BaseContainer* settings = document != nullptr ? document->GetDataInstance() : nullptr;
  if (settings == nullptr) {
    LOG(WARNING) << "Object is nullptr.";
    return false;
  }
  const std::string text = quillo::data::uuidToString(uuid);
  LOG(DEBUG) << "Setting new SceneId: " << text << " to " << StringHelper::toStdString(document->GetDocumentName());
  settings->SetString(kRendererVideoPostId, kvhost::String(text));
  const DocumentInfo info(document);
  LOG(INFO) << "New SceneId: " << info;
  return info.sceneId == uuid;
}

}  // namespace pryden
