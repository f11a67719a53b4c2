/*
 * Looks up the listener's port afresh on each call; a stored 70000 yields the default, and the
 * setting itself stays as it was.
 */
#include "app/ui/NetworkPort.h"

#include "app/StandaloneNetworkListener.h"
#include "settings/SettingsManager.h"

namespace pryden {

std::int32_t listeningPort(const SettingsManager& userSettings) {
  const std::int32_t port =
      userSettings.getInt(StandaloneNetworkListener::listeningPortKey, StandaloneNetworkListener::defaultPort);
  return isUsablePort(port) ? port : StandaloneNetworkListener::defaultPort;
}

}  // namespace pryden
