/*
 * Serves the submeshes of one scene, with settings and geometry arrays arriving by separate
 * routes. A PUT under mesh id 0 goes to putSettings, which takes many settings from one chunk
 * stream. Under another id the action word names one array, which is either read at once into a
 * scratch submesh or left to a resumable upload whose handler stores it later. Bodies are read
 * without holding the repository gate, so each store looks the scene up again. Settings are stored
 * without geometry, so that they cannot overwrite arrays uploaded meanwhile.
 */
#include "rest/MeshRestEndpoint.h"

#include <atomic>
#include <optional>

#include <cpprest/http_msg.h>

#include "base/data/Text.h"
#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/MeshUploadHandler.h"
#include "rest/RestRouteResult.h"
#include "rest/UploadManager.h"
#include "rest/detail/DecimalText.h"
#include "rest/detail/RecordRequests.h"
#include "rest/detail/MeshArrayStore.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/SubmeshJson.h"
#include "scenemodel/SubmeshFactory.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/MeshBinarySerializer.h"
#include "scenemodel/serialization/MeshChunkHandler.h"
#include "scenemodel/serialization/StreamSerializer.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

namespace {

const std::u16string meshIdKey = u"meshId";
const std::u16string submeshIdKey = u"submeshId";

// Words other than these four give no value, and handlePut answers 404. That includes "settings",
// which a PUT accepts only under mesh id 0.
std::optional<SerializationDataType> kindOfAction(const std::u16string& action) {
  if (action == restPathWords::vertices) {
    return SerializationDataType::Vertices;
  }
  if (action == restPathWords::normals) {
    return SerializationDataType::Normals;
  }
  if (action == restPathWords::texcoords) {
    return SerializationDataType::Texcoords;
  }
  if (action == restPathWords::indices) {
    return SerializationDataType::Indices;
  }
  return std::nullopt;
}

// Tells whether a read really delivered the array of this kind. The default case covers enum
// values that kindOfAction does not produce.
bool hasArray(const quillo::cg::Geometry& geometry, SerializationDataType kind) {
  switch (kind) {
    case SerializationDataType::Vertices: return geometry.getVertices() != nullptr;
    case SerializationDataType::Normals: return geometry.getNormals() != nullptr;
    case SerializationDataType::Texcoords: return geometry.getTexcoords() != nullptr;
    case SerializationDataType::Indices: return geometry.getIndices() != nullptr;
    default: return false;
  }
}

}  // namespace

MeshRestEndpoint::MeshRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository, BaseUrlAccess baseUrl)
    : RecordEndpointBase(std::move(repository), 0), m_baseUrl(std::move(baseUrl)) {}

std::shared_ptr<Submesh> MeshRestEndpoint::createSubmesh() { return SubmeshFactory::createSubmesh(); }

http_response MeshRestEndpoint::handleGet(const RestRouteResult& route) {
  // The lambdas supply what is particular to meshes: the records for the list, the lookup of one
  // by id, and the JSON of one mesh's settings.
  return detail::answerRecordGet(
      m_repository.get(), route, meshIdKey,
      [](const SceneRepository& scene) { return detail::recordsOf(scene.getDescription().getMeshes()); },
      [](const SceneRepository& scene, const Identifier& id) { return scene.findMesh(id); },
      [](const auto& mesh) { return writeMeshSettings(mesh); });
}

