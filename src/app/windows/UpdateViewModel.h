#pragma once

// The update window's model: the installed version and, after a forced check, the newest release
// of the installed channel. Created once by the user-interface controller; main thread only.

#include <functional>
#include <string>

#include "engine/UpdateChecker.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

class ApplicationUpdater;
class SettingsManager;

class UpdateViewModel {
public:
  // When the installed record has no release time of its own this build's is used.
  static constexpr const char* installedReleaseTime = "2021-01-20T09:30:00";

  // Neither the updater nor the settings are owned; both must outlive the model. The settings are
  // the user settings the updater keeps its check time in.
  UpdateViewModel(SettingsManager& userSettings, const shared::VersionInformation& installed,
                  ApplicationUpdater& updater);

  // A forced update check; then the latest entry's texts. Blocks until the catalogue answers.
  void checkNow();
  bool hasUpdateInformation() const { return m_latest.valid; }
  bool isNewerVersionAvailable() const;
  // The window's verdict: "Could not check for update information!", "A newer version is
  // available for download!" or "Congratulations! You are using the latest version.".
  const char* getVerdictText() const;
  // Hands the latest entry's address to the updater's browser opener (which only opens https
  // addresses of the download host). False when nothing was opened.
  bool openDownload() const;

  const std::string& getInstalledVersionText() const { return m_installedVersionText; }
  const std::string& getInstalledBuildText() const { return m_installedBuildText; }
  std::string getInstalledReleaseDate() const { return datePart(installedReleaseTime); }
  const std::string& getLatestVersionText() const { return m_latestVersionText; }
  const std::string& getLatestBuildText() const { return m_latestBuildText; }
  std::string getLatestReleaseDate() const { return datePart(m_latest.timestamp); }

  // "v2021.01.03": minor and patch with at least two digits, no build and no suffix.
  static std::string versionText(const shared::VersionInformation& version);
  // "Stable build: #7e3b91c20".
  static std::string buildText(const shared::VersionInformation& version);
  // The part of an ISO date-time before its first "T"; the whole text without one.
  static std::string datePart(const std::string& isoTime);

private:
  void refreshInstalledTexts();

  SettingsManager& m_userSettings;
  ApplicationUpdater& m_updater;
  shared::VersionInformation m_installed;
  std::string m_installedVersionText;
  std::string m_installedBuildText;
  shared::UpdateEntry m_latest;
  std::string m_latestVersionText;
  std::string m_latestBuildText;
};

}  // namespace pryden
