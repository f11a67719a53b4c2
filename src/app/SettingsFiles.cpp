/*
 * Loads both settings files into their stores at the start of a run and writes only the user
 * settings back.
 */
#include "app/SettingsFiles.h"

#include "app/AppVersion.h"
#include "logging/Log.h"

namespace pryden {

namespace {

bool wasTaken(SettingsLoadResult result) {
  return result == SettingsLoadResult::Loaded || result == SettingsLoadResult::Empty;
}

// A folder that could not be determined must not turn the bare file name into one of the working
// folder.
bool load(SettingsManager& store, const std::filesystem::path& folder, const std::filesystem::path& file) {
  if (folder.empty()) {
    LOG(WARNING) << "[Settings] no folder for " << file.filename().string() << "; using the defaults";
    return false;
  }
  return wasTaken(store.loadFromFile(file, true));
}

}  // namespace

bool loadSettings(EngineSettings& settings, const shared::VersionInformation& version) {
  // Both results are taken before they are combined, because && on the calls themselves would skip
  // the user settings when the application file fails.
  const bool application =
      load(settings.applicationSettings, settings.dataFolder, settings.getApplicationSettingsFilePath());
  const bool user = load(settings.userSettings, settings.settingsFolder, settings.getUserSettingsFilePath());
  // Set after the loads, so an "AppVersion" read from the file cannot replace the running
  // program's version.
  settings.applicationSettings.setString("AppVersion", appVersionText(version));
  return application && user;
}

bool storeSettings(const EngineSettings& settings) {
  // The same guard as in load, here against writing into the working folder.
  if (settings.settingsFolder.empty()) {
    LOG(WARNING) << "[Settings] no settings folder; " << EngineSettings::userFileName << " not written";
    return false;
  }
  return settings.userSettings.saveToFile(settings.getUserSettingsFilePath());
}

}  // namespace pryden