http_response MeshRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route,
                                          UploadManager& uploads) {
  // A malformed id in the path is answered 400 before anything is looked up.
  const Identifier meshId = route.requireIdParameter(meshIdKey);
  const Uuid sceneId = route.getUuidParameter(detail::sceneIdKey);
  // The lock lasts only for this condition. It gives an early 404 before a large body is read, but
  // does not promise that the scene still exists afterwards.
  if (sceneId.is_nil() || !m_repository || !m_repository->lock().findScene(sceneId)) {
    return detail::statusResponse(404);
  }
  if (!meshId.isValid()) {
    return detail::statusResponse(404);
  }
  const std::u16string action = route.getParameter(detail::actionKey);
  const auto query = detail::splitQuery(request);
  // Id 0 passes the validity test above and stands for many submeshes:
  // "meshes/0/settings?format=binary" is accepted, "meshes/0/vertices" is not.
  if (meshId.value == 0) {
    if (action != restPathWords::settings || detail::queryValue(query, "format") != "binary") {
      return detail::statusResponse(404);
    }
    return putSettings(request, sceneId);
  }

  const auto kind = kindOfAction(action);
  if (!kind) {
    return detail::statusResponse(404);
  }
  const Identifier submeshId = route.requireIdParameter(submeshIdKey);
  // The path is well formed but the request is incomplete, hence 400 and a log line rather than
  // 404.
  if (!submeshId.isValid()) {
    LOG(WARNING) << "[REST] Mesh: the array of mesh " << meshId.value << " names no submeshId";
    return detail::statusResponse(400);
  }
  // Id 0 names no submesh: the repository would refuse the array after the whole body arrived.
  if (submeshId.value == 0) {
    return detail::statusResponse(404);
  }

  // Only opens the upload and returns; this request's body is not read. The array follows in later
  // requests, so everything needed to store it must go into the handler now.
  if (detail::queryValue(query, "uploadType") == "resumable") {
    const auto& headers = request.headers();
    const auto announced = headers.find("X-Upload-Content-Length");
    // The length has to be announced here because the manager checks it against the element size
    // and the budgets when it opens the upload.
    if (announced == headers.end()) {
      LOG(WARNING) << "[REST] Mesh: resumable upload does not contain X-Upload-Content-Length!";
      return detail::statusResponse(400);
    }
    // The manager refuses a length that is not whole digits, not a whole number of elements or over
    // the budgets before anything is allocated.
    const auto opened = uploads.openAnnounced(
        announced->second, MeshUploadHandler::elementSize(*kind),
        std::make_unique<MeshUploadHandler>(m_repository, sceneId, meshId, submeshId, *kind));
    // Status 0 means the upload is open; another value is the HTTP status to answer with, and then
    // there is no upload to name in "Location".
    if (opened.status != 0) {
      LOG(WARNING) << "[REST] Mesh: could not create upload!";
      return detail::statusResponse(opened.status);
    }
    http_response response(200);
    // Calling an empty std::function throws, so an endpoint made without a base URL source falls
    // back to the fixed path.
    const std::u16string base = m_baseUrl ? m_baseUrl() : std::u16string(u"/pryden/v1/");
    response.headers().add("Location",
                           quillo::data::wstringToString(UploadManager::buildUploadUrl(base, opened.id)));
    return response;
  }

  // The array is read into a private submesh that no scene knows, so a broken or mismatched stream
  // can be dropped without a trace in the repository.
  auto scratch = createSubmesh();
  scratch->id = meshId;
  scratch->MeshId = meshId;
  MeshBinarySerializer serializer(scratch, *kind);
  // Has to be set before the read, since it governs how the incoming array is treated.
  serializer.setHashedOnArrival(true);
  if (!serializer.readHttpRequest(request)) {
    return detail::refusedBinaryBody(request, "Mesh array");
  }
  // The stream names its own kind and submesh: one that disagrees with the path would store the
  // array somewhere the request did not address.
  if (serializer.getDataType() != *kind || serializer.getReceivedSubmeshId() != submeshId) {
    LOG(WARNING) << "[REST] Mesh: the stream holds array kind " << static_cast<int>(serializer.getDataType())
                 << " of submesh " << serializer.getReceivedSubmeshId().value << ", the path names kind "
                 << static_cast<int>(*kind) << " of submesh " << submeshId.value;
    return detail::statusResponse(400);
  }
  // A stream can be read without error and still carry no array. For "normals" the scratch
  // geometry must now hold normals; otherwise the request ends here and the stored array stays.
  if (!hasArray(scratch->geometry, *kind)) {
    LOG(WARNING) << "[REST] Mesh: empty array for submesh " << submeshId.value;
    return detail::statusResponse(400);
  }
  const auto received = detail::ReceivedMeshArray::of(*kind, scratch->geometry, serializer.getReceivedArrayHash());
  // The gate is taken only now, with the array complete in memory, so other requests wait for the
  // store but not for the transfer. The scene may have been removed since the first check and is
  // looked up again.
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return detail::statusResponse(404);
  }
  if (!detail::storeMeshArray(*scene, meshId, submeshId, received)) {
    LOG(WARNING) << "[REST] Mesh: could not store the array of submesh " << submeshId.value << " in scene ["
                 << sceneId << "]";
    return detail::statusResponse(500);
  }
  return detail::statusResponse(201);
}

