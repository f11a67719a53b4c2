#include "rest/RenderSettingRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestBody.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/EndpointTools.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

namespace {

const std::u16string sceneIdKey = u"sceneId";
const std::u16string settingsIdKey = u"rendersettingId";
const std::u16string actionKey = u"action";

// The parameters every method checks first; 0 when they address nothing.
bool isAddressed(const RestRouteResult& route, Uuid& sceneId, Identifier& id) {
  sceneId = route.getUuidParameter(sceneIdKey);
  id = route.getIdParameter(settingsIdKey);
  return !sceneId.is_nil() && id.isAssigned() && route.getParameter(actionKey) == restPathWords::settings;
}

}  // namespace

RenderSettingRestEndpoint::RenderSettingRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                                     std::uint64_t maxJsonBodyBytes)
    : m_repository(std::move(repository)), m_maxJsonBodyBytes(maxJsonBodyBytes) {}

std::shared_ptr<AsyncRequestData> RenderSettingRestEndpoint::createRequestData(AsyncRequestData::Type type) {
  return std::make_shared<RenderSettingRequestData>(type);
}

http_response RenderSettingRestEndpoint::handleRequest(const AsyncRequestData::Type& type,
                                                       web::http::http_request& request, const RestRouteResult& route,
                                                       UploadManager&, const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(route);
    case AsyncRequestData::Type::Put: return handlePut(request, route);
    case AsyncRequestData::Type::Delete: return handleDelete(route);
    default: return detail::statusResponse(405);
  }
}

http_response RenderSettingRestEndpoint::handleGet(const RestRouteResult& route) {
  Uuid sceneId;
  Identifier id;
  if (!isAddressed(route, sceneId, id) || !m_repository) {
    return detail::statusResponse(404);
  }
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  // The scene has one record; the id only has to name a record at all.
  const auto& settings = scene ? scene->getDescription().getRenderSettings() : nullptr;
  return settings ? detail::jsonResponse(200, writeRenderSettings(*settings)) : detail::statusResponse(404);
}

http_response RenderSettingRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route) {
  Uuid sceneId;
  Identifier id;
  if (!isAddressed(route, sceneId, id) || !m_repository || !m_repository->lock().findScene(sceneId)) {
    return detail::statusResponse(404);
  }
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << "[REST] PUT RenderSettings: no JSON body!";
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
    auto settings = parseRenderSettings(body.value);
    if (!settings) {
      LOG(WARNING) << "[REST] PUT RenderSettings: could not parse JSON!";
      return detail::statusResponse(400);
    }
    if (settings->id != id) {
      LOG(WARNING) << "[REST] PUT RenderSettings: the body's id " << settings->id.value << " is not the path's id "
                   << id.value;
      return detail::statusResponse(400);
    }
    const auto locked = m_repository->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene || !scene->upsertRenderSettings(std::move(settings))) {
      LOG(WARNING) << "[REST] PUT RenderSettings: Upsert into scene repository [" << sceneId << "] failed!";
      return detail::statusResponse(500);
    }
    return detail::statusResponse(201);
  } catch (...) {
    LOG(WARNING) << "[REST] PUT RenderSettings: Bad Request!";
  }
  return detail::statusResponse(400);
}

http_response RenderSettingRestEndpoint::handleDelete(const RestRouteResult& route) {
  Uuid sceneId;
  Identifier id;
  if (!isAddressed(route, sceneId, id) || !m_repository) {
    return detail::statusResponse(404);
  }
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  const auto& settings = scene ? scene->getDescription().getRenderSettings() : nullptr;
  // A removal of another id would tell the render side the scene lost render settings it still has.
  if (!settings || settings->id != id) {
    return detail::statusResponse(404);
  }
  return detail::statusResponse(scene->deleteRenderSettings(id) ? 200 : 404);
}

}  // namespace pryden::shared
