#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rest/AsyncRequestData.h"
#include "rest/INetworkListener.h"
#include "rest/RestListenerOptions.h"
#include "rest/RestRouter.h"
#include "rest/UploadManager.h"

namespace pryden::shared {

// The server side of the REST interface: receives GET, POST, PUT and DELETE under its base URI and
// offers each request to every matching route in registration order; the first answer other than
// 404 is sent, and when every endpoint declines the client gets a bare 404.
//
// What it trusts: it listens on the loopback addresses only (127.0.0.1, and ::1 where the system
// has it), whatever host the URI names, and refuses with 403 a request whose Host (or absolute
// target) is not a loopback name with this port (DNS rebinding), one with a foreign Origin, and one
// marked by the browser as sent from another site. Any process of any local user can still reach
// the port. Bodies are bounded while they arrive: one over its cap is refused from its
// Content-Length before a byte of it is read (see RestListenerOptions for every limit).
//
// The HTTP transport is our own (detail::HttpTransport): cpprestsdk's listener holds every body
// whole before its handler runs and serves all connections from one fixed pool of threads. The
// endpoints still receive cpprestsdk requests and return cpprestsdk responses; a request's body
// stream reads straight from its connection.
//
// startListen, tearDown, setUri and setRouter belong to the application's thread. Endpoints run
// several at once, each request on its connection's own thread.
namespace detail {
class HttpTransport;
struct IncomingRequest;
struct RequestAnswer;
}  // namespace detail

class PrydenRestListener : public INetworkListener {
public:
  // Base URI such as "http://localhost:61056/pryden/v1/". Not listening yet.
  explicit PrydenRestListener(std::string_view uri, RestListenerOptions options = {});
  ~PrydenRestListener() override;
  PrydenRestListener(const PrydenRestListener&) = delete;
  PrydenRestListener& operator=(const PrydenRestListener&) = delete;

  // Tears down first when listening; the new address is served after the next startListen.
  void setUri(std::string_view uri);
  // Set once, before startListen; a router held before is destroyed with its endpoints.
  void setRouter(std::unique_ptr<RestRouter> router);

  // False without router; false with "Could not start HTTP REST listener: " logged when the port
  // cannot be bound (taken by another process, for example).
  [[nodiscard]] bool startListen() override;
  // Stops accepting and ends every open connection: a body being received is dropped (an upload
  // keeps what it held before that piece), and requests already in an endpoint finish first.
  [[nodiscard]] bool tearDown() override;

  bool isListening() const { return m_listening; }
  std::uint16_t port() const { return m_port; }
  UploadManager& uploads() { return m_uploads; }

  const RestListenerOptions& options() const { return m_options; }

private:
  // The peer checks, the method and body rules, then the routes. Connection threads.
  detail::RequestAnswer answer(detail::IncomingRequest& incoming);

  bool m_listening = false;
  RestListenerOptions m_options;
  std::uint16_t m_port = 0;
  // The base path of the URI, which the requests' relative URIs start after.
  std::string m_path;
  std::unique_ptr<RestRouter> m_router;
  UploadManager m_uploads;
  // Made by startListen and gone after tearDown; declared last, so it stops before the uploads
  // and the router its connections use go.
  std::unique_ptr<detail::HttpTransport> m_transport;
};

}  // namespace pryden::shared
