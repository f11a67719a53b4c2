#pragma once

// Loading and storing the two settings files between runs (main thread, while neither the user
// interface nor the REST listener exists).

#include "settings/EngineSettings.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

// Merges "settings.json" of the data folder into the application settings and
// "user-settings.json" of the settings folder into the user settings (both loads always run; the
// override layers are untouched), then stores "AppVersion" (appVersionText) in the application
// settings. True only when both files were taken: a missing file, an unreadable one, one that is
// not JSON or whose top level is not an object give false (an empty file counts as taken). A file
// that was not taken is logged by its store and is never written over by storeSettings.
[[nodiscard]] bool loadSettings(EngineSettings& settings, const shared::VersionInformation& version);

// Writes the user settings' document, without its override layer, to "user-settings.json" by an
// atomic replace. False when it could not be written or the file failed to load earlier (it is
// then kept as it is for the user to mend).
[[nodiscard]] bool storeSettings(const EngineSettings& settings);

}  // namespace pryden
