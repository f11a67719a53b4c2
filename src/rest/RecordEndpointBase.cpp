/*
 * Creates the data object for a request and passes the request on to the subclass handler for its
 * method. Only PUT receives the request and the uploads; GET and DELETE work from the route alone.
 */
#include "rest/RecordEndpointBase.h"

#include <cpprest/http_msg.h>

namespace pryden::shared {

std::shared_ptr<AsyncRequestData> RecordEndpointBase::createRequestData(AsyncRequestData::Type type) {
  return std::make_shared<AsyncRequestData>(type);
}

web::http::http_response RecordEndpointBase::handleRequest(const AsyncRequestData::Type& type,
                                                           web::http::http_request& request,
                                                           const RestRouteResult& route, UploadManager& uploads,
                                                           const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(route);
    case AsyncRequestData::Type::Put: return handlePut(request, route, uploads);
    case AsyncRequestData::Type::Delete: return handleDelete(route);
    // POST passes the listener's method check and ends here. Being other than 404, this answer
    // also stops the search through further routes.
    default: return web::http::http_response(405);
  }
}

}  // namespace pryden::shared
