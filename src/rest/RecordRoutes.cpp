/*
 * Registers the URL patterns of the scene records with the router and ties each to the endpoint
 * class that serves it. Most kinds have a list pattern and a record pattern sharing one factory,
 * which addPair sets up; render settings and meshes are registered by hand. The router asks
 * matching routes in the order they were added, so a new pattern that overlaps one of these is
 * asked after it if added below.
 */
#include "rest/RecordRoutes.h"

#include "rest/InstanceRestEndpoint.h"
#include "rest/MaterialRestEndpoint.h"
#include "rest/RecordRestEndpoint.h"
#include "rest/RenderSettingRestEndpoint.h"
#include "rest/RestRoute.h"
#include "rest/RestRouter.h"

namespace pryden::shared {

namespace {

template <typename Endpoint>
void addPair(RestRouter& router, std::u16string_view listRoute, std::u16string_view recordRoute,
             const std::shared_ptr<const ApplicationRepositoryGate>& repository, std::uint64_t maxJsonBodyBytes) {
  // The lambda captures copies, since the router keeps it beyond this call and a captured
  // reference could dangle.
  router.addRouteFactory({RestRoute(listRoute), RestRoute(recordRoute)},
                         [repository, maxJsonBodyBytes] { return std::make_unique<Endpoint>(repository, maxJsonBodyBytes); });
}

}  // namespace

void addRecordRoutes(RestRouter& router, const std::shared_ptr<const ApplicationRepositoryGate>& repository,
                     MeshRestEndpoint::BaseUrlAccess baseUrl, std::uint64_t maxJsonBodyBytes) {
  // There is no list pattern for render settings, so a single endpoint object is made at once and
  // given to the router.
  router.addRoute(RestRoute(u"/pryden/v1/scenes/{sceneId}/renderSettings/{rendersettingId}/{action}"),
                  std::make_unique<RenderSettingRestEndpoint>(repository, maxJsonBodyBytes));
  addPair<LightRestEndpoint>(router, u"/pryden/v1/scenes/{sceneId}/lights",
                             u"/pryden/v1/scenes/{sceneId}/lights/{lightId}/{action}", repository, maxJsonBodyBytes);
  addPair<VolumeRestEndpoint>(router, u"/pryden/v1/scenes/{sceneId}/volumes",
                              u"/pryden/v1/scenes/{sceneId}/volumes/{volumeId}/{action}", repository, maxJsonBodyBytes);
  addPair<CameraRestEndpoint>(router, u"/pryden/v1/scenes/{sceneId}/cameras",
                              u"/pryden/v1/scenes/{sceneId}/cameras/{cameraId}/{action}", repository, maxJsonBodyBytes);
  // Written out because MeshRestEndpoint takes the base URL access where addPair would pass the
  // JSON body limit.
  router.addRouteFactory({RestRoute(u"/pryden/v1/scenes/{sceneId}/meshes"),
                          RestRoute(u"/pryden/v1/scenes/{sceneId}/meshes/{meshId}/{action}")},
                         [repository, baseUrl] { return std::make_unique<MeshRestEndpoint>(repository, baseUrl); });
  addPair<InstanceRestEndpoint>(router, u"/pryden/v1/scenes/{sceneId}/instances",
                                u"/pryden/v1/scenes/{sceneId}/instances/{instanceId}/{action}", repository, maxJsonBodyBytes);
  addPair<MaterialRestEndpoint>(router, u"/pryden/v1/scenes/{sceneId}/materials",
                                u"/pryden/v1/scenes/{sceneId}/materials/{materialId}/{action}", repository, maxJsonBodyBytes);
}

}  // namespace pryden::shared
