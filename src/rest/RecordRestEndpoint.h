#pragma once

#include <cstdint>
#include <memory>

#include "rest/RecordEndpointBase.h"

namespace pryden::shared {

// The scene records addressed one by one as JSON: the camera, the lights and the volumes. Kind
// gives what differs (record type, routes, envelope key, repository operations, log texts).
//
//   GET    .../cameras                          the list ([{"Camera": {...}}], null when empty)
//   GET    .../cameras/{cameraId}/settings      one record
//   PUT    .../cameras/{cameraId}/settings      stores the JSON body (201); its id must be the path's
//   DELETE .../cameras/{cameraId}/settings      removes the record the id names (200), 404 otherwise
//
// Refusals: 404 for a nil scene, an unassigned id, another action word or an unknown scene; 400 for
// a body that is not JSON, is malformed or holds no record, or names another id; 500 when the
// repository refuses. Nothing is stored on any failure. No state of its own: one object serves
// every request of its routes concurrently.
template <typename Kind>
class RecordRestEndpoint final : public RecordEndpointBase {
public:
  explicit RecordRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                              std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

private:
  web::http::http_response handleGet(const RestRouteResult& route) override;
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                     UploadManager& uploads) override;
  web::http::http_response handleDelete(const RestRouteResult& route) override;
};

struct CameraRecordKind;
struct LightRecordKind;
struct VolumeRecordKind;

extern template class RecordRestEndpoint<CameraRecordKind>;
extern template class RecordRestEndpoint<LightRecordKind>;
extern template class RecordRestEndpoint<VolumeRecordKind>;

// "/pryden/v1/scenes/{sceneId}/cameras" and ".../cameras/{cameraId}/{action}"; the one camera.
using CameraRestEndpoint = RecordRestEndpoint<CameraRecordKind>;
// "/pryden/v1/scenes/{sceneId}/lights" and ".../lights/{lightId}/{action}".
using LightRestEndpoint = RecordRestEndpoint<LightRecordKind>;
// "/pryden/v1/scenes/{sceneId}/volumes" and ".../volumes/{volumeId}/{action}".
using VolumeRestEndpoint = RecordRestEndpoint<VolumeRecordKind>;

// Each record kind's request data: the method and an empty payload.
using CameraRequestData = AsyncRequestData;
using LightRequestData = AsyncRequestData;
using VolumeRequestData = AsyncRequestData;

}  // namespace pryden::shared
