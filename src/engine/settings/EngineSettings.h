#pragma once

#include "engine/settings/SettingsManager.h"

namespace pryden {

// The application's two settings stores: the defaults of "settings.json" (never saved, so values
// written into it last only for the process) and the user's "user-settings.json" (saved at exit).
struct EngineSettings {
  static constexpr const char* applicationFileName = "settings.json";
  static constexpr const char* userFileName = "user-settings.json";

  SettingsManager applicationSettings;
  SettingsManager userSettings;
};

}  // namespace pryden
