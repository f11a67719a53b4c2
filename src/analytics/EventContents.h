#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

namespace kalvo::analytics {

// One telemetry event as it goes to the transport.
struct EventContents {
  std::string name;
  std::string eventNamespace;
  std::int64_t originalTimestamp = 0;  // whole seconds since the Unix epoch
  Json::Value payload{Json::objectValue};
};

}  // namespace kalvo::analytics
