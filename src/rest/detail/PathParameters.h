#pragma once

#include <vector>

#include "rest/RestRoute.h"
#include "rest/RestRouteResult.h"

namespace web::http {
class http_request;
}

namespace pryden::shared::detail {

// The placeholders of the first of the routes whose template matches the request's path, and
// nothing from its query: the listener's route result fills a placeholder the matched template
// lacks from the query, so "/scenes?sceneId=..." would otherwise name a scene its path does not.
// An empty result when no template matches.
RestRouteResult matchRequestPath(const web::http::http_request& request, const std::vector<RestRoute>& routes);

}  // namespace pryden::shared::detail
