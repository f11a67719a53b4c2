#include "rest/PrydenRestListener.h"

#include <cpprest/http_listener.h>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "rest/detail/DecimalText.h"
#include "rest/detail/DispatchPool.h"
#include "rest/detail/RequestGuard.h"
#include "rest/detail/RouteDispatch.h"

namespace pryden::shared {

using web::http::http_request;
using web::http::http_response;
using web::http::experimental::listener::http_listener;

namespace {

constexpr const char* allowedMethods = "GET, PUT, POST, DELETE";

void replyQuietly(http_request& request, http_response response) {
  request.reply(std::move(response)).then([](pplx::task<void> sent) {
    try {
      sent.get();
    } catch (const std::exception&) {
      // The client went away; nothing is left to tell it.
    }
  });
}

void refuse(http_request& request, web::http::status_code status) { replyQuietly(request, http_response(status)); }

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

// Only 127.0.0.1: the library's listener cannot bind an IPv6 literal ("[::1]" opens without
// binding anything), so ::1 is left out rather than pretended.
struct PrydenRestListener::HttpListeners {
  std::unique_ptr<http_listener> ipv4;
};

PrydenRestListener::PrydenRestListener(std::string_view uri, RestListenerOptions options)
    : m_options(options),
      m_dispatchPool(std::make_unique<detail::DispatchPool>(options.dispatchThreads)),
      m_uploads(options.uploads) {
  setUri(uri);
}

PrydenRestListener::~PrydenRestListener() {
  if (m_listening) {
    (void)tearDown();
  }
  // Requests already handed over are answered while the router and the uploads still exist.
  m_dispatchPool->stop();
}

void PrydenRestListener::setUri(std::string_view uriText) {
  if (m_listening) {
    (void)tearDown();
  }
  m_httpListeners.reset();
  const web::uri uri{std::string(uriText)};
  const std::string host = uri.host();
  LOG_IF(WARNING, host != "localhost" && host != "127.0.0.1" && host != "[::1]" && host != "::1")
      << "[REST] the interface listens on 127.0.0.1 only, not on " << host;
  m_port = static_cast<std::uint16_t>(uri.port() > 0 ? uri.port() : 80);
  auto listeners = std::make_unique<HttpListeners>();
  const std::string port = std::to_string(m_port);
  // Named addresses, never "localhost" or a wildcard: the library binds the first address a name
  // resolves to, which need not be a loopback one.
  listeners->ipv4 = std::make_unique<http_listener>(web::uri("http://127.0.0.1:" + port + uri.path()));
  http_listener& listener = *listeners->ipv4;
  using web::http::methods;
  const std::pair<web::http::method, AsyncRequestData::Type> served[] = {
      {methods::GET, AsyncRequestData::Type::Get},
      {methods::PUT, AsyncRequestData::Type::Put},
      {methods::POST, AsyncRequestData::Type::Post},
      {methods::DEL, AsyncRequestData::Type::Delete},
  };
  for (const auto& [method, type] : served) {
    listener.support(method, [this, code = static_cast<int>(type)](http_request request) { accept(code, request); });
  }
  // The library would answer these itself (TRACE by echoing the request back); nothing here
  // serves them.
  listener.support(methods::OPTIONS, [this](http_request request) { accept(0, request); });
  listener.support(methods::TRCE, [this](http_request request) { accept(0, request); });
  listener.support([this](http_request request) { accept(0, request); });
  m_httpListeners = std::move(listeners);
}

void PrydenRestListener::setRouter(std::unique_ptr<RestRouter> router) { m_router = std::move(router); }

bool PrydenRestListener::startListen() {
  if (!m_httpListeners || !m_router) {
    return false;
  }
  try {
    m_httpListeners->ipv4->open().wait();
  } catch (const std::exception& error) {
    LOG(WARNING) << "Could not start HTTP REST listener: " << error.what();
    return false;
  }
  m_listening = true;
  return true;
}

bool PrydenRestListener::tearDown() {
  if (!m_listening) {
    return true;
  }
  if (!m_httpListeners) {
    return false;
  }
  try {
    m_httpListeners->ipv4->close().wait();
  } catch (const std::exception& error) {
    LOG(WARNING) << "Error closing HTTP REST listener: " << error.what();
    return false;
  }
  m_listening = false;
  return true;
}

void PrydenRestListener::accept(int code, http_request& request) {
  // Only a body read can make an endpoint wait on the network, so requests without a body are
  // answered at once, on the thread they arrived on.
  const auto& headers = request.headers();
  const auto length = headers.find("Content-Length");
  const bool hasBody = headers.has("Transfer-Encoding") || (length != headers.end() && length->second != "0");
  if (!hasBody) {
    dispatch(code, request);
    return;
  }
  if (!m_dispatchPool->post([this, code, request]() mutable { dispatch(code, request); })) {
    refuse(request, 503);
  }
}

void PrydenRestListener::dispatch(int code, http_request& request) {
  const auto& headers = request.headers();
  const std::string host = headerOrEmpty(headers, "Host");
  if (!detail::isLoopbackHost(host, m_port)) {
    LOG(WARNING) << "[REST] refused request for host '" << host << "'";
    refuse(request, 403);
    return;
  }
  if (headers.has("Origin") && !detail::isLoopbackOrigin(headerOrEmpty(headers, "Origin"), m_port)) {
    LOG(WARNING) << "[REST] refused request from origin '" << headerOrEmpty(headers, "Origin") << "'";
    refuse(request, 403);
    return;
  }
  if (headers.has("Sec-Fetch-Site") && !detail::isAllowedFetchSite(headerOrEmpty(headers, "Sec-Fetch-Site"))) {
    LOG(WARNING) << "[REST] refused request sent from another site ('" << headerOrEmpty(headers, "Sec-Fetch-Site")
                 << "')";
    refuse(request, 403);
    return;
  }
  if (code == 0) {
    http_response response(405);
    response.headers().add("Allow", allowedMethods);
    replyQuietly(request, std::move(response));
    return;
  }
  if (headers.has("Content-Length")) {
    const auto length = detail::parseDecimal(std::string_view(headerOrEmpty(headers, "Content-Length")));
    if (!length) {
      LOG(WARNING) << "[REST] refused request with malformed Content-Length '"
                   << headerOrEmpty(headers, "Content-Length") << "'";
      refuse(request, 400);
      return;
    }
    const bool isJson = headers.content_type().find("application/json") != std::string::npos;
    const std::uint64_t limit = isJson ? m_options.maxJsonBodyBytes : m_options.uploads.maxUploadBytes;
    if (*length > limit) {
      LOG(WARNING) << "[REST] refused body of " << *length << " bytes, more than the " << limit << " allowed";
      refuse(request, 413);
      return;
    }
  }
  if (!m_router) {
    refuse(request, 404);
    return;
  }

  std::u16string path;
  try {
    path = quillo::data::stringToWString(request.request_uri().path());
  } catch (const std::exception&) {
    LOG(WARNING) << "[REST] refused request whose path is not UTF-8";
    refuse(request, 400);
    return;
  }
  if (hasDotSegment(path)) {
    LOG(WARNING) << "[REST] refused path with a '.' or '..' segment: " << request.request_uri().path();
    refuse(request, 400);
    return;
  }
  auto routed = detail::routeRequest(*m_router, static_cast<AsyncRequestData::Type>(code), path, request, m_uploads);
  // The request data holds what the body is read from; it lives until sending has finished.
  request.reply(routed.response).then([data = std::move(routed.data)](pplx::task<void> sent) {
    try {
      sent.get();
      if (data) {
        data->resetPayload();
      }
    } catch (const std::exception&) {
      // The client went away; the data goes with this continuation.
    }
  });
}

}  // namespace pryden::shared
