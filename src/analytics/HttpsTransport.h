#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "analytics/IAnalyticsTransport.h"

namespace kalvo::analytics {

struct HttpsTransportOptions {
  // The service's base address, from configuration; must be https. Requests go to
  // "<endpoint>/Client/LoginWithCustomID" and "<endpoint>/Event/WriteTelemetryEvents".
  std::string endpoint;
  std::string titleId;
  std::chrono::milliseconds timeout{10000};
  // Tests only: also accept plain http, and then only to a loopback host.
  bool allowPlainHttpToLoopbackForTests = false;
};

// Posts to the configured service over HTTPS with the server's certificate and host name checked.
// Login: {"CreateAccount": true, "CustomId", "TitleId"}, answered 200 with
// {"data": {"SessionTicket"}}. Write: {"Events": [event]} with the ticket in "X-Authorization".
// Any other answer is an error carrying the service's "error" and "errorMessage" when it sent
// them. An endpoint that is not acceptable is logged once and fails every request.
class HttpsTransport final : public IAnalyticsTransport {
public:
  explicit HttpsTransport(HttpsTransportOptions options);
  ~HttpsTransport() override;

  void loginWithCustomId(const std::string& customId, TransportCallback done) override;
  void writeTelemetryEvent(const EventContents& event, TransportCallback done) override;
  void shutdown() override;

  // Why the endpoint is refused; empty when it is acceptable.
  static std::string checkEndpoint(const HttpsTransportOptions& options);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kalvo::analytics
