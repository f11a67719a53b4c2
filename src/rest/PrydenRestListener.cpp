/*
 * Decides for each incoming request whether it may reach the routes, and starts and stops the
 * transport that delivers it. The transport calls answer on its connection threads; answer checks
 * the sender, then the method, the announced body length and the path, and only then hands the
 * request to the router. Each failed check returns a refusal without touching the body. The
 * connection threads read the port, options and router without a lock here, so these must be in
 * place before startListen and stay unchanged until tearDown.
 */
#include "rest/PrydenRestListener.h"

#include <cpprest/http_msg.h>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "rest/detail/DecimalText.h"
#include "rest/detail/HttpTransport.h"
#include "rest/detail/RequestGuard.h"
#include "rest/detail/RouteDispatch.h"

namespace pryden::shared {

using web::http::http_request;
using web::http::http_response;
using detail::IncomingRequest;
using detail::RequestAnswer;

namespace {

constexpr const char* allowedMethods = "GET, PUT, POST, DELETE";

// An answer decided from the head alone: the body is never read and the connection ends with it.
RequestAnswer refusal(int status) {
  RequestAnswer answer;
  answer.response = http_response(static_cast<web::http::status_code>(status));
  answer.isRefusal = true;
  return answer;
}

// Zero is the mark for a method that is not served, which answer turns into 405, so none of the
// four Type values used here may be zero.
int methodCode(const web::http::method& method) {
  if (method == web::http::methods::GET) {
    return static_cast<int>(AsyncRequestData::Type::Get);
  }
  if (method == web::http::methods::PUT) {
    return static_cast<int>(AsyncRequestData::Type::Put);
  }
  if (method == web::http::methods::POST) {
    return static_cast<int>(AsyncRequestData::Type::Post);
  }
  if (method == web::http::methods::DEL) {
    return static_cast<int>(AsyncRequestData::Type::Delete);
  }
  // Served by no endpoint: OPTIONS, TRACE (which must never echo the request), HEAD and the rest.
  return 0;
}

// A missing header and an empty one look the same in the result. Callers that must tell them
// apart, as for Origin and Sec-Fetch-Site, ask has() first.
std::string headerOrEmpty(const web::http::http_headers& headers, const char* name) {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string{} : found->second;
}

// "." and ".." pieces, also percent-encoded: no resource is named so, and a later decoding step
// must never turn one into a step up a folder tree.
bool hasDotSegment(const std::u16string& path) {
  for (const auto& piece : splitPath(path)) {
    std::u16string decoded;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      // Only an encoded dot is decoded, in either case of the hex digit; other escapes are copied
      // as they stand. The length test keeps both look-aheads inside the piece. So ".%2E" becomes
      // ".." and is caught, while "a%2eb" becomes "a.b" and passes.
      if (piece[i] == u'%' && i + 2 < piece.size() && piece[i + 1] == u'2' &&
          (piece[i + 2] == u'e' || piece[i + 2] == u'E')) {
        decoded += u'.';
        i += 2;
      } else {
        decoded += piece[i];
      }
    }
    if (decoded == u"." || decoded == u"..") {
      return true;
    }
  }
  return false;
}

}  // namespace

PrydenRestListener::PrydenRestListener(std::string_view uri, RestListenerOptions options)
    : m_options(options), m_uploads(options.uploads) {
  setUri(uri);
}

PrydenRestListener::~PrydenRestListener() {
  if (m_listening) {
    (void)tearDown();
  }
  m_transport.reset();
}

void PrydenRestListener::setUri(std::string_view uriText) {
  // Connection threads read m_port and m_path's transport uses the old address, so listening ends
  // before either changes.
  if (m_listening) {
    (void)tearDown();
  }
  // Throws on text that is not a valid URI. The port and path are assigned only afterwards, so
  // they keep their old values then, but a running listener has already been torn down.
  const web::uri uri{std::string(uriText)};
  const std::string host = uri.host();
  LOG_IF(WARNING, host != "localhost" && host != "127.0.0.1" && host != "[::1]" && host != "::1")
      << "[REST] the interface listens on the loopback addresses only, not on " << host;
  m_port = static_cast<std::uint16_t>(uri.port() > 0 ? uri.port() : 80);
  m_path = uri.path();
  while (m_path.size() > 1 && m_path.back() == '/') {
    m_path.pop_back();
  }
}

