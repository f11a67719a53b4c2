#pragma once

#include <cstdint>
#include <memory>

#include "rest/ApplicationRepositoryGate.h"
#include "rest/RestEndpointInterface.h"
#include "rest/RestListenerOptions.h"

namespace pryden::shared {

// "/pryden/v1/scenes/{sceneId}/materials" and ".../materials/{materialId}/{action}": the list, one
// material ("settings"), a stored material (PUT "settings", 201) and a removal (DELETE "settings").
// PUT with the query "replace=PreviewMaterial" stores the material as the scene's preview material:
// it takes the scene's "PreviewMaterialId" (its own id when the scene has none). The body's id must
// be the path's. No state of its own; requests run concurrently.
class MaterialRestEndpoint final : public RestEndpointInterface {
public:
  explicit MaterialRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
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

using MaterialRequestData = AsyncRequestData;

}  // namespace pryden::shared
