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
// What it trusts: it listens on 127.0.0.1 only, whatever host the URI names, and refuses with 403 a request whose Host is not a
// loopback name with this port (DNS rebinding), one with a foreign Origin, and one marked by the
// browser as sent from another site. Any process of any local user can still reach the port.
//
// startListen, tearDown, setUri and setRouter belong to the application's thread. Endpoints run
// several at once: for requests with a body on the listener's own dispatch threads (a body read
// must not wait on the threads the HTTP library receives with), for the others on the library's.
namespace detail {
class DispatchPool;
}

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
  [[nodiscard]] bool tearDown() override;

  bool isListening() const { return m_listening; }
  std::uint16_t port() const { return m_port; }
  UploadManager& uploads() { return m_uploads; }

private:
  struct HttpListeners;

  // Hands a request with a body to a dispatch thread. type 0: a method no endpoint serves.
  void accept(int type, web::http::http_request& request);
  void dispatch(int type, web::http::http_request& request);

  bool m_listening = false;
  RestListenerOptions m_options;
  std::uint16_t m_port = 0;
  // Outlives the HTTP listeners, which post to it; stopped before the router and uploads go.
  std::unique_ptr<detail::DispatchPool> m_dispatchPool;
  std::unique_ptr<HttpListeners> m_httpListeners;
  std::unique_ptr<RestRouter> m_router;
  UploadManager m_uploads;
};

}  // namespace pryden::shared
