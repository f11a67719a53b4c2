#pragma once

#include <string>

#include <json/value.h>

#include "analytics/EventContents.h"

namespace kalvo::analytics {

// One line of JSON, no comments, members in jsoncpp's (name) order: the form of every JSON text
// the analytics write to logs and files.
std::string toCompactJson(const Json::Value& value);

// {"EventNamespace", "Name", "OriginalTimestamp", "Payload"}: an event as the transports send it.
Json::Value toJson(const EventContents& event);

}  // namespace kalvo::analytics
