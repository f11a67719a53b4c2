#pragma once

#include <memory>
#include <string>

#include <cpprest/http_msg.h>

#include "rest/AsyncRequestData.h"
#include "rest/RestRouter.h"

namespace pryden::shared::detail {

// What the routes answered one request. The request data holds what the response body is read
// from: keep it until the response has been sent.
struct RoutedResponse {
  web::http::http_response response{404};
  std::shared_ptr<AsyncRequestData> data;
};

// Offers the request to every route matching `path` in registration order and answers with the
// first response other than 404 (a bare 404 when every endpoint declines). An endpoint that throws
// RestRequestError is answered 400, any other exception 500, both logged; no later route is tried.
RoutedResponse routeRequest(const RestRouter& router, AsyncRequestData::Type type, const std::u16string& path,
                            web::http::http_request& request, UploadManager& uploads);

}  // namespace pryden::shared::detail
