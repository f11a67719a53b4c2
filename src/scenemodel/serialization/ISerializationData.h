#pragma once

#include <cstdint>
#include <span>

#include "scenemodel/serialization/SerializationDataType.h"

namespace web::http {
class http_request;
class http_response;
}  // namespace web::http

namespace pryden::shared {

// An object that puts itself into the body of an HTTP request or response ("application/
// octet-stream") and fills itself from such a body. Reads block the calling thread until the
// body has been read; one object serves one transfer at a time.
class ISerializationData {
public:
  virtual ~ISerializationData() = default;

  // What the object carries: Undefined until set; after a read, what the read recognised.
  virtual SerializationDataType getDataType() const = 0;
  // Bytes of payload to send; 0 means there is nothing to send.
  virtual std::uint64_t getPayloadSize() const = 0;
  // The payload bytes [from, to) in place, to send a large payload in several parts; `to` beyond
  // the payload is cut to it. Empty when the object does not support it or the range is empty.
  // The bytes stay valid while the object and its record are unchanged.
  virtual std::span<const std::uint8_t> getRangeBuffer(std::uint64_t from, std::uint64_t to) const = 0;

  // Put the payload into the message body. False (logged) when there is nothing to send; no body
  // is set then.
  [[nodiscard]] virtual bool writeHttpResponse(web::http::http_response& response) = 0;
  [[nodiscard]] virtual bool writeHttpRequest(web::http::http_request& request) = 0;
  // Fill the object from the message body. True only for a complete, well-formed body.
  [[nodiscard]] virtual bool readHttpResponse(const web::http::http_response& response) = 0;
  [[nodiscard]] virtual bool readHttpRequest(const web::http::http_request& request) = 0;
};

}  // namespace pryden::shared
