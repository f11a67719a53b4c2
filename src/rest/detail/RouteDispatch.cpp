/*
 * Tries the matching endpoints one after another until one gives an answer other than 404. Each
 * attempt gets its own route and request data, and the data travels back with the response it
 * belongs to.
 */
#include "rest/detail/RouteDispatch.h"

#include "logging/Log.h"
#include "rest/RestRequestError.h"

namespace pryden::shared::detail {

using web::http::http_response;

RoutedResponse routeRequest(const RestRouter& router, AsyncRequestData::Type type, const std::u16string& path,
                            web::http::http_request& request, UploadManager& uploads) {
  for (auto& [matched, endpoint] : router.findRoutes(path)) {
    if (!matched.isMatch() || endpoint == nullptr) {
      continue;
    }
    // Copied so that the query parameters are added to this attempt's route and not to the
    // router's result.
    RestRouteResult route = matched;
    RoutedResponse routed;
    try {
      routed.data = endpoint->createRequestData(type);
      route.addQueryParameters(request);
      routed.response = endpoint->handleRequest(type, request, route, uploads, routed.data);
    } catch (const RestRequestError& error) {
      LOG(WARNING) << "[REST] bad request for " << request.request_uri().path() << ": " << error.what();
      // The null data drops whatever the endpoint had prepared, as this response has no body to
      // read from it.
      return {http_response(400), nullptr};
    } catch (const std::exception& error) {
      LOG(WARNING) << "[REST] endpoint failed on " << request.request_uri().path() << ": " << error.what();
      return {http_response(500), nullptr};
    } catch (...) {
      LOG(WARNING) << "[REST] endpoint failed on " << request.request_uri().path();
      return {http_response(500), nullptr};
    }
    if (routed.response.status_code() != 404) {
      return routed;
    }
  }
  return {};
}

}  // namespace pryden::shared::detail
