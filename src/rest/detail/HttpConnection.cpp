#include "rest/detail/HttpConnection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "logging/Log.h"
#include "rest/detail/IConnectionSlot.h"
#include "rest/detail/RequestBody.h"
#include "rest/detail/RequestHeadReader.h"
#include "rest/detail/ResponseWriter.h"
#include "rest/detail/StopSignal.h"

namespace pryden::shared::detail {

using Clock = ConnectionSocket::Clock;

namespace {

// What one receive asks for while a head arrives. The input buffer starts at this size and grows
// with the bytes that arrive, up to the header limit and one such piece: a connection costs what
// its client sends, never what the limit would allow.
constexpr std::size_t receivePieceBytes = std::size_t{16} << 10;
// The rest of a body no endpoint read is received and dropped up to this size, so the connection
// can serve the next request; a longer rest ends the connection instead.
constexpr std::uint64_t drainableBodyBytes = std::uint64_t{64} << 10;
// How long a closing connection waits for its client to stop sending.
constexpr std::chrono::milliseconds lingerTime{2000};

// The answer of a request whose handler failed: nothing more of the connection is trusted.
RequestAnswer failedAnswer() {
  RequestAnswer answer;
  answer.response = web::http::http_response(500);
  answer.isRefusal = true;
  return answer;
}

}  // namespace

HttpConnection::HttpConnection(int descriptor, const HttpLimits& limits, const StopSignal& stop,
                               const RequestHandler& handler, const std::string& listenerPath, IConnectionSlot* slot)
    : m_socket(descriptor, stop),
      m_slot(slot),
      m_limits(limits),
      m_stop(stop),
      m_handler(handler),
      m_listenerPath(listenerPath) {}

HttpConnection::~HttpConnection() {
  // Before the socket member closes the descriptor, so the transport never shuts down a number
  // the system may have handed out again.
  if (m_slot != nullptr) {
    m_slot->release();
  }
}

void HttpConnection::run() {
  // A client that connects and sends nothing is held to the header time-out, not the idle one.
  Clock::time_point firstByteDeadline = Clock::now() + m_limits.headerTimeout;
  while (!m_stop.isRaised()) {
    if (!serveOne(firstByteDeadline)) {
      return;
    }
    firstByteDeadline = Clock::now() + m_limits.idleTimeout;
  }
}

ConnectionSocket::Status HttpConnection::receiveInput(Clock::time_point deadline) {
  if (m_end == m_input.size() && m_begin > 0) {
    std::memmove(m_input.data(), m_input.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  if (m_end == m_input.size()) {
    const std::size_t limit = m_limits.maxHeaderBytes > SIZE_MAX - receivePieceBytes
                                  ? SIZE_MAX
                                  : m_limits.maxHeaderBytes + receivePieceBytes;
    if (m_input.size() >= limit) {
      // Only a head past the header limit fills the buffer; the parser refuses it before.
      return ConnectionSocket::Status::Failed;
    }
    const std::size_t doubled = m_input.size() > limit / 2 ? limit : m_input.size() * 2;
    m_input.resize(std::max(doubled, std::min(limit, receivePieceBytes)));
  }
  const auto got = m_socket.readSome(m_input.data() + m_end, m_input.size() - m_end, deadline);
  m_end += got.bytes;
  return got.status;
}

void HttpConnection::refuse(int status, unsigned httpVersion, bool isBodyComing) {
  ResponseFraming framing;
  framing.httpVersion = httpVersion;
  framing.isClosing = true;
  framing.sendTimeout = m_limits.sendTimeout;
  if (writeStatus(m_socket, status, framing)) {
    const bool isInputLeft = isBodyComing || m_begin != m_end || m_socket.hasUnreadInput();
    m_socket.finish(isInputLeft ? lingerTime : std::chrono::milliseconds(0));
  }
}

bool HttpConnection::serveOne(Clock::time_point firstByteDeadline) {
  if (m_begin == m_end) {
    m_begin = m_end = 0;
    if (m_slot != nullptr) {
      m_slot->becomeIdle();
    }
    const auto status = receiveInput(firstByteDeadline);
    if (status != ConnectionSocket::Status::Done) {
      // An idle connection, or one the client ended between requests (or the transport closed to
      // make room for another): closed without a word.
      return false;
    }
    if (m_slot != nullptr && !m_slot->beginRequest()) {
      return false;
    }
  }
  const Clock::time_point headDeadline = Clock::now() + m_limits.headerTimeout;

  RequestHeadReader reader(m_limits);
  HeadReading reading;
  for (;;) {
    reading = reader.read(std::string_view(m_input.data() + m_begin, m_end - m_begin));
    if (reading.state == HeadReading::State::Complete) {
      break;
    }
    if (reading.state == HeadReading::State::Refused) {
      LOG(WARNING) << reading.reason;
      refuse(reading.status, reading.head.version, reading.isBodyComing);
      return false;
    }
    const auto status = receiveInput(headDeadline);
    if (status == ConnectionSocket::Status::TimedOut) {
      LOG(WARNING) << "[REST] request header not complete within " << m_limits.headerTimeout.count()
                   << " ms; answered 408";
      refuse(408, 11);
      return false;
    }
    if (status != ConnectionSocket::Status::Done) {
      return false;
    }
  }
  m_begin += reading.consumed;
  const RequestHead& head = reading.head;
  const unsigned version = head.version;
  const std::uint64_t length = head.contentLength;
  const bool expectsContinue = head.expectsContinue;

  IncomingRequest incoming{web::http::http_request(web::http::method(head.method)), head.targetAuthority,
                           head.hasAbsoluteTarget, length};
  auto& request = incoming.request;
  try {
    request.set_request_uri(web::uri(head.target));
  } catch (const std::exception&) {
    LOG(WARNING) << "[REST] refused request target '" << quotedClientText(head.target) << "'";
    refuse(400, version, length > 0);
    return false;
  }
  for (const auto& [name, value] : head.fields) {
    request.headers().add(name, value);
  }
  request._get_impl()->_set_listener_path(m_listenerPath);

  const std::size_t earlyCount =
      static_cast<std::size_t>(std::min<std::uint64_t>(m_end - m_begin, length));
  bool hasSentContinue = false;
  auto body = std::make_shared<RequestBody>(
      m_socket, std::span<const char>(m_input.data() + m_begin, earlyCount), length,
      BodyPace{m_limits.bodyTimeout, m_limits.minBodyBytesPerSecond, m_limits.bodyRateWindow},
      [this, expectsContinue, version, &hasSentContinue]() {
        if (!expectsContinue || version == 10) {
          return true;
        }
        hasSentContinue = true;
        static constexpr std::string_view go = "HTTP/1.1 100 Continue\r\n\r\n";
        return m_socket.writeAll(go.data(), go.size(), m_limits.sendTimeout).status ==
               ConnectionSocket::Status::Done;
      });
  m_begin += earlyCount;
  request._get_impl()->set_instream(RequestBody::openStream(body));
  // The library's extract_json() and kin wait for a body it received itself, which would be
  // forever: they fail at once instead, and endpoints read through body().
  request._get_impl()->_complete(
      0, std::make_exception_ptr(std::logic_error("a request body is read through request.body()")));

  RequestAnswer answer;
  try {
    answer = m_handler(incoming);
  } catch (const std::exception& error) {
    LOG(WARNING) << "[REST] the request for '" << quotedClientText(request.request_uri().path())
                 << "' failed: " << error.what() << "; answered 500";
    answer = failedAnswer();
  } catch (...) {
    LOG(WARNING) << "[REST] the request for '" << quotedClientText(request.request_uri().path())
                 << "' failed; answered 500";
    answer = failedAnswer();
  }

  switch (body->state()) {
    case RequestBody::State::TimedOut:
      LOG(WARNING) << "[REST] the body of " << quotedClientText(request.request_uri().path()) << " stalled for more than "
                   << m_limits.bodyTimeout.count() << " ms after " << (length - body->remaining()) << " of " << length
                   << " bytes; answered 408";
      body->detach();
      refuse(408, version);
      return false;
    case RequestBody::State::TooSlow:
      LOG(WARNING) << "[REST] the body of " << quotedClientText(request.request_uri().path()) << " arrived at "
                   << body->lastRate() << " bytes a second over " << m_limits.bodyRateWindow.count()
                   << " ms, less than the " << m_limits.minBodyBytesPerSecond << " required, after "
                   << (length - body->remaining()) << " of " << length << " bytes; answered 408";
      body->detach();
      refuse(408, version, true);
      return false;
    case RequestBody::State::Broken:
      LOG(WARNING) << "[REST] the client of " << quotedClientText(request.request_uri().path())
                   << " went away inside the body, after " << (length - body->remaining()) << " of " << length
                   << " bytes";
      body->detach();
      return false;
    case RequestBody::State::Stopped: body->detach(); return false;
    default: break;
  }

  // The client may hold back its body until told to go on; a body never asked for is never
  // waited for either.
  const bool isBodyWithheld = expectsContinue && !hasSentContinue && body->remaining() > 0;
  const bool keepsAlive = head.keepsAlive && !answer.isRefusal && !isBodyWithheld &&
                          body->remaining() <= drainableBodyBytes && !m_stop.isRaised();
  ResponseFraming framing;
  framing.httpVersion = version;
  framing.isClosing = !keepsAlive;
  framing.sendTimeout = m_limits.sendTimeout;
  bool mustClose = false;
  const bool isSent = writeResponse(m_socket, answer.response, framing, mustClose);
  if (isSent && answer.data) {
    answer.data->resetPayload();
  }
  answer.data.reset();
  if (!isSent) {
    body->detach();
    return false;
  }
  if (mustClose) {
    const bool isInputLeft = body->remaining() > 0 || m_begin != m_end || m_socket.hasUnreadInput();
    body->detach();
    m_socket.finish(isInputLeft ? lingerTime : std::chrono::milliseconds(0));
    return false;
  }
  const bool isDrained = body->discardRest(drainableBodyBytes);
  body->detach();
  return isDrained;
}

}  // namespace pryden::shared::detail
