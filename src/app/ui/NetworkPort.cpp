#include "app/ui/NetworkPort.h"

#include "engine/settings/SettingsManager.h"

namespace pryden {

std::int32_t listeningPort(const SettingsManager& userSettings) {
  return userSettings.getInt(networkPortKey, defaultNetworkPort);
}

}  // namespace pryden
