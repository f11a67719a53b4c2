#pragma once

// Where the standalone program keeps its files. Everything it writes lies in folders of the user's
// own with mode 0700; what it reads as part of the program (default settings, the splash scene,
// fonts, the trace viewer) comes from the data folder beside the executable, never from the
// working folder.

#include <filesystem>

namespace pryden {

struct AppFolders {
  std::filesystem::path settingsFolder;       // "KALVO" in the local application-data folder
  std::filesystem::path applicationFolder;    // "Kalvo" in the user's private temporary folder: logs
  std::filesystem::path crashDatabaseFolder;  // its "db": crash reports
  std::filesystem::path dataFolder;           // "data" beside the executable
};

// The folders of this user and this executable; nothing is created. A folder that cannot be
// determined is empty.
AppFolders defaultAppFolders();

// "data" in the executable's folder; empty when the executable cannot be found.
std::filesystem::path executableDataFolder();

// Creates the settings folder (and a missing parent) for the user alone. True when it is then a
// folder of the user's with mode 0700; otherwise logs "Could not create Settings Folder in: " with
// the folder and the reason, and gives false.
[[nodiscard]] bool setupAppFolders(const std::filesystem::path& settingsFolder);

}  // namespace pryden
