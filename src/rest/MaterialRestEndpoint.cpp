#include "rest/MaterialRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestBody.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/EndpointTools.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

namespace {

const std::u16string sceneIdKey = u"sceneId";
const std::u16string materialIdKey = u"materialId";
const std::u16string actionKey = u"action";

}  // namespace

MaterialRestEndpoint::MaterialRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                           std::uint64_t maxJsonBodyBytes)
    : m_repository(std::move(repository)), m_maxJsonBodyBytes(maxJsonBodyBytes) {}

std::shared_ptr<AsyncRequestData> MaterialRestEndpoint::createRequestData(AsyncRequestData::Type type) {
  return std::make_shared<MaterialRequestData>(type);
}

http_response MaterialRestEndpoint::handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                                  const RestRouteResult& route, UploadManager&,
                                                  const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(route);
    case AsyncRequestData::Type::Put: return handlePut(request, route);
    case AsyncRequestData::Type::Delete: return handleDelete(route);
    default: return detail::statusResponse(405);
  }
}

http_response MaterialRestEndpoint::handleGet(const RestRouteResult& route) {
  const Uuid sceneId = route.getUuidParameter(sceneIdKey);
  if (sceneId.is_nil() || !m_repository) {
    return detail::statusResponse(404);
  }
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return detail::statusResponse(404);
  }
  const Identifier id = route.getIdParameter(materialIdKey);
  const std::u16string action = route.getParameter(actionKey);
  if (!id.isAssigned() && action.empty()) {
    return detail::jsonResponse(200, detail::jsonList(detail::recordsOf(scene->getDescription().getMaterials()),
                                                      [](const auto& material) { return writeMaterialSettings(material); }));
  }
  if (!id.isAssigned() || action != restPathWords::settings) {
    return detail::statusResponse(404);
  }
  const auto material = scene->findMaterial(id);
  return material ? detail::jsonResponse(200, writeMaterialSettings(*material)) : detail::statusResponse(404);
}

http_response MaterialRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route) {
  const Uuid sceneId = route.getUuidParameter(sceneIdKey);
  const Identifier id = route.getIdParameter(materialIdKey);
  // Another action word must not store a material all the same.
  if (sceneId.is_nil() || !id.isAssigned() || route.getParameter(actionKey) != restPathWords::settings ||
      !m_repository) {
    return detail::statusResponse(404);
  }
  const bool isPreviewReplacement = detail::queryValue(detail::splitQuery(request), "replace") == "PreviewMaterial";
  Identifier previewMaterialId{0};
  {
    const auto locked = m_repository->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene) {
      return detail::statusResponse(404);
    }
    previewMaterialId = scene->getDescription().getSceneSettings().previewMaterialId;
  }
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << "[REST] PUT Material: no JSON body!";
    return detail::statusResponse(400);
  }
  const JsonBody body = readJsonBody(request, m_maxJsonBodyBytes);
  if (body.status == 413) {
    return detail::statusResponse(413);
  }
  try {
    if (body.status != 0) {
      throw std::runtime_error(body.reason);
    }
    auto material = parseMaterialSettings(body.value);
    if (!material) {
      LOG(WARNING) << "[REST] PUT Material: Could not parse JSON!";
      return detail::statusResponse(400);
    }
    if (material->id != id) {
      LOG(WARNING) << "[REST] PUT Material: the body's id " << material->id.value << " is not the path's id "
                   << id.value;
      return detail::statusResponse(400);
    }
    if (isPreviewReplacement && previewMaterialId.isAssigned()) {
      material->id = previewMaterialId;
    }
    const auto locked = m_repository->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene) {
      LOG(WARNING) << "[REST] PUT Material: Scene [" << sceneId << "] not found!";
      return detail::statusResponse(404);
    }
    if (!scene->upsertMaterial(std::move(material))) {
      LOG(WARNING) << "[REST] PUT Material: Could not upsert material into scene [" << sceneId << "] repository!";
      return detail::statusResponse(500);
    }
    return detail::statusResponse(201);
  } catch (...) {
    LOG(WARNING) << "[REST] PUT Material: Bad Request!";
  }
  return detail::statusResponse(400);
}

http_response MaterialRestEndpoint::handleDelete(const RestRouteResult& route) {
  const Uuid sceneId = route.getUuidParameter(sceneIdKey);
  const Identifier id = route.getIdParameter(materialIdKey);
  if (sceneId.is_nil() || !id.isAssigned() || route.getParameter(actionKey) != restPathWords::settings ||
      !m_repository) {
    return detail::statusResponse(404);
  }
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return detail::statusResponse(404);
  }
  return detail::statusResponse(scene->deleteMaterial(id) ? 200 : 404);
}

}  // namespace pryden::shared
