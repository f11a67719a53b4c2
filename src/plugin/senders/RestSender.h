#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

// Only declared here: cpprestsdk's HTTP headers are expensive, and only the few sources that build
// requests or read replies include them.
namespace web::http {
class http_request;
class http_response;
namespace client {
class http_client;
}
}  // namespace web::http
namespace pplx {
template <typename ReturnType>
class task;
}

namespace pryden::shared {

class ISerializationData;

// The lowest layer of the REST sender: one HTTP client bound to one base address and one
// time-out, turning every exchange into one blocking call that always returns a reply, the
// server's or one with a synthetic status when no exchange took place:
//   503  the instance has no HTTP client (its base address was refused; nothing is sent);
//   500  the exchange failed (nothing listening, refused or broken connection, time-out), or a
//        body could not be attached to a PUT (nothing is sent).
// It judges no other status; the caller decides what counts as success and logs it. Relative URIs
// (path and query, UTF-8) are resolved against the base address.
//
// Thread-safe: an instance carries concurrent requests, and the process-wide cache is guarded.
// An instance lives as long as its last holder, so a request that holds one may outlive the
// cache's clearing at plug-in end.
class RestSender {
public:
  // The instance of this exact base address text and time-out, made on first use. Texts that
  // differ are different entries even when they name the same server; one address with two
  // time-outs has two instances and two clients. Never empty.
  static std::shared_ptr<RestSender> getCached(std::string baseAddress, std::int32_t timeoutMs);
  // Forgets every cached instance; a later getCached makes new ones with new clients. Instances
  // still held elsewhere live on until released.
  static void clearCache();

  // Makes the client, with the library's defaults but for the time-out. A base address the client
  // refuses is logged and leaves the instance without a client.
  RestSender(std::string baseAddress, std::int32_t timeoutMs);
  ~RestSender();
  RestSender(const RestSender&) = delete;
  RestSender& operator=(const RestSender&) = delete;

  const std::string& getBaseAddress() const { return m_baseAddress; }
  std::int32_t getTimeoutMs() const { return m_timeoutMs; }
  bool hasClient() const { return m_client != nullptr; }

  // Sends a complete request (method, relative URI, headers and body set by the caller) and
  // blocks until its reply or the client's time-out. Replies 408 and 504 are logged as time-outs
  // with the request's relative URI.
  web::http::http_response sendRequest(const web::http::http_request& request) const;
  web::http::http_response get(const std::string& relativeUri) const;
  web::http::http_response del(const std::string& relativeUri) const;
  // Without a body object: 204 at once, nothing sent. A body object that cannot attach itself
  // (nothing to send, no stream) gives 500 with its logged reason, and nothing is sent.
  web::http::http_response put(const std::string& relativeUri, ISerializationData* body) const;
  // A GET whose reply body goes into `target` (a receiving stream buffer, a binary manifest for
  // instance). On 200 it returns only once the whole body has been written into `target`; the
  // caller then completes the receive. Any other reply returns at once with nothing written. A
  // body that breaks off or that `target` refuses gives 500 (logged).
  web::http::http_response getToStream(const std::string& relativeUri, std::streambuf& target) const;
  // Hand the request over and return without waiting: no synthetic statuses (but 503 without a
  // client), no time-out line.
  pplx::task<web::http::http_response> getAsync(const std::string& relativeUri) const;
  pplx::task<web::http::http_response> delAsync(const std::string& relativeUri) const;

private:
  pplx::task<web::http::http_response> requestAsync(const web::http::http_request& request) const;

  std::unique_ptr<web::http::client::http_client> m_client;
  std::string m_baseAddress;
  std::int32_t m_timeoutMs;
};

}  // namespace pryden::shared
