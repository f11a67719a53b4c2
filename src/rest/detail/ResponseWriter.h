#pragma once

#include <chrono>

namespace web::http {
class http_response;
}

namespace pryden::shared::detail {

class ConnectionSocket;

// How one response goes on the wire.
struct ResponseFraming {
  // 10 or 11, as the request.
  unsigned httpVersion = 11;
  // Announce that the connection ends after this response.
  bool isClosing = false;
  std::chrono::milliseconds sendTimeout{30000};
};

// Writes a response an endpoint returned: status line, its headers (the framing ones are the
// transport's: "Content-Length", "Transfer-Encoding", "Connection"), and its body read from the
// body stream as it goes out, in place where the stream holds its bytes in memory. A body of known
// length is sent with it; one of unknown length in chunks (HTTP/1.1) or up to the connection's end.
// False when the response could not be sent whole (the client went away or stalled, or the body
// failed or was shorter than its length): the connection must not be used again.
// `mustClose` is set when the body's framing needs the connection to end after it.
[[nodiscard]] bool writeResponse(ConnectionSocket& socket, web::http::http_response& response,
                                 const ResponseFraming& framing, bool& mustClose);

// A response of the transport's own (refusals before any endpoint ran): status and no body.
[[nodiscard]] bool writeStatus(ConnectionSocket& socket, int status, const ResponseFraming& framing);

}  // namespace pryden::shared::detail
