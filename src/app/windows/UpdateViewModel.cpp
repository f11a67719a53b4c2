/*
 * Holds what the update window shows: texts for the installed version, and texts and a verdict for
 * the newest release found. The installed texts are built once at construction, while the latest
 * ones stay as they are until checkNow runs again. The verdict, the comparison and the download
 * all read the entry that check stored, so they agree with each other.
 */
#include "app/windows/UpdateViewModel.h"

#include <tuple>

#include <fmt/format.h>

#include "app/ApplicationUpdater.h"

namespace pryden {

UpdateViewModel::UpdateViewModel(SettingsManager& userSettings, const shared::VersionInformation& installed,
                                 ApplicationUpdater& updater)
    : m_userSettings(userSettings), m_updater(updater), m_installed(installed) {
  refreshInstalledTexts();
}

void UpdateViewModel::refreshInstalledTexts() {
  m_installedVersionText = versionText(m_installed);
  m_installedBuildText = buildText(m_installed);
}

void UpdateViewModel::checkNow() {
  // The updater has to run first, since the entry copied next is the result it holds; the texts
  // are then formatted from that copy.
  m_updater.checkForUpdates(true, m_installed, m_userSettings);
  m_latest = m_updater.getLatestUpdate();
  m_latestVersionText = versionText(m_latest.version);
  m_latestBuildText = buildText(m_latest.version);
}

bool UpdateViewModel::isNewerVersionAvailable() const {
  const auto& latest = m_latest.version;
  // Tuples compare from left to right, so 2021.2.0 is newer than 2021.1.9 although its patch is
  // lower. Build and channel play no part.
  return m_latest.valid && std::tie(latest.major, latest.minor, latest.patch) >
                               std::tie(m_installed.major, m_installed.minor, m_installed.patch);
}

const char* UpdateViewModel::getVerdictText() const {
  if (!hasUpdateInformation()) {
    return "Could not check for update information!";
  }
  return isNewerVersionAvailable() ? "A newer version is available for download!"
                                   : "Congratulations! You are using the latest version.";
}

bool UpdateViewModel::openDownload() const { return m_latest.valid && m_updater.openDownload(m_latest); }

std::string UpdateViewModel::versionText(const shared::VersionInformation& version) {
  return fmt::format("v{}.{:02}.{:02}", version.major, version.minor, version.patch);
}

std::string UpdateViewModel::buildText(const shared::VersionInformation& version) {
  return std::string(shared::releaseChannelLabel(version.releaseChannel)) + " build: #" + version.build;
}

// "2021-01-20T09:30:00" has its "T" at index 10 and gives "2021-01-20"; without a "T", find
// returns npos and substr keeps the whole text.
std::string UpdateViewModel::datePart(const std::string& isoTime) { return isoTime.substr(0, isoTime.find('T')); }

}  // namespace pryden
