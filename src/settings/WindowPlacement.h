#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pryden {

class SettingsManager;

// Where the window was: the client area in screen coordinates (right and bottom exclusive, so
// width = right - left) and a Win32 show command. Coordinates may be negative: a monitor left of
// or above the primary one has them.
struct WindowPlacement {
  static constexpr std::int32_t showHide = 0;
  static constexpr std::int32_t showNormal = 1;
  static constexpr std::int32_t showMinimized = 2;
  static constexpr std::int32_t showMaximized = 3;
  static constexpr std::int32_t show = 5;
  static constexpr std::int32_t showNoActivate = 8;

  // The user-store keys of the five fields.
  static constexpr const char* leftKey = "WindowLeft";
  static constexpr const char* topKey = "WindowTop";
  static constexpr const char* rightKey = "WindowRight";
  static constexpr const char* bottomKey = "WindowBottom";
  static constexpr const char* stateKey = "WindowState";

  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t showState = showNoActivate;

  bool operator==(const WindowPlacement&) const = default;

  // True when some monitor of the system shares at least one pixel with the rectangle.
  using MonitorTest = std::function<bool(const WindowPlacement&)>;

  // The placement stored in the user store's JSON (overrides are not consulted), or an empty
  // pointer when one of "WindowLeft", "WindowTop", "WindowRight", "WindowBottom" is missing, the
  // rectangle is empty, or no monitor shows any of it. "WindowState" defaults to 8.
  static std::shared_ptr<WindowPlacement> fromSettings(const SettingsManager& userSettings,
                                                       const MonitorTest& isOnAMonitor);
};

}  // namespace pryden
