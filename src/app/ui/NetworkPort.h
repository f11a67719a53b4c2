#pragma once

#include <cstdint>

namespace pryden {

class SettingsManager;

inline constexpr const char* networkPortKey = "NetworkListeningPort";
inline constexpr std::int32_t defaultNetworkPort = 61056;

// "NetworkListeningPort" of the user settings, the override layer (the command line) winning.
std::int32_t listeningPort(const SettingsManager& userSettings);
// A TCP port a listener can open: 1 to 65535.
constexpr bool isUsablePort(std::int64_t port) {
  return port >= 1 && port <= 65535;
}

}  // namespace pryden
