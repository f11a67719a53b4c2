/*
 * Serves a scene's one render-settings record: a request is resolved to its scene through the
 * gate, and the outcome goes back as a status with or without JSON. GET and DELETE work on the
 * scene that addressedRecord hands back, while PUT looks the scene up twice, once before the body
 * is read and once under the lock to store. The order in PUT is id, scene, body, images, store, so
 * a refused request leaves the stored record as it was.
 */
#include "rest/RenderSettingRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/ImageReferences.h"
#include "rest/detail/RecordRequests.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

namespace {

const std::u16string settingsIdKey = u"rendersettingId";
constexpr detail::JsonPutTexts putTexts{"[REST] PUT RenderSettings: ", "could not parse JSON!", "Bad Request!", false};

}  // namespace

RenderSettingRestEndpoint::RenderSettingRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                                     std::uint64_t maxJsonBodyBytes)
    : RecordEndpointBase(std::move(repository), maxJsonBodyBytes) {}

http_response RenderSettingRestEndpoint::handleGet(const RestRouteResult& route) {
  const auto addressed = detail::addressedRecord(m_repository.get(), route, settingsIdKey);
  // The scene has one record; the id only has to name a record at all.
  const auto settings = addressed ? addressed->scene->getDescription().getRenderSettings() : nullptr;
  return settings ? detail::jsonResponse(200, writeRenderSettings(*settings)) : detail::statusResponse(404);
}

http_response RenderSettingRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route,
                        UploadManager&) {
  // Throws for an id that is not decimal, before the body is read, so the listener answers 400
  // instead of taking a 404 as a declined request.
  const Identifier id = route.requireIdParameter(settingsIdKey);
  const Uuid sceneId = route.getUuidParameter(detail::sceneIdKey);
  // Only existence counts here. The result is dropped at once, because the scene may change or go
  // while the body arrives.
  if (!detail::addressedRecord(m_repository.get(), route, settingsIdKey)) {
    return detail::statusResponse(404);
  }
  auto read = detail::readJsonRecord(request, m_maxJsonBodyBytes, id, putTexts,
                                     [](const web::json::value& body) { return parseRenderSettings(body); });
  if (const int* status = std::get_if<int>(&read)) {
    return detail::statusResponse(*status);
  }
  if (const auto refused = detail::checkImages(*std::get<0>(read), putTexts.tag)) {
    return detail::imageRefusal(putTexts.tag, *refused);
  }
  // A scene removed since the first look-up ends in the 500 below, just like an upsert that
  // returns false.
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene || !scene->upsertRenderSettings(std::move(std::get<0>(read)))) {
    LOG(WARNING) << "[REST] PUT RenderSettings: Upsert into scene repository [" << sceneId << "] failed!";
    return detail::statusResponse(500);
  }
  return detail::statusResponse(201);
}

http_response RenderSettingRestEndpoint::handleDelete(const RestRouteResult& route) {
  const auto addressed = detail::addressedRecord(m_repository.get(), route, settingsIdKey);
  const auto settings = addressed ? addressed->scene->getDescription().getRenderSettings() : nullptr;
  // A removal of another id would tell the render side the scene lost render settings it still has.
  if (!settings || settings->id != addressed->id) {
    return detail::statusResponse(404);
  }
  return detail::statusResponse(addressed->scene->deleteRenderSettings(addressed->id) ? 200 : 404);
}

}  // namespace pryden::shared
