/*
 * Serves GET and PUT on one upload named in the route and refuses every other method with 405. The
 * upload's state lives in the UploadManager passed to each call; the endpoint keeps only the
 * callback that yields the application repository. Both methods vet the id first. A PUT then
 * stores its piece, asks the manager how much has arrived, and either reports progress or hands
 * the complete upload over.
 */
#include "rest/UploadRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "logging/Log.h"
#include "rest/RestRouteResult.h"
#include "rest/UploadManager.h"

namespace pryden::shared {

using quillo::data::Identifier;
using web::http::http_response;

namespace {

const std::u16string uploadIdKey = u"uploadId";

// Malformed ids are the client's fault (400); id 0 names no upload (404).
std::optional<http_response> refuseId(Identifier id, bool logZero) {
  // Tested before the value, so a malformed id gets 400 whatever number it carries.
  if (!id.isValid()) {
    LOG(WARNING) << "[Upload] invalid upload ID!";
    return http_response(400);
  }
  // A PUT logs a zero id; a GET passes false and answers 404 without a log line.
  if (id.value == 0) {
    LOG_IF(WARNING, logZero) << "[Upload] upload ID is 0!";
    return http_response(404);
  }
  return std::nullopt;
}

std::string rangeText(std::uint64_t received) { return "bytes=0-" + std::to_string(received); }

}  // namespace

UploadRestEndpoint::UploadRestEndpoint(ApplicationRepositoryAccess applicationRepository)
    : m_applicationRepository(std::move(applicationRepository)) {}

// No data object is needed, since handleRequest ignores its last parameter.
std::shared_ptr<AsyncRequestData> UploadRestEndpoint::createRequestData(AsyncRequestData::Type) { return nullptr; }

http_response UploadRestEndpoint::handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                                const RestRouteResult& route, UploadManager& uploads,
                                                const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(route, uploads);
    case AsyncRequestData::Type::Put: return handlePut(request, route, uploads);
    default: return http_response(405);
  }
}

http_response UploadRestEndpoint::handleGet(const RestRouteResult& route, UploadManager& uploads) {
  const Identifier id = route.getIdParameter(uploadIdKey);
  if (auto refused = refuseId(id, false)) {
    return *refused;
  }
  std::uint64_t byteSize = 0;
  std::uint64_t received = 0;
  if (!uploads.getUploadInfo(id, byteSize, received)) {
    return http_response(404);
  }
  // With 400 of 1000 bytes received the reply is 206 and "bytes 0-400/1000"; with all 1000 it is
  // 200.
  http_response response(received < byteSize ? 206 : 200);
  response.headers().add("X-Upload-Content-Length", std::to_string(byteSize));
  response.headers().add("Content-Range", "bytes 0-" + std::to_string(received) + "/" + std::to_string(byteSize));
  return response;
}

http_response UploadRestEndpoint::handlePut(web::http::http_request& request, const RestRouteResult& route,
                                            UploadManager& uploads) {
  const Identifier id = route.getIdParameter(uploadIdKey);
  if (auto refused = refuseId(id, true)) {
    return *refused;
  }
  if (!uploads.hasUpload(id)) {
    return http_response(404);
  }
  const UploadPutStatus status = uploads.handlePutRequest(id, request);
  if (status != UploadPutStatus::Stored) {
    LOG(WARNING) << "[Upload] handling PUT request failed!";
    return http_response(static_cast<web::http::status_code>(httpStatusOf(status)));
  }
  // Read after the piece is stored, because these counts decide between a progress reply and the
  // handover.
  std::uint64_t byteSize = 0;
  std::uint64_t received = 0;
  if (!uploads.getUploadInfo(id, byteSize, received)) {
    // Dropped meanwhile (expired or handed over by a racing request).
    return http_response(404);
  }
  if (received < byteSize) {
    http_response response(206);
    response.headers().add("Range", rangeText(received));
    return response;
  }
  // The callback itself may be empty, so it is tested before it is called. This comes before
  // handOver, so without a repository the upload is not handed over.
  if (!m_applicationRepository || m_applicationRepository() == nullptr) {
    LOG(WARNING) << "[Upload] could not get application repository!";
    return http_response(500);
  }
  if (!uploads.handOver(id)) {
    LOG(WARNING) << "[Upload] handover failed!";
    return http_response(500);
  }
  // 201 is sent only after a successful handover, and uses the count read before it, so the
  // manager is not asked about the upload again.
  http_response response(201);
  response.headers().add("Range", rangeText(received));
  return response;
}

}  // namespace pryden::shared
