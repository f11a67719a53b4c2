/*
 * Works out the program's folders by asking the platform; only setupAppFolders touches the disk,
 * the other functions just build paths.
 */
#include "app/AppFolders.h"

#include <string>
#include <system_error>

#include "base/data/Folders.h"
#include "logging/Log.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

namespace pryden {

AppFolders defaultAppFolders() {
  AppFolders folders;
  // An empty result must not be extended: it would become the relative path "KALVO", which lies in
  // the working folder.
  if (const auto local = quillo::data::getSystemFolder(8); !local.empty()) {
    folders.settingsFolder = local / "KALVO";
  }
  folders.applicationFolder = quillo::data::getApplicationDataFolder(0);
  folders.crashDatabaseFolder = quillo::data::getApplicationDataFolder(2);
  folders.dataFolder = executableDataFolder();
  return folders;
}

std::filesystem::path executableDataFolder() {
  const auto folder = quillo::platform::executableFolder();
  // Same rule here: an unknown executable folder stays empty instead of turning into a relative
  // "data".
  return folder.empty() ? folder : folder / "data";
}

bool setupAppFolders(const std::filesystem::path& settingsFolder) {
  std::string error;
  if (quillo::platform::ensurePrivateFolders(settingsFolder, error)) {
    return true;
  }
  LOG(WARNING) << "Could not create Settings Folder in: " << settingsFolder.string() << " (" << error << ")";
  return false;
}

}  // namespace pryden