void PrydenRestListener::setRouter(std::unique_ptr<RestRouter> router) { m_router = std::move(router); }

bool PrydenRestListener::startListen() {
  if (!m_router) {
    return false;
  }
  // The callback holds a bare this, so the transport must end before the listener does. It stays a
  // local until it has started: a failed start destroys it and leaves m_transport and m_listening
  // as they were.
  auto transport = std::make_unique<detail::HttpTransport>(
      m_options.http, [this](IncomingRequest& incoming) { return answer(incoming); }, m_path);
  std::string error;
  if (!transport->start(m_port, error)) {
    LOG(WARNING) << "Could not start HTTP REST listener: " << error;
    return false;
  }
  m_transport = std::move(transport);
  m_listening = true;
  return true;
}

bool PrydenRestListener::tearDown() {
  if (!m_listening) {
    return true;
  }
  if (!m_transport) {
    return false;
  }
  m_transport->stop();
  m_transport.reset();
  m_listening = false;
  return true;
}

RequestAnswer PrydenRestListener::answer(IncomingRequest& incoming) {
  http_request& request = incoming.request;
  const auto& headers = request.headers();
  // The sender checks come before all others, so a foreign page learns nothing about methods,
  // limits or routes from the status it gets.
  const std::string host = headerOrEmpty(headers, "Host");
  if (!detail::isLoopbackHost(host, m_port)) {
    LOG(WARNING) << "[REST] refused request for host '" << host << "'";
    return refusal(403);
  }
  // An absolute target names the host the request is for, whatever its Host header says.
  if (incoming.hasAbsoluteTarget && !detail::isLoopbackHost(incoming.targetAuthority, m_port)) {
    LOG(WARNING) << "[REST] refused request for host '" << incoming.targetAuthority << "' named by its target";
    return refusal(403);
  }
  if (headers.has("Origin") && !detail::isLoopbackOrigin(headerOrEmpty(headers, "Origin"), m_port)) {
    LOG(WARNING) << "[REST] refused request from origin '" << headerOrEmpty(headers, "Origin") << "'";
    return refusal(403);
  }
  if (headers.has("Sec-Fetch-Site") && !detail::isAllowedFetchSite(headerOrEmpty(headers, "Sec-Fetch-Site"))) {
    LOG(WARNING) << "[REST] refused request sent from another site ('" << headerOrEmpty(headers, "Sec-Fetch-Site")
                 << "')";
    return refusal(403);
  }
  const int code = methodCode(request.method());
  if (code == 0) {
    RequestAnswer answer = refusal(405);
    answer.response.headers().add("Allow", allowedMethods);
    return answer;
  }
  // A substring search, so "application/json; charset=utf-8" counts as JSON too. The content type
  // only selects which limit applies to the announced length.
  const bool isJson = headers.content_type().find("application/json") != std::string::npos;
  const std::uint64_t limit = isJson ? m_options.maxJsonBodyBytes : m_options.uploads.maxUploadBytes;
  if (incoming.contentLength > limit) {
    LOG(WARNING) << "[REST] refused body of " << incoming.contentLength << " bytes, more than the " << limit
                 << " allowed";
    return refusal(413);
  }
  if (!m_router) {
    return refusal(404);
  }

  // Routes are matched on UTF-16 text, and the conversion throws on malformed UTF-8. Caught here,
  // that becomes a 400 instead of an exception leaving the callback.
  std::u16string path;
  try {
    path = quillo::data::stringToWString(request.request_uri().path());
  } catch (const std::exception&) {
    LOG(WARNING) << "[REST] refused request whose path is not UTF-8";
    return refusal(400);
  }
  if (hasDotSegment(path)) {
    LOG(WARNING) << "[REST] refused path with a '.' or '..' segment: " << request.request_uri().path();
    return refusal(400);
  }
  auto routed = detail::routeRequest(*m_router, static_cast<AsyncRequestData::Type>(code), path, request, m_uploads);
  RequestAnswer answer;
  answer.response = std::move(routed.response);
  answer.data = std::move(routed.data);
  return answer;
}

}  // namespace pryden::shared
