/*
 * Sends logins and events as JSON POST requests, one job at a time on a worker. The constructor
 * checks the endpoint and creates the HTTP client only if it is acceptable. A successful login
 * stores the session ticket, which later requests carry and without which a write fails locally.
 * The ticket belongs to the worker, while the two shutdown flags are shared with the thread
 * calling shutdown and guarded by cancelMutex. Shutdown first cancels a waiting request, then
 * stops the worker.
 */
#include "analytics/HttpsTransport.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include <cpprest/http_client.h>
#include <json/reader.h>

#include "analytics/AnalyticsJson.h"
#include "analytics/detail/TransportWorker.h"
#include "logging/Log.h"

namespace kalvo::analytics {

namespace {

constexpr const char* loginPath = "/Client/LoginWithCustomID";
constexpr const char* writePath = "/Event/WriteTelemetryEvents";

std::string lowered(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative char values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

Json::Value parseAnswer(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    // Text that is not JSON becomes null, so the callers see missing members instead of an
    // exception.
    return Json::Value();
  }
  return value;
}

std::string memberText(const Json::Value& value, const char* key) {
  // The object test must come first, because looking up a key in an array or a text is an error in
  // jsoncpp. A missing key reads as null and gives an empty text.
  if (!value.isObject() || !value[key].isString()) {
    return {};
  }
  return value[key].asString();
}

}  // namespace

struct HttpsTransport::Impl {
  // The check reads the member options, not the moved-from parameter, so options must stay
  // declared before endpointError. A refused endpoint leaves client null, which post tests before
  // every request.
  explicit Impl(HttpsTransportOptions o) : options(std::move(o)), endpointError(checkEndpoint(options)) {
    if (!endpointError.empty()) {
      LOG(WARNING) << "[Analytics] " << endpointError;
      return;
    }
    web::http::client::http_client_config config;
    config.set_validate_certificates(true);
    config.set_timeout(options.timeout);
    client = std::make_unique<web::http::client::http_client>(web::uri(options.endpoint), config);
  }

  // On the worker only.
  std::optional<TransportError> post(const char* path, const Json::Value& body, Json::Value& answer) {
    if (!client) {
      return TransportError{0, "InvalidEndpoint", endpointError};
    }
    web::http::http_request request(web::http::methods::POST);
    request.set_request_uri(path);
    if (!ticket.empty()) {
      request.headers().add("X-Authorization", ticket);
    }
    request.set_body(toCompactJson(body), "application/json");
    // Registers the request before it is sent and holds the registration until post returns, by
    // whichever path.
    const InFlight inFlight(*this);
    if (!inFlight.isRunning) {
      return TransportError{0, "Cancelled", "the transport was shut down"};
    }
    try {
      // Blocks the worker until the answer, the time-out or a cancellation, which get() rethrows
      // as task_canceled.
      auto response = client->request(request, cancel.get_token()).get();
      // Parsed before the status is checked, since error answers carry their details in the body.
      // Passing true ignores the content type.
      answer = parseAnswer(response.extract_utf8string(true).get());
      if (response.status_code() != web::http::status_codes::OK) {
        auto error = memberText(answer, "error");
        auto message = memberText(answer, "errorMessage");
        // A 503 with an HTML body gives code 503, "HttpError" and the reason phrase.
        return TransportError{response.status_code(), error.empty() ? "HttpError" : error,
                              message.empty() ? response.reason_phrase() : message};
      }
      return std::nullopt;
    } catch (const pplx::task_canceled&) {
      return TransportError{0, "Cancelled", "the transport was shut down"};
    } catch (const std::exception& e) {
      return TransportError{0, "ConnectionError", e.what()};
    }
  }

  // Marks a request running, so shutdown cancels only a request that is actually waiting.
  struct InFlight {
    // Testing shuttingDown and setting requestRunning under one lock leaves no gap. Either
    // shutdown came first and nothing is sent, or it finds the request marked and cancels it.
    explicit InFlight(Impl& impl) : impl(impl) {
      std::lock_guard lock(impl.cancelMutex);
      isRunning = !impl.shuttingDown;
      impl.requestRunning = isRunning;
    }
    ~InFlight() {
      std::lock_guard lock(impl.cancelMutex);
      impl.requestRunning = false;
    }
    Impl& impl;
    bool isRunning = false;
  };

