#pragma once

// The one place where binary bodies meet cpprestsdk's messages, so that the serializers' headers
// and most of their sources stay free of its expensive headers.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

namespace web::http {
class http_request;
class http_response;
}  // namespace web::http

namespace pryden::shared {
class StreambufferInterface;
}

namespace pryden::shared::detail {

inline constexpr const char* octetStreamContentType = "application/octet-stream";

// The message's "Content-Type" header as sent; empty when there is none.
std::string getContentType(const web::http::http_request& request);
std::string getContentType(const web::http::http_response& response);

// Writes the whole body into `target` and blocks until the body has ended: bytes the message
// already holds in memory are handed over in place with sputn, bytes still to come are read
// straight into the memory regions the target exposes. A message without a body gives zero bytes. False when reading the
// body failed or `target` refused a byte (a rejected header, or more bytes than announced); the
// reason is logged. Does not call completeReceive.
[[nodiscard]] bool readBody(const web::http::http_request& request, StreambufferInterface& target);
[[nodiscard]] bool readBody(const web::http::http_response& response, StreambufferInterface& target);

// The whole body in memory, blocking until it has ended; a message without a body gives no bytes.
// The buffer starts small and grows with the bytes that arrive. Nothing (logged) when reading the
// body failed or it holds more than `maxBytes`: the bytes are counted as they arrive, so an
// oversized body is refused before it is all in memory.
std::optional<std::vector<std::uint8_t>> readBodyBytes(const web::http::http_request& request, std::uint64_t maxBytes);
std::optional<std::vector<std::uint8_t>> readBodyBytes(const web::http::http_response& response,
                                                       std::uint64_t maxBytes);

// Sets `bytes` as the body, content type "application/octet-stream".
void setBody(web::http::http_request& request, std::vector<std::uint8_t> bytes);
void setBody(web::http::http_response& response, std::vector<std::uint8_t> bytes);

// Sets `source` as the body, content type "application/octet-stream". The body is read from
// `source` until it answers end-of-file, when the HTTP layer sends the message; the body holds
// `source` alive until then. With `length` the message says how long the body is (else it goes
// in chunks, which the REST listener refuses).
void setBody(web::http::http_request& request, std::shared_ptr<std::streambuf> source,
             std::optional<std::uint64_t> length = std::nullopt);
void setBody(web::http::http_response& response, std::shared_ptr<std::streambuf> source,
             std::optional<std::uint64_t> length = std::nullopt);

// Sets `bytes` in place as the body (a part of a large payload, from getRangeBuffer), content
// type "application/octet-stream" and its exact length. `owner` is whatever keeps the bytes alive
// (the record's array); the body holds it until the HTTP layer has read the bytes.
void setBody(web::http::http_request& request, std::span<const std::uint8_t> bytes,
             std::shared_ptr<const void> owner);
void setBody(web::http::http_response& response, std::span<const std::uint8_t> bytes,
             std::shared_ptr<const void> owner);

}  // namespace pryden::shared::detail
