/*
 * Copies window and context values from the application and user stores over whatever the fields
 * held. The fallback given with each key equals the struct's own default, so a change to one needs
 * the same change in the other.
 */
#include "settings/DisplaySettings.h"

#include "settings/EngineSettings.h"

namespace pryden {

void DisplaySettings::readFromSettings(DisplaySettings& settings, const EngineSettings& engineSettings) {
  const SettingsManager& application = engineSettings.applicationSettings;
  const SettingsManager& user = engineSettings.userSettings;
  settings.width = application.getInt("WindowWidth", 1024);
  settings.height = application.getInt("WindowHeight", 768);
  settings.fullscreen = application.getBool("WindowFullscreen", false);
  settings.alwaysOnTop = user.getBool("WindowAlwaysOnTop", false);
  settings.vsync = user.getBool("WindowVsync", true);
  settings.hidden = application.getBool("WindowHidden", false);
  settings.title = application.getString("AppVersion", "KALVO");
  // Only exactly 1 turns the debug context on; 2 gives false.
  settings.debugContext = application.getInt("DebugContext", 0) == 1;
  settings.refreshRate = application.getInt("RefreshRate", 0);
}

}  // namespace pryden
