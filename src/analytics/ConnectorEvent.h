#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace kalvo::analytics {

// A usage event of the host plug-in: a name and a few typed attributes.
struct ConnectorEvent {
  using Value = std::variant<bool, std::int32_t, std::string>;

  std::string name;                        // without the connector prefix
  std::map<std::string, Value> attributes;  // reported in name order
};

}  // namespace kalvo::analytics
