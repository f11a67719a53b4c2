#pragma once

#include <cstdint>
#include <memory>

#include "rest/RecordEndpointBase.h"

namespace pryden::shared {

// "/pryden/v1/scenes/{sceneId}/renderSettings/{rendersettingId}/{action}": the scene's one
// render-settings record. Only the action "settings" is served: GET answers the record
// ({"RenderSetting": {...}}; 404 while the scene has none), PUT stores the JSON body (201; its id
// must be the path's), DELETE removes the record of that id (200; 404 when the scene holds no
// render settings of that id). No state of its own; requests run concurrently.
class RenderSettingRestEndpoint final : public RecordEndpointBase {
public:
  explicit RenderSettingRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                     std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

private:
  web::http::http_response handleGet(const RestRouteResult& route) override;
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                     UploadManager& uploads) override;
  web::http::http_response handleDelete(const RestRouteResult& route) override;
};

using RenderSettingRequestData = AsyncRequestData;

}  // namespace pryden::shared
