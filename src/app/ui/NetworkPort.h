#pragma once

#include <cstdint>

namespace pryden {

class SettingsManager;

// A TCP port a listener can open: 1 to 65535.
constexpr bool isUsablePort(std::int64_t port) {
  return port >= 1 && port <= 65535;
}

// The port the listener uses: "NetworkListeningPort" of the user settings, the override layer (the
// command line) winning, and 61056 when absent or not a usable port.
std::int32_t listeningPort(const SettingsManager& userSettings);

}  // namespace pryden
