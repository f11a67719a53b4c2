/*
 * Puts a web response on the socket in the order status line, headers, framing lines, body. The
 * endpoint's headers are scanned first because a declared length decides the framing: a fixed
 * length, chunks, or the end of the connection. That choice then steers how the body stream is
 * drained, with BodySender adding chunk framing where needed and counting the payload so that a
 * short body is noticed. A bare status with no body takes a separate, simpler path that shares the
 * line builders.
 */
#include "rest/detail/ResponseWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/beast/http/status.hpp>
#include <cpprest/http_msg.h>

#include "logging/Log.h"
#include "rest/detail/ConnectionSocket.h"
#include "rest/detail/DecimalText.h"

namespace pryden::shared::detail {

namespace {

// Bodies up to this size go out in one send with the head.
constexpr std::size_t inlineBodyBytes = std::size_t{16} << 10;
// Also caps a chunk when the length is unknown, even if the stream offers a larger block from
// memory.
constexpr std::size_t readPieceBytes = std::size_t{256} << 10;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many bytes of b as a has. The unsigned
  // parameters matter: std::tolower is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Headers named here are dropped from the endpoint's set, so the client never sees two conflicting
// framings.
bool isFramingHeader(std::string_view name) {
  return equalsIgnoringCase(name, "Content-Length") || equalsIgnoringCase(name, "Transfer-Encoding") ||
         equalsIgnoringCase(name, "Connection");
}

// Statuses that never carry a body, nor a length for one.
bool isBodiless(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

std::string statusLine(int status, const std::string& reason, unsigned version) {
  std::string line = version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  line += std::to_string(status);
  line += ' ';
  // An empty reason, or one with a line break that would end the status line early, is replaced by
  // the standard text, such as "Not Found" for 404.
  if (!reason.empty() && reason.find_first_of("\r\n") == std::string::npos) {
    line += reason;
  } else {
    const auto text = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    line.append(text.data(), text.size());
  }
  line += "\r\n";
  return line;
}

// HTTP/1.1 connections persist by default, so silence is enough there; an HTTP/1.0 client has to
// be told that the connection stays open.
std::string connectionLine(const ResponseFraming& framing) {
  if (framing.isClosing) {
    return "Connection: close\r\n";
  }
  return framing.httpVersion == 10 ? "Connection: keep-alive\r\n" : "";
}

// The size is in hexadecimal as chunked coding requires: 262144 bytes give "40000". A 64-bit size
// needs at most 16 digits, so the buffer also has room for the line break and the terminator.
std::string chunkHead(std::size_t size) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%zx\r\n", size);
  return std::string(text, static_cast<std::size_t>(length));
}

// Sends the body's bytes as they come from its stream; false on a write or read failure.
class BodySender {
public:
  BodySender(ConnectionSocket& socket, const ResponseFraming& framing, bool isChunked)
      : m_socket(socket), m_framing(framing), m_isChunked(isChunked) {}

  bool send(const std::uint8_t* bytes, std::size_t size) {
    // A chunk of size zero would mean the end of the body, so an empty piece writes nothing.
    if (size == 0) {
      return true;
    }
    if (m_isChunked) {
      const std::string head = chunkHead(size);
      if (!put(head.data(), head.size(), true) || !put(bytes, size, true) || !put("\r\n", 2, true)) {
        return false;
      }
    } else if (!put(bytes, size, false)) {
      return false;
    }
    // Counts payload only, without chunk heads and line breaks, so it can be compared with the
    // declared length.
    m_sent += size;
    return true;
  }
  // Writes the zero-sized last chunk. It must be called only after the whole body went out, since
  // it tells the client that the body is complete.
  bool end() { return !m_isChunked || put("0\r\n\r\n", 5, false); }
  std::uint64_t sent() const { return m_sent; }

private:
  bool put(const void* bytes, std::size_t size, bool more) {
    return m_socket.writeAll(bytes, size, m_framing.sendTimeout, more).status == ConnectionSocket::Status::Done;
  }

  ConnectionSocket& m_socket;
  const ResponseFraming& m_framing;
  bool m_isChunked;
  std::uint64_t m_sent = 0;
};

}  // namespace

bool writeResponse(ConnectionSocket& socket, web::http::http_response& response, const ResponseFraming& given,
                   bool& mustClose) {
  // A copy, because the body's framing may turn isClosing on below.
  ResponseFraming framing = given;
  const int status = static_cast<int>(response.status_code());
  std::optional<std::uint64_t> length;
  std::string head = statusLine(status, response.reason_phrase(), framing.httpVersion);
  for (const auto& [name, value] : response.headers()) {
    if (equalsIgnoringCase(name, "Content-Length")) {
      // The length is kept although the header itself is skipped; it is written again further down
      // from the parsed number. Without one, the body counts as being of unknown length.
      length = parseDecimal(std::string_view(value));
    }
    if (isFramingHeader(name)) {
      continue;
    }
    // A line break inside a value would let it start a header (or a body) of its own.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      LOG(WARNING) << "[REST] response header '" << name << "' not sent: it holds a line break";
      continue;
    }
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }

