/*
 * Turns an event into a JSON object, and JSON values into the one-line text that the transports
 * store or send.
 */
#include "analytics/AnalyticsJson.h"

#include <json/writer.h>

namespace kalvo::analytics {

std::string toCompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["commentStyle"] = "None";
  // An empty indentation makes the writer leave out line breaks and padding.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

Json::Value toJson(const EventContents& event) {
  Json::Value value(Json::objectValue);
  value["Name"] = event.name;
  value["EventNamespace"] = event.eventNamespace;
  value["OriginalTimestamp"] = Json::Int64(event.originalTimestamp);
  value["Payload"] = event.payload;
  return value;
}

}  // namespace kalvo::analytics
