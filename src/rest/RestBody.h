#pragma once

#include <cstdint>
#include <string>

#include <cpprest/json.h>

namespace web::http {
class http_request;
}

namespace pryden::shared {

// A read JSON body: status 0 and the value, or the status to answer with the reason (the JSON
// parser's own message for malformed text).
struct JsonBody {
  int status = 0;
  web::json::value value;
  std::string reason;
};

// Reads a request's JSON body for an endpoint: 415 unless the content type names
// "application/json", 413 past maxBytes (checked while reading, so a body sent without a length is
// bounded too), 400 for text that is not JSON. Logs the reason.
JsonBody readJsonBody(web::http::http_request& request, std::uint64_t maxBytes);

}  // namespace pryden::shared