  void cancelRequests() {
    std::lock_guard lock(cancelMutex);
    shuttingDown = true;
    if (requestRunning) {
      cancel.cancel();
    }
  }

  HttpsTransportOptions options;
  std::string endpointError;
  std::unique_ptr<web::http::client::http_client> client;
  pplx::cancellation_token_source cancel;
  std::mutex cancelMutex;
  bool requestRunning = false;
  bool shuttingDown = false;
  std::string ticket;  // the session of the last successful login; worker only
  // Declared last and so destroyed first, while the client and ticket that its jobs use still
  // exist.
  detail::TransportWorker worker;
};

HttpsTransport::HttpsTransport(HttpsTransportOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

HttpsTransport::~HttpsTransport() {
  shutdown();
}

std::string HttpsTransport::checkEndpoint(const HttpsTransportOptions& options) {
  const std::string refused = "refused analytics endpoint \"" + options.endpoint + "\": ";
  // Validation comes before the construction below, because web::uri throws on malformed text.
  if (options.endpoint.empty() || !web::uri::validate(options.endpoint)) {
    return refused + "not a valid address";
  }
  const web::uri uri(options.endpoint);
  const auto scheme = lowered(uri.scheme());
  const auto host = lowered(uri.host());
  if (host.empty()) {
    return refused + "no host";
  }
  if (!uri.user_info().empty()) {
    return refused + "credentials in the address";
  }
  if (scheme == "https") {
    return {};
  }
  if (scheme == "http" && options.allowPlainHttpToLoopbackForTests && isLoopbackHost(host)) {
    return {};
  }
  return refused + "only https is accepted";
}

void HttpsTransport::loginWithCustomId(const std::string& customId, TransportCallback done) {
  Json::Value body(Json::objectValue);
  body["TitleId"] = m_impl->options.titleId;
  body["CustomId"] = customId;
  body["CreateAccount"] = true;
  // The job keeps a plain pointer to Impl; the destructor calls shutdown before releasing it.
  Impl* impl = m_impl.get();
  impl->worker.post([impl, body = std::move(body), done = std::move(done)](
                        const detail::TransportWorker::StopToken& stop) {
    Json::Value answer;
    auto error = impl->post(loginPath, body, answer);
    if (!error) {
      // A 200 answer without a usable ticket counts as a failed login, and a ticket from an
      // earlier login stays in place.
      const auto ticket = answer.isObject() ? memberText(answer["data"], "SessionTicket") : std::string();
      if (ticket.empty()) {
        error = TransportError{200, "InvalidResponse", "login answer without a session ticket"};
      } else {
        impl->ticket = ticket;
      }
    }
    // Once stopping has begun the callback is skipped, so callers must not count on one call per
    // request.
    if (!stop.isStopping() && done) {
      done(error);
    }
  });
}

void HttpsTransport::writeTelemetryEvent(const EventContents& event, TransportCallback done) {
  Json::Value body(Json::objectValue);
  // The missing member starts as null and turns into a one-element array.
  body["Events"].append(toJson(event));
  Impl* impl = m_impl.get();
  impl->worker.post([impl, body = std::move(body), done = std::move(done)](
                        const detail::TransportWorker::StopToken& stop) {
    std::optional<TransportError> error;
    // Tested inside the job, not when the event is posted, so a login that completes in between
    // still counts.
    if (impl->ticket.empty()) {
      error = TransportError{401, "NotAuthenticated", "no successful login before the event"};
    } else {
      Json::Value answer;
      error = impl->post(writePath, body, answer);
    }
    if (!stop.isStopping() && done) {
      done(error);
    }
  });
}

void HttpsTransport::shutdown() {
  // A request in flight would hold the worker until its time-out.
  m_impl->cancelRequests();
  m_impl->worker.stop();
}

}  // namespace kalvo::analytics
