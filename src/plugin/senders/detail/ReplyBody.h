#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace web::http {
class http_request;
class http_response;
}  // namespace web::http
namespace web::json {
class value;
}

namespace pryden::shared::detail {

class BoundedReplyBuffer;

// Where a request's reply body goes while it arrives: into memory, up to a bound. A body that
// would pass the bound ends the exchange there, so no reply can make the sender hold more than
// that (the HTTP client would otherwise keep downloading it in the background whoever reads it).
// Made for one request, before it is sent; read on the thread that sent it.
class ReplyBody {
public:
  // JSON replies up to the REST interface's own default cap for JSON bodies.
  static constexpr std::uint64_t maxJsonBytes = std::uint64_t{64} << 20;

  // Makes the body of `request`'s reply come here.
  explicit ReplyBody(web::http::http_request& request, std::uint64_t maxBytes = maxJsonBytes);
  ~ReplyBody();
  ReplyBody(const ReplyBody&) = delete;
  ReplyBody& operator=(const ReplyBody&) = delete;

  // Blocks until the whole body of `response` has arrived. Nothing, with the reason, when it broke
  // off or would pass the bound.
  std::optional<std::string> text(const web::http::http_response& response, std::string& reason) const;
  // The body as a JSON document. False, with the reason, unless the reply says it is JSON
  // ("application/json" and its kin, parameters allowed) and the whole body parses.
  [[nodiscard]] bool json(const web::http::http_response& response, web::json::value& document,
                          std::string& reason) const;

private:
  std::shared_ptr<BoundedReplyBuffer> m_buffer;
  std::uint64_t m_maxBytes;
};

}  // namespace pryden::shared::detail
