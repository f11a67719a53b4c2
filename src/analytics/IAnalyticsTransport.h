#pragma once

#include <functional>
#include <optional>
#include <string>

#include <json/value.h>

#include "analytics/EventContents.h"

namespace kalvo::analytics {

// Why the service refused or could not be reached. Never carries the custom id.
struct TransportError {
  int httpStatus = 0;  // 0 when no HTTP answer came
  std::string error;   // a short name such as "ConnectionError" or the service's error name
  std::string message;

  // "<error>: <message>", the text the client logs.
  std::string reportText() const;
  // {"error", "errorMessage", "httpStatus"}.
  Json::Value toJson() const;
};

// Called exactly once per request, on the transport's worker thread: no value means success.
using TransportCallback = std::function<void(const std::optional<TransportError>& error)>;

// The analytics service as the client sees it: a login under a custom id, after which telemetry
// events are accepted. Requests are answered in the order they were made.
class IAnalyticsTransport {
public:
  virtual ~IAnalyticsTransport() = default;

  // Logs in (creating the account when it does not exist yet).
  virtual void loginWithCustomId(const std::string& customId, TransportCallback done) = 0;
  // Writes one event; refused unless a login succeeded before.
  virtual void writeTelemetryEvent(const EventContents& event, TransportCallback done) = 0;
  // Stops the worker: requests still queued are dropped without their callbacks, and no callback
  // runs once this returns. Later requests are dropped too. Safe to call more than once.
  virtual void shutdown() = 0;
};

}  // namespace kalvo::analytics