  auto body = response.body();
  const bool hasBody = body.is_valid() && !isBodiless(status);
  const bool isChunked = hasBody && !length && framing.httpVersion != 10;
  if (hasBody && !length && !isChunked) {
    // An HTTP/1.0 client learns where a body of unknown length ends from the connection's end.
    framing.isClosing = true;
  }
  mustClose = framing.isClosing;
  head += connectionLine(framing);
  // The order of the cases matters: a bodiless status gets no framing line, while any other
  // response without a body states a length of 0, whatever its headers declared. With neither
  // chunks nor a length, the closing connection marks the end.
  if (isBodiless(status)) {
  } else if (isChunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (length || !hasBody) {
    head += "Content-Length: " + std::to_string(hasBody ? *length : 0) + "\r\n";
  }
  head += "\r\n";
  if (!hasBody || (length && *length == 0)) {
    return socket.writeAll(head.data(), head.size(), framing.sendTimeout).status == ConnectionSocket::Status::Done;
  }

  BodySender sender(socket, framing, isChunked);
  try {
    auto source = body.streambuf();
    std::uint8_t* held = nullptr;
    std::size_t heldCount = 0;
    // A small body held in memory goes out with the head in one piece.
    if (!isChunked && length && *length <= inlineBodyBytes && source.acquire(held, heldCount) && heldCount == *length) {
      head.append(reinterpret_cast<const char*>(held), heldCount);
      source.release(held, heldCount);
      return socket.writeAll(head.data(), head.size(), framing.sendTimeout).status == ConnectionSocket::Status::Done;
    }
    if (held != nullptr) {
      // Releasing zero bytes gives the block back without moving the read position, so the loop
      // starts at the body's first byte.
      source.release(held, 0);
    }
    if (socket.writeAll(head.data(), head.size(), framing.sendTimeout, true).status != ConnectionSocket::Status::Done) {
      return false;
    }
    std::vector<std::uint8_t> piece;
    for (;;) {
      if (length && sender.sent() >= *length) {
        break;
      }
      // Never asks for more than the declared length has left. With 600 KiB read through the
      // buffer in full pieces, the steps are 256, 256 and 88 KiB; surplus bytes in the stream are
      // not sent.
      const std::uint64_t wanted = length ? *length - sender.sent() : readPieceBytes;
      // A successful acquire with no bytes means the end of the stream; a refused one means that
      // the stream can't lend its memory now, and the bytes are copied through the buffer instead.
      if (source.acquire(held, heldCount)) {
        if (heldCount == 0) {
          break;
        }
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(heldCount, wanted));
        const bool isSent = sender.send(held, step);
        // Released before the result is looked at, so the block is given back after a failed send
        // too. Only the bytes handed to the sender are consumed; the rest is offered again in the
        // next round.
        source.release(held, step);
        if (!isSent) {
          return false;
        }
        continue;
      }
      piece.resize(readPieceBytes);
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), wanted));
      // Blocks until the read is done and rethrows its failure, which the handler below turns into
      // false.
      const std::size_t got = source.getn(piece.data(), step).get();
      if (got == 0) {
        break;
      }
      if (!sender.send(piece.data(), got)) {
        return false;
      }
    }
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] the body of a " << status << " response failed while it was sent: " << error.what();
    return false;
  }
  // If the stream ends after 400 of 1000 declared bytes, the client still waits for 600, and bytes
  // of a next response would be taken for them.
  if (length && sender.sent() != *length) {
    LOG(WARNING) << "[REST] the body of a " << status << " response ended after " << sender.sent() << " of its "
                 << *length << " bytes";
    return false;
  }
  return sender.end();
}

bool writeStatus(ConnectionSocket& socket, int status, const ResponseFraming& framing) {
  std::string head = statusLine(status, {}, framing.httpVersion);
  head += connectionLine(framing);
  if (status == 503) {
    head += "Retry-After: 1\r\n";
  }
  head += "Content-Length: 0\r\n\r\n";
  return socket.writeAll(head.data(), head.size(), framing.sendTimeout).status == ConnectionSocket::Status::Done;
}

}  // namespace pryden::shared::detail
