#pragma once

#include <cstdint>
#include <memory>

#include "rest/ApplicationRepositoryGate.h"
#include "rest/RestEndpointInterface.h"
#include "rest/RestListenerOptions.h"

namespace pryden::shared {

// "/pryden/v1/scenes/{sceneId}/renderSettings/{rendersettingId}/{action}": the scene's one
// render-settings record. Only the action "settings" is served: GET answers the record
// ({"RenderSetting": {...}}; 404 while the scene has none), PUT stores the JSON body (201; its id
// must be the path's), DELETE removes the record of that id (200; 404 when the scene holds no
// render settings of that id). No state of its own; requests run concurrently.
class RenderSettingRestEndpoint final : public RestEndpointInterface {
public:
  explicit RenderSettingRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                     std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type type) override;
  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

private:
  web::http::http_response handleGet(const RestRouteResult& route);
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route);
  web::http::http_response handleDelete(const RestRouteResult& route);

  std::shared_ptr<const ApplicationRepositoryGate> m_repository;
  std::uint64_t m_maxJsonBodyBytes;
};

using RenderSettingRequestData = AsyncRequestData;

}  // namespace pryden::shared
