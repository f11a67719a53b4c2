#pragma once

#include <filesystem>

#include "settings/SettingsManager.h"

namespace pryden {

// The application's two settings stores: the defaults of "settings.json" (never saved, so values
// written into it last only for the process) and the user's "user-settings.json" (saved at exit),
// with the folders their files lie in.
struct EngineSettings {
  static constexpr const char* applicationFileName = "settings.json";
  static constexpr const char* userFileName = "user-settings.json";

  // "settings.json" is read from the program's own data folder, never from the working folder, so
  // starting the program from someone else's folder cannot hand it their settings.
  std::filesystem::path getApplicationSettingsFilePath() const { return dataFolder / applicationFileName; }
  std::filesystem::path getUserSettingsFilePath() const { return settingsFolder / userFileName; }

  std::filesystem::path settingsFolder;  // the user's, private: "user-settings.json", "imgui.ini"
  std::filesystem::path dataFolder;      // the program's data folder
  SettingsManager applicationSettings;
  SettingsManager userSettings;
};

}  // namespace pryden
