/*
 * Serves the instance records of one scene: reads, a single store from JSON, a bulk store from a
 * binary stream, and a removal. A PUT is first checked against the path; id 0 then leads to the
 * binary form and another valid id to the JSON form. Neither form holds the repository gate while
 * the body arrives, so both look the scene up again under the gate before they write. The scene
 * found by the first check therefore only serves an early 404 and is never kept.
 */
#include "rest/InstanceRestEndpoint.h"

#include <atomic>

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/RecordRequests.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/InstanceChunkHandler.h"
#include "scenemodel/serialization/StreamSerializer.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

namespace {

const std::u16string instanceIdKey = u"instanceId";
constexpr detail::JsonPutTexts putTexts{"[REST] PUT Instance: ", "could not parse JSON!", "Bad Request!", false};

}  // namespace

InstanceRestEndpoint::InstanceRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                           std::uint64_t maxJsonBodyBytes)
    : RecordEndpointBase(std::move(repository), maxJsonBodyBytes) {}

http_response InstanceRestEndpoint::handleGet(const RestRouteResult& route) {
  // Only the three lambdas are particular to instances: the records for the list, the lookup of
  // one by id, and the JSON of one record.
  return detail::answerRecordGet(
      m_repository.get(), route, instanceIdKey,
      [](const SceneRepository& scene) { return detail::recordsOf(scene.getDescription().getInstances()); },
      [](const SceneRepository& scene, const Identifier& id) { return scene.findInstance(id); },
      [](const auto& instance) { return writeInstanceSettings(instance); });
}

http_response InstanceRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route,
                        UploadManager&) {
  const Identifier id = route.requireIdParameter(instanceIdKey);
  const Uuid sceneId = route.getUuidParameter(detail::sceneIdKey);
  // The null test must stand before the lock. The lock is a temporary that ends with this
  // condition, so the gate is free again before the body is read.
  if (sceneId.is_nil() || !id.isValid() || !detail::isSettingsAction(route) ||
      !m_repository || !m_repository->lock().findScene(sceneId)) {
    return detail::statusResponse(404);
  }
  // Id 0 stands for many instances, not for one: "instances/0/settings?format=binary" goes on to
  // putBinary, while the same path without the query ends in 404.
  if (id.value == 0) {
    if (detail::queryValue(detail::splitQuery(request), "format") != "binary") {
      return detail::statusResponse(404);
    }
    return putBinary(request, sceneId);
  }
  return putJson(request, sceneId, id);
}

http_response InstanceRestEndpoint::putBinary(web::http::http_request& request, const Uuid& sceneId) {
  LOG(INFO) << "Receiving binary instance settings ...";
  // Each checked entry is stored under the gate on its own, after the whole body has arrived; a
  // scene removed meanwhile takes none of them.
  auto isSceneGone = std::make_shared<std::atomic<bool>>(false);
  // The callback owns copies of the gate pointer, the scene id and the flag, so it refers neither
  // to this endpoint nor to local variables and stays valid as long as the handler keeps it.
  auto handler = std::make_shared<InstanceChunkHandler>(
      [gate = m_repository, sceneId, isSceneGone](std::shared_ptr<InstanceSettings> instance) {
        const auto locked = gate->lock();
        const auto scene = locked.findScene(sceneId);
        if (!scene) {
          *isSceneGone = true;
          // The handler gets false both here and when the upsert fails; only the flag set above
          // lets the code after the read tell a vanished scene from a refused entry.
          return false;
        }
        return scene->upsertInstance(std::move(instance));
      });
  const auto stream = std::make_shared<ChunkStream>(handler);
  StreamSerializer serializer(stream);
  if (!serializer.readHttpRequest(request)) {
    return detail::refusedBinaryBody(request, "Instances", stream->refusalReason());
  }
  // Tested after the read because the callback sets the flag during it. One entry that finds no
  // scene is enough: if 3 entries were stored and the scene then vanished before the 4th, the
  // whole request is answered 404.
  if (*isSceneGone) {
    LOG(WARNING) << "[REST] PUT Instance: Scene [" << sceneId << "] not found!";
    return detail::statusResponse(404);
  }
  // The good entries are stored; the answer lists the others, so the client can send them again.
  return detail::chunkAnswer("[REST] PUT Instance: ", handler->getGivenCount(), handler->getDropped());
}

http_response InstanceRestEndpoint::putJson(web::http::http_request& request, const Uuid& sceneId,
                                            const Identifier& id) {
  auto read = detail::readJsonRecord(request, m_maxJsonBodyBytes, id, putTexts,
                                     [](const web::json::value& body) { return parseInstanceSettings(body); });
  // The result holds either the parsed record or, as an int, the HTTP status to answer with; the
  // record may be taken out only after this test.
  if (const int* status = std::get_if<int>(&read)) {
    return detail::statusResponse(*status);
  }
  auto instance = std::move(std::get<0>(read));
  // The id is logged before the upsert, which moves the record away and leaves the pointer empty.
  LOG(DEBUG) << "update or insert Instance " << instance->id.value << " into Scene " << sceneId;
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  // A scene removed while the body was read and an upsert that returns false share the answer 500
  // here; the binary form answers the first case with 404.
  if (!scene || !scene->upsertInstance(std::move(instance))) {
    LOG(WARNING) << "[REST] PUT Instance: could not upsert instance into scene [" << sceneId << "] repostory!";
    return detail::statusResponse(500);
  }
  return detail::statusResponse(201);
}

http_response InstanceRestEndpoint::handleDelete(const RestRouteResult& route) {
  auto addressed = detail::addressedRecord(m_repository.get(), route, instanceIdKey);
  // Looking the instance up first keeps two cases apart: an absent one gives 404, and one that is
  // present but could not be deleted gives 500.
  if (!addressed || !addressed->scene->findInstance(addressed->id)) {
    return detail::statusResponse(404);
  }
  return detail::statusResponse(addressed->scene->deleteInstance(addressed->id) ? 200 : 500);
}

}  // namespace pryden::shared
