#pragma once

#include <cstdint>
#include <memory>

#include "base/data/Identifier.h"
#include "rest/RecordEndpointBase.h"

namespace pryden::shared {

// "/pryden/v1/scenes/{sceneId}/instances" and ".../instances/{instanceId}/{action}": the list, one
// instance ("settings"), one instance stored from JSON (PUT, 201; the body's id must be the
// path's), many instances from a binary "CHNK" stream of "INST" entries (PUT under id 0 with the
// query "format=binary", 201; each entry stored only when its hash checks), and a removal. No
// state of its own; requests run concurrently.
class InstanceRestEndpoint final : public RecordEndpointBase {
public:
  explicit InstanceRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

private:
  web::http::http_response handleGet(const RestRouteResult& route) override;
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                     UploadManager& uploads) override;
  web::http::http_response handleDelete(const RestRouteResult& route) override;
  web::http::http_response putBinary(web::http::http_request& request, const quillo::data::Uuid& sceneId);
  web::http::http_response putJson(web::http::http_request& request, const quillo::data::Uuid& sceneId,
                                   const quillo::data::Identifier& id);
};

using InstanceRequestData = AsyncRequestData;

}  // namespace pryden::shared
