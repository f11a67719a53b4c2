#pragma once

#include <memory>

#include "rest/ApplicationRepositoryGate.h"
#include "rest/MeshRestEndpoint.h"
#include "rest/RestListenerOptions.h"

namespace pryden::shared {

class RestRouter;

// Registers the scene-record routes in the program's route-table order (render settings, then the
// list and record templates of lights, volumes, cameras, meshes, instances and materials) with one
// endpoint object per template, all sharing the gate. The scene's own routes, which also match some of these paths and decline with 404, may
// come before or after. JSON bodies are read up to `maxJsonBodyBytes` (the listener's own cap).
void addRecordRoutes(RestRouter& router, const std::shared_ptr<const ApplicationRepositoryGate>& repository,
                     MeshRestEndpoint::BaseUrlAccess baseUrl,
                     std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

}  // namespace pryden::shared