http_response MeshRestEndpoint::putSettings(web::http::http_request& request, const Uuid& sceneId) {
  LOG(INFO) << "Receiving binary mesh settings";
  auto isSceneGone = std::make_shared<std::atomic<bool>>(false);
  MeshChunkHandler::Store store;
  // find and upsert each take the gate for themselves, so it is free between the two calls and
  // another request may change the same mesh there.
  store.find = [gate = m_repository, sceneId](const Identifier& id) -> std::shared_ptr<const Submesh> {
    const auto locked = gate->lock();
    const auto scene = locked.findScene(sceneId);
    // A vanished scene looks like an unknown mesh here; the flag is raised only when upsert then
    // finds no scene.
    return scene ? scene->findMesh(id) : nullptr;
  };
  // For example, find returns a mesh with vertices A, an array upload stores vertices B, then
  // upsert runs: writing the copy back as it is would bring A back, so the geometry is removed
  // from it first.
  store.upsert = [gate = m_repository, sceneId, isSceneGone](std::shared_ptr<Submesh> mesh) {
    const auto locked = gate->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene) {
      *isSceneGone = true;
      return false;
    }
    // Settings carry no geometry. The copy the handler started from may hold arrays that a
    // concurrent array upload has replaced since; dropping them lets the repository keep the
    // arrays it holds now.
    mesh->geometry = quillo::cg::Geometry{};
    // The hashes belong to the arrays just dropped and are cleared with them, so the settings do
    // not describe geometry they no longer carry.
    mesh->VertexHash = mesh->NormalHash = mesh->TexcoordHash = mesh->IndexHash = mesh->ReservedArrayHash = 0;
    return scene->upsertMeshSettings(std::move(mesh));
  };
  auto handler = std::make_shared<MeshChunkHandler>(std::move(store));
  // Set before the stream is read, because the handler already processes entries during
  // readHttpRequest.
  handler->setUpdateExisting(true);
  const auto stream = std::make_shared<ChunkStream>(handler);
  StreamSerializer serializer(stream);
  if (!serializer.readHttpRequest(request)) {
    return detail::refusedBinaryBody(request, "Mesh settings", stream->refusalReason());
  }
  // The flag has its final value only after the read. It is tested before the summary, so a
  // removed scene is answered 404 instead of with a list of dropped entries.
  if (*isSceneGone) {
    LOG(WARNING) << "[REST] Mesh: scene [" << sceneId << "] was removed while its mesh settings arrived";
    return detail::statusResponse(404);
  }
  return detail::chunkAnswer("[REST] Mesh settings: ", handler->getGivenCount(), handler->getDropped());
}

http_response MeshRestEndpoint::handleDelete(const RestRouteResult& route) {
  auto addressed = detail::addressedRecord(m_repository.get(), route, meshIdKey);
  if (!addressed) {
    return detail::statusResponse(404);
  }
  // False from deleteMesh is answered 404, the same as an address that leads to no record.
  return detail::statusResponse(addressed->scene->deleteMesh(addressed->id) ? 200 : 404);
}

}  // namespace pryden::shared
