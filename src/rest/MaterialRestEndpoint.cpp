/*
 * Serves the material records of one scene: reads, a store from JSON and a removal. A PUT takes
 * the repository gate twice: first to find the scene and copy its preview material id, then to
 * store the result. Reading the body, parsing it and checking its images happen in between without
 * the gate, so a slow client does not hold up other requests. Because the scene can vanish in that
 * gap, it is looked up afresh before the store.
 */
#include "rest/MaterialRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/ImageReferences.h"
#include "rest/detail/RecordRequests.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

namespace {

const std::u16string materialIdKey = u"materialId";
constexpr detail::JsonPutTexts putTexts{"[REST] PUT Material: ", "Could not parse JSON!", "Bad Request!", false};

}  // namespace

MaterialRestEndpoint::MaterialRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                           std::uint64_t maxJsonBodyBytes)
    : RecordEndpointBase(std::move(repository), maxJsonBodyBytes) {}

http_response MaterialRestEndpoint::handleGet(const RestRouteResult& route) {
  // The lambdas supply what is particular to materials: the records for the list, the lookup of
  // one by id, and the JSON of one record.
  return detail::answerRecordGet(
      m_repository.get(), route, materialIdKey,
      [](const SceneRepository& scene) { return detail::recordsOf(scene.getDescription().getMaterials()); },
      [](const SceneRepository& scene, const Identifier& id) { return scene.findMaterial(id); },
      [](const auto& material) { return writeMaterialSettings(material); });
}

http_response MaterialRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route,
                        UploadManager&) {
  const Identifier id = route.requireIdParameter(materialIdKey);
  const Uuid sceneId = route.getUuidParameter(detail::sceneIdKey);
  // Another action word must not store a material all the same.
  if (sceneId.is_nil() || !id.isAssigned() || !detail::isSettingsAction(route) || !m_repository) {
    return detail::statusResponse(404);
  }
  // The value must match exactly; with another value, or without the parameter, the material is
  // stored under its own id.
  const bool isPreviewReplacement = detail::queryValue(detail::splitQuery(request), "replace") == "PreviewMaterial";
  Identifier previewMaterialId{0};
  {
    // The id is copied out by value and the gate released at the end of this block. It is a
    // snapshot: a preview setting changed while the body arrives does not affect this request.
    const auto locked = m_repository->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene) {
      return detail::statusResponse(404);
    }
    previewMaterialId = scene->getDescription().getSceneSettings().previewMaterialId;
  }
  // The path's id is passed in for comparison with the body's, so this step must come before the
  // preview id replaces the material's own.
  auto read = detail::readJsonRecord(request, m_maxJsonBodyBytes, id, putTexts,
                                     [](const web::json::value& body) { return parseMaterialSettings(body); });
  if (const int* status = std::get_if<int>(&read)) {
    return detail::statusResponse(*status);
  }
  auto material = std::move(std::get<0>(read));
  // Done before the scene is touched, so a material with a refused image leaves the scene as it
  // was.
  if (const auto refused = detail::checkImages(*material, putTexts.tag)) {
    return detail::imageRefusal(putTexts.tag, *refused);
  }
  // With path and body id 12 and a preview id 5, the comparison above passes on 12 and the
  // material is stored as 5. If the scene has no assigned preview id, it stays 12.
  if (isPreviewReplacement && previewMaterialId.isAssigned()) {
    material->id = previewMaterialId;
  }
  // From here the gate is held to the end, so the scene found next cannot be removed through the
  // gate before the upsert.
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
}

http_response MaterialRestEndpoint::handleDelete(const RestRouteResult& route) {
  auto addressed = detail::addressedRecord(m_repository.get(), route, materialIdKey);
  if (!addressed) {
    return detail::statusResponse(404);
  }
  // No separate lookup is made: false from deleteMaterial is answered 404, as for an address that
  // leads to no record.
  return detail::statusResponse(addressed->scene->deleteMaterial(addressed->id) ? 200 : 404);
}

}  // namespace pryden::shared
