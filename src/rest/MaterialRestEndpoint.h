#pragma once

#include <cstdint>
#include <memory>

#include "rest/RecordEndpointBase.h"

namespace pryden::shared {

// "/pryden/v1/scenes/{sceneId}/materials" and ".../materials/{materialId}/{action}": the list, one
// material ("settings"), a stored material (PUT "settings", 201) and a removal (DELETE "settings").
// PUT with the query "replace=PreviewMaterial" stores the material as the scene's preview material:
// it takes the scene's "PreviewMaterialId" (its own id when the scene has none). The body's id must
// be the path's. No state of its own; requests run concurrently.
class MaterialRestEndpoint final : public RecordEndpointBase {
public:
  explicit MaterialRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

private:
  web::http::http_response handleGet(const RestRouteResult& route) override;
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                     UploadManager& uploads) override;
  web::http::http_response handleDelete(const RestRouteResult& route) override;
};

using MaterialRequestData = AsyncRequestData;

}  // namespace pryden::shared
