#pragma once

#include <memory>

#include "rest/AsyncRequestData.h"

// Declared only: endpoints that touch requests include cpprest in their own .cpp files.
namespace web::http {
class http_request;
class http_response;
}  // namespace web::http

namespace pryden::shared {

class RestRouteResult;
class UploadManager;

// Base of every REST endpoint. One object serves every request to its route, on the listener's
// threads and concurrently, for the life of the listener; whatever it shares between requests it
// guards itself.
class RestEndpointInterface {
public:
  virtual ~RestEndpointInterface() = default;

  // Data for one request, kept alive until its reply has been sent; empty when none is needed.
  virtual std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type type) = 0;

  // The response to send; the endpoint never replies itself. Status 404 declines the request, and
  // the listener offers it to the next matching route. A RestRequestError thrown here is answered
  // 400 with its reason; any other exception 500.
  virtual web::http::http_response handleRequest(const AsyncRequestData::Type& type,
                                                 web::http::http_request& request,
                                                 const RestRouteResult& route, UploadManager& uploads,
                                                 const std::shared_ptr<AsyncRequestData>& data) = 0;
};

}  // namespace pryden::shared
