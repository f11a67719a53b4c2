/*
 * Formats a transport error as one log line or as a JSON object; the HTTP status appears only in
 * the JSON.
 */
#include "analytics/IAnalyticsTransport.h"

namespace kalvo::analytics {

std::string TransportError::reportText() const {
  return error + ": " + message;
}

Json::Value TransportError::toJson() const {
  Json::Value value(Json::objectValue);
  value["error"] = error;
  value["errorMessage"] = message;
  value["httpStatus"] = httpStatus;
  return value;
}

}  // namespace kalvo::analytics
