#include "settings/WindowPlacement.h"

#include "settings/SettingsManager.h"

namespace pryden {

std::shared_ptr<WindowPlacement> WindowPlacement::fromSettings(const SettingsManager& userSettings,
                                                               const MonitorTest& isOnAMonitor) {
  // The JSON alone decides: a copy without the override layer.
  const SettingsManager stored = userSettings.withoutOverrides();
  for (const char* key : {leftKey, topKey, rightKey, bottomKey}) {
    if (!stored.hasJsonField(key)) {
      return {};
    }
  }
  auto placement = std::make_shared<WindowPlacement>();
  placement->left = stored.getInt(leftKey, -1);
  placement->top = stored.getInt(topKey, -1);
  placement->right = stored.getInt(rightKey, -1);
  placement->bottom = stored.getInt(bottomKey, -1);
  placement->showState = stored.getInt(stateKey, showNoActivate);
  if (std::int64_t{placement->right} - placement->left < 1 || std::int64_t{placement->bottom} - placement->top < 1) {
    return {};
  }
  if (!isOnAMonitor || !isOnAMonitor(*placement)) {
    return {};
  }
  return placement;
}

}  // namespace pryden
