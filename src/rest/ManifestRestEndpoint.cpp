/*
 * Answers GET requests for the manifest of a scene, either as a JSON scene list or as a binary
 * stream built from the scene's records. handleGet reads what it needs under the repository gate,
 * leaves the gate, and only then builds the stream. The reply's body is still read after the
 * handler has returned, so its serializer is stored in the request data. For that reason the
 * object passed to handleRequest must be one made by createRequestData here.
 */
#include "rest/ManifestRestEndpoint.h"

#include <string>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/data/Text.h"
#include "constants/RestPathWords.h"
#include "engine/PrydenApi.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/EndpointTools.h"
#include "rest/detail/PathParameters.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/Manifest.h"
#include "scenemodel/SceneListJson.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/ManifestStream.h"
#include "scenemodel/serialization/StreamSerializer.h"

namespace pryden::shared {

using web::http::http_request;
using web::http::http_response;
namespace words = restPathWords;

const RestRoute& ManifestRestEndpoint::route() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid; C++ makes this initialization happen once even when several threads call together.
  static const RestRoute manifestRoute(detail::routeTemplate(
      {words::pryden, words::v1, words::scenes, u"{sceneId}", words::manifest, u"{manifestType}"}));
  return manifestRoute;
}

ManifestRestEndpoint::ManifestRestEndpoint(PrydenApi* api, std::shared_ptr<const ApplicationRepositoryGate> gate)
    : m_api(api), m_gate(std::move(gate)) {
  // handleGet locks m_gate without testing it, so a gate must be set up here when none is given.
  if (!m_gate) {
    m_gate = ApplicationRepositoryGate::ofFacade(api);
  }
}

std::shared_ptr<AsyncRequestData> ManifestRestEndpoint::createRequestData(AsyncRequestData::Type type) {
  // handleGet casts back to this derived type to store the serializer; a plain AsyncRequestData
  // would make binary requests end in 500.
  return std::make_shared<ManifestRequestData>(type);
}

http_response ManifestRestEndpoint::handleRequest(const AsyncRequestData::Type& type, http_request& request,
                                                  const RestRouteResult& route, UploadManager&,
                                                  const std::shared_ptr<AsyncRequestData>& data) {
  if (type != AsyncRequestData::Type::Get) {
    return detail::statusResponse(405);
  }
  return handleGet(request, route, data);
}

http_response ManifestRestEndpoint::handleGet(http_request& request, const RestRouteResult& route,
                                              const std::shared_ptr<AsyncRequestData>& data) {
  // Scene and kind from the path alone; only "format" is read from the query.
  const RestRouteResult path = detail::matchRequestPath(request, {ManifestRestEndpoint::route()});
  const std::u16string manifestType = path.getParameter(u"manifestType");
  // The facade is tested before the gate is locked and before its base URL is asked for below.
  if (m_api == nullptr || manifestType.empty()) {
    return detail::statusResponse(404);
  }
  const quillo::data::Uuid sceneId = path.getUuidParameter(u"sceneId");
  if (sceneId.is_nil()) {
    return detail::statusResponse(404);
  }

  // Declared outside the block so that it outlives the lock: the gate is released at the closing
  // brace, and the rest works on this copy alone.
  Manifest manifest;
  {
    const auto locked = m_gate->lock();
    if (locked.repository() == nullptr) {
      return detail::statusResponse(404);
    }
    // Must stay ahead of the scene lookup and the format test, because the list needs neither an
    // existing scene nor "format=binary".
    if (manifestType == words::scenes) {
      web::json::value body = web::json::value::object();
      body[quillo::data::wstringToString(words::sceneListKey)] =
          writeSceneListJson(locked.repository(), m_api->getBaseUrl());
      // The JSON is complete at this point, so nothing in the reply refers to the repository once
      // the gate is released.
      return detail::jsonResponse(200, body);
    }
    // Turned away before Manifest::build sees the word, so "images" gives 404 even for a known
    // scene with "format=binary".
    if (manifestType == words::images) {
      return detail::statusResponse(404);
    }
    const auto scene = locked.findScene(sceneId);
    if (!scene || route.getParameter(u"format") != u"binary") {
      return detail::statusResponse(404);
    }
    manifest = Manifest::build(quillo::data::wstringToString(manifestType), scene->getDescription());
  }
  if (manifest.empty()) {
    return detail::statusResponse(404);
  }
  auto* requestData = dynamic_cast<ManifestRequestData*>(data.get());
  // The cast gives null for a missing object as well as for one of another type; both stop here,
  // before a stream is made that nothing would keep alive.
  if (requestData == nullptr) {
    return detail::statusResponse(500);
  }
  // The request data keeps the stream alive while the library sends the body.
  auto serializer = std::make_shared<StreamSerializer>(ManifestStream::fromManifest(manifest));
  // Handed over before the response is written, so the body's source already has its lasting owner
  // when the response starts to refer to it.
  requestData->setSerializer(serializer);
  http_response response(200);
  if (!serializer->writeHttpResponse(response)) {
    return detail::statusResponse(500);
  }
  // The size is known: sent with a length rather than in chunks.
  response.headers().set_content_length(serializer->getPayloadSize());
  return response;
}

}  // namespace pryden::shared
