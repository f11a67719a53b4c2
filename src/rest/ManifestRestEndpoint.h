#pragma once

#include <memory>

#include "rest/ApplicationRepositoryGate.h"
#include "rest/AsyncRequestData.h"
#include "rest/RestEndpointInterface.h"
#include "rest/RestRoute.h"

namespace pryden::shared {

class PrydenApi;
class StreamSerializer;

// What one manifest request keeps until its reply has been sent: the serializer the streamed body
// is read from.
class ManifestRequestData final : public AsyncRequestData {
public:
  using AsyncRequestData::AsyncRequestData;

  void setSerializer(std::shared_ptr<StreamSerializer> serializer) { setPayload(std::move(serializer)); }
};

// "/pryden/v1/scenes/{sceneId}/manifest/{manifestType}", GET only (405 otherwise): what the renderer
// already holds of one scene, so a client sends only what changed.
//
//   manifestType "scenes"                  200, {"Scenes": the scene list}; sceneId must be a non-nil
//                                          UUID but need not name a scene
//   a record kind (Manifest::build), ?format=binary
//                                          200, "application/octet-stream": the "TSFM" stream of
//                                          {id, second value, hash} entries in ascending id order
//
// Everything else is answered 404 without body: no facade or repository, the nil scene, "images",
// an unknown scene, "format" other than "binary", an unknown kind or a scene without such records.
// Malformed UUID text is answered 400. The scene is read under the repository gate and the entries
// are copied out, so one shared object serves every listener thread.
class ManifestRestEndpoint final : public RestEndpointInterface {
public:
  static const RestRoute& route();

  // The facade is not owned and may be null. Without a gate the endpoint makes its own from it.
  explicit ManifestRestEndpoint(PrydenApi* api, std::shared_ptr<const ApplicationRepositoryGate> gate = nullptr);

  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type type) override;
  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

private:
  web::http::http_response handleGet(web::http::http_request& request, const RestRouteResult& route,
                                     const std::shared_ptr<AsyncRequestData>& data);

  PrydenApi* m_api;
  std::shared_ptr<const ApplicationRepositoryGate> m_gate;
};

}  // namespace pryden::shared
