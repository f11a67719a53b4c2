/*
 * Runs HTTP exchanges through a client shared by base address and time-out. The blocking calls
 * build a request with `makeRequest`, pass it to `sendRequest` and turn exceptions into replies
 * with a synthetic status; `getToStream` then copies the reply body onwards in steps. The
 * asynchronous calls build their request in the same way but hand back the library's task, so a
 * failed exchange reaches the caller as an exception. The instance cache has its own mutex, while
 * the request methods are const and take no lock.
 */
#include "plugin/senders/RestSender.h"

#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <cpprest/http_client.h>

#include "logging/Log.h"
#include "scenemodel/serialization/ISerializationData.h"

namespace pryden::shared {
namespace {

using web::http::http_request;
using web::http::http_response;
using web::http::method;
using web::http::methods;
using web::http::status_codes;

// `mutex` guards `instances`. The map holds one share of each sender, so dropping an entry
// destroys the sender only if nobody else holds it.
struct Cache {
  std::mutex mutex;
  std::map<std::pair<std::string, std::int32_t>, std::shared_ptr<RestSender>> instances;
};

// Never destroyed: a client left in the cache at exit must not be torn down after the HTTP
// library's own statics.
Cache& cache() {
  static Cache* const instance = new Cache;
  return *instance;
}

// A request for the relative URI; none (logged) when the text is no URI.
std::optional<http_request> makeRequest(const method& verb, const std::string& relativeUri) {
  try {
    http_request request(verb);
    // The URI constructor throws on malformed text; catching it here lets the callers test an
    // empty optional instead.
    request.set_request_uri(web::uri(relativeUri));
    return request;
  } catch (const std::exception& e) {
    LOG(WARNING) << "[RestSender] " << verb << " not sent: \"" << relativeUri << "\" is no URI: " << e.what();
    return std::nullopt;
  }
}

// A body is read in steps of this size.
constexpr std::size_t bodyReadStep = 64u << 10;

}  // namespace

std::shared_ptr<RestSender> RestSender::getCached(std::string baseAddress, std::int32_t timeoutMs) {
  Cache& shared = cache();
  // Held from the lookup through the insertion, so two threads asking for the same key cannot each
  // make a sender.
  std::lock_guard lock(shared.mutex);
  auto key = std::make_pair(std::move(baseAddress), timeoutMs);
  auto it = shared.instances.find(key);
  if (it == shared.instances.end()) {
    // The address is copied from the key, not moved, because the key itself goes into the map on
    // the next line.
    auto instance = std::make_shared<RestSender>(key.first, timeoutMs);
    it = shared.instances.emplace(std::move(key), std::move(instance)).first;
  }
  return it->second;
}

void RestSender::clearCache() {
  std::map<std::pair<std::string, std::int32_t>, std::shared_ptr<RestSender>> released;
  {
    Cache& shared = cache();
    std::lock_guard lock(shared.mutex);
    // The swap empties the shared map in constant time, and the senders are then destroyed with
    // `released` at the end of the function.
    released.swap(shared.instances);
  }
  // Clients that no request holds any more are torn down here, outside the lock.
}

RestSender::RestSender(std::string baseAddress, std::int32_t timeoutMs)
    : m_baseAddress(std::move(baseAddress)), m_timeoutMs(timeoutMs) {
  try {
    web::http::client::http_client_config config;
    config.set_timeout(std::chrono::milliseconds(timeoutMs));
    // Reads the member because the parameter has already been moved from. If this throws,
    // `m_client` stays null and the object is still usable: `sendRequest` and `requestAsync` test
    // for it.
    m_client = std::make_unique<web::http::client::http_client>(web::uri(m_baseAddress), config);
  } catch (const std::exception& e) {
    LOG(WARNING) << "[RestSender] No HTTP client for the base address \"" << m_baseAddress << "\": " << e.what();
  }
}

// Defined here because destroying the `unique_ptr` needs the complete client type, which the
// header only declares.
RestSender::~RestSender() = default;

http_response RestSender::sendRequest(const http_request& request) const {
  if (!m_client) {
    return http_response(status_codes::ServiceUnavailable);
  }
  // Stands as the result unless a reply replaces it, so every exception below ends in 500.
  http_response result(status_codes::InternalError);
  try {
    auto reply = m_client->request(request);
    // `wait` rethrows a failed task's exception but reports a cancelled one by its return value;
    // the throw sends both down the same path.
    if (reply.wait() == pplx::canceled) {
      throw pplx::task_canceled();
    }
    result = reply.get();
  } catch (const std::exception&) {
    // No exchange took place (nothing listening, a broken connection, the client's time-out or a
    // cancelled task): the caller sees 500 and logs its own line.
  }
  const auto status = result.status_code();
  // Only a 408 or 504 that came as a reply is logged here. The client's own time-out is an
  // exception and has become 500 by now.
  LOG_IF(WARNING, status == status_codes::RequestTimeout || status == status_codes::GatewayTimeout)
      << "[RestSender] Received Timeout for request: " << request.request_uri().to_string();
  return result;
}

http_response RestSender::get(const std::string& relativeUri) const {
  const auto request = makeRequest(methods::GET, relativeUri);
  return request ? sendRequest(*request) : http_response(status_codes::InternalError);
}

http_response RestSender::del(const std::string& relativeUri) const {
  const auto request = makeRequest(methods::DEL, relativeUri);
  return request ? sendRequest(*request) : http_response(status_codes::InternalError);
}

http_response RestSender::put(const std::string& relativeUri, ISerializationData* body) const {
  if (body == nullptr) {
    return http_response(status_codes::NoContent);
  }
  auto request = makeRequest(methods::PUT, relativeUri);
  if (!request) {
    return http_response(status_codes::InternalError);
  }
  // A PUT without its body would reach the renderer as an empty upload.
  if (!body->writeHttpRequest(*request)) {
    LOG(WARNING) << "[RestSender] PUT " << relativeUri << " not sent: its body could not be attached";
    return http_response(status_codes::InternalError);
  }
  return sendRequest(*request);
}

// A 500 can follow a partial write: steps passed on before the body broke off or was refused stay
// in `target`, so the caller must discard them.
http_response RestSender::getToStream(const std::string& relativeUri, std::streambuf& target) const {
  const auto request = makeRequest(methods::GET, relativeUri);
  if (!request) {
    return http_response(status_codes::InternalError);
  }
  http_response response = sendRequest(*request);
  if (response.status_code() != status_codes::OK) {
    return response;
  }
  try {
    const auto body = response.body();
    if (!body.is_valid()) {
      return response;
    }
    auto source = body.streambuf();
    std::vector<std::uint8_t> step(bodyReadStep);
    for (;;) {
      // `getn` may deliver fewer bytes than asked for, and only 0 means the end. A body of 150000
      // bytes takes at least three reads of up to 65536 and then the one that returns 0. `get`
      // blocks and throws if the body breaks off.
      const std::size_t received = source.getn(step.data(), step.size()).get();
      if (received == 0) {
        return response;
      }
      const auto taken = target.sputn(reinterpret_cast<const char*>(step.data()), static_cast<std::streamsize>(received));
      // A short count means the target took only part of the step; going on would leave a gap in
      // its data.
      if (taken != static_cast<std::streamsize>(received)) {
        LOG(WARNING) << "[RestSender] GET " << relativeUri << ": the reply body was refused by its reader";
        return http_response(status_codes::InternalError);
      }
    }
  } catch (const std::exception& e) {
    LOG(WARNING) << "[RestSender] GET " << relativeUri << ": the reply body broke off: " << e.what();
    return http_response(status_codes::InternalError);
  }
}

pplx::task<http_response> RestSender::getAsync(const std::string& relativeUri) const {
  const auto request = makeRequest(methods::GET, relativeUri);
  // An unusable URI gives an already completed task, so callers handle one return type and can
  // wait on it in the same way.
  return request ? requestAsync(*request) : pplx::task_from_result(http_response(status_codes::InternalError));
}

pplx::task<http_response> RestSender::delAsync(const std::string& relativeUri) const {
  const auto request = makeRequest(methods::DEL, relativeUri);
  return request ? requestAsync(*request) : pplx::task_from_result(http_response(status_codes::InternalError));
}

pplx::task<http_response> RestSender::requestAsync(const http_request& request) const {
  if (!m_client) {
    return pplx::task_from_result(http_response(status_codes::ServiceUnavailable));
  }
  // Nothing is caught here: a failed exchange throws when the caller waits on the task or gets its
  // result.
  return m_client->request(request);
}

}  // namespace pryden::shared
