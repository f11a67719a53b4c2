#pragma once

#include <optional>
#include <string>

namespace pryden {

// The next value of a debug define of the light shaders when the developer toggles it: a define
// that is missing becomes "1"; otherwise "1" when it is empty or "0", and "0" for any other value.
inline std::string toggledDebugDefineValue(const std::optional<std::string>& current) {
  return !current || current->empty() || *current == "0" ? "1" : "0";
}

}  // namespace pryden
