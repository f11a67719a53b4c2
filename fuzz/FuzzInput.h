#pragma once

// Shared helpers of the fuzz targets: a body is poured into a receiving stream buffer in pieces,
// as the HTTP layer does, and every invariant breach ends the run with a clear line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <streambuf>
#include <vector>

#include <cpprest/http_msg.h>

#include "logging/LogWorker.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/StreambufferInterface.h"

namespace kalvo::fuzz {

#define FUZZ_REQUIRE(condition)                                                             \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

// Records are logged through a worker without sinks: the formatting runs, nothing is printed.
inline void quietLogging() {
  static const bool started = [] {
    quillo::logging::LogWorker::start();
    return true;
  }();
  (void)started;
}

// Writes `size` bytes in pieces of `piece` bytes; answers how many the stream accepted.
inline std::size_t pour(std::streambuf& stream, const std::uint8_t* data, std::size_t size, std::size_t piece) {
  std::size_t accepted = 0;
  while (accepted < size) {
    const std::size_t step = piece < size - accepted ? piece : size - accepted;
    const auto put = stream.sputn(reinterpret_cast<const char*>(data + accepted), static_cast<std::streamsize>(step));
    accepted += static_cast<std::size_t>(put);
    stream.pubsync();
    if (static_cast<std::size_t>(put) < step) {
      break;
    }
  }
  return accepted;
}

// How a body reaches the receiving stream.
enum class Route { Pour, HttpRequest, HttpResponse };

// An in-memory HTTP message holding `body`, as the REST layer hands it over.
inline web::http::http_request bodyRequest(const std::uint8_t* body, std::size_t size) {
  web::http::http_request request(web::http::methods::PUT);
  request.set_body(std::vector<unsigned char>(body, body + size));
  request.headers().set_content_type("application/octet-stream");
  return request;
}
inline web::http::http_response bodyResponse(const std::uint8_t* body, std::size_t size) {
  web::http::http_response response(web::http::status_codes::OK);
  response.set_body(std::vector<unsigned char>(body, body + size));
  response.headers().set_content_type("application/octet-stream");
  return response;
}

// Pours `body` into `stream` and completes the receive; answers whether the stream took it as
// complete, which it may only do when it accepted the body whole.
inline bool pourAndComplete(pryden::shared::StreambufferInterface& stream, const std::uint8_t* body, std::size_t size,
                            std::size_t piece) {
  const auto accepted = pour(stream, body, size, piece);
  const bool isComplete = stream.completeReceive();
  FUZZ_REQUIRE(!isComplete || accepted == size);
  return isComplete;
}

// Receives `body` into `stream` along `route` (poured in pieces of `piece` bytes, or read through
// a StreamSerializer from an HTTP message); answers whether the stream took it as complete.
inline bool receive(const std::shared_ptr<pryden::shared::StreambufferInterface>& stream, const std::uint8_t* body,
                    std::size_t size, std::size_t piece, Route route) {
  switch (route) {
    case Route::HttpRequest: {
      pryden::shared::StreamSerializer serializer(stream);
      return serializer.readHttpRequest(bodyRequest(body, size));
    }
    case Route::HttpResponse: {
      pryden::shared::StreamSerializer serializer(stream);
      return serializer.readHttpResponse(bodyResponse(body, size));
    }
    case Route::Pour: break;
  }
  return pourAndComplete(*stream, body, size, piece);
}

}  // namespace kalvo::fuzz
