#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <cpprest/http_msg.h>

#include "rest/AsyncRequestData.h"

namespace pryden::shared::detail {

// One request as the transport received it: the head parsed and checked against the transport's
// limits, the body still on the connection (read through the request's body stream).
struct IncomingRequest {
  web::http::http_request request;
  // The host an absolute-form target ("http://host:port/path") names; empty for a plain path.
  std::string targetAuthority;
  bool hasAbsoluteTarget = false;
  // The body's length (every request with a body has one).
  std::uint64_t contentLength = 0;
};

// What the transport sends back.
struct RequestAnswer {
  web::http::http_response response{500};
  // Holds what the response body is read from; kept until the response has gone out.
  std::shared_ptr<AsyncRequestData> data;
  // A refusal decided from the head: the body is not read, and the connection ends after the answer.
  bool isRefusal = false;
};

// Runs on the connection's own thread, once per request.
using RequestHandler = std::function<RequestAnswer(IncomingRequest&)>;

}  // namespace pryden::shared::detail
