#pragma once

// Decides when the standalone program looks for a newer release, asks the update checker for the
// catalogue and keeps the newest entry of the installed release channel. It never downloads or
// installs anything: the update window hands the entry's address to the browser.
//
// Threads: main thread only; a check blocks until both catalogue requests have finished or failed.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/UpdateChecker.h"
#include "settings/SettingsManager.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

// Opens an address in the user's browser; false when that could not be started.
using BrowserOpener = std::function<bool(const std::string& url)>;

struct ApplicationUpdaterOptions {
  // The maker's download server: catalogues are read from it and only its https addresses are
  // offered for download.
  std::string downloadHost = "downloads.kalvo-renderer.com";
  // The catalogue's base addresses, asked in this order; empty: "https://<host>/" and
  // "https://<host>/preview/".
  std::vector<std::u16string> baseUrls;
  shared::UpdateCheckerOptions checker;
  // Local time now; empty: the system clock.
  std::function<std::tm()> now;
  // Empty: quillo::platform::openUrl.
  BrowserOpener openBrowser;
};

class ApplicationUpdater {
public:
  static constexpr const char* enableKey = "EnableUpdateCheck";
  static constexpr const char* intervalKey = "UpdateCheckInterval";
  static constexpr const char* lastCheckKey = "LastUpdateCheckTime";

  explicit ApplicationUpdater(ApplicationUpdaterOptions options = {});

  // True when the catalogue holds a newer version of the installed channel. Does nothing while
  // "EnableUpdateCheck" is off, and unless forced only when a check is due. The check time is
  // written before the network is asked, so a failed fetch still counts. When neither catalogue
  // could be fetched the entry of an earlier check is kept.
  bool checkForUpdates(bool forced, const shared::VersionInformation& installed, SettingsManager& userSettings);
  shared::UpdateEntry getLatestUpdate() const { return m_latestUpdate; }
  bool isUpdateAvailable() const { return m_updateAvailable; }

  // Hands the entry's download address to the browser: only an https address on the download
  // host. False (logged) for any other address or when the browser could not be started.
  bool openDownload(const shared::UpdateEntry& entry) const;
  // Whether the address is https on the download host (any port).
  bool isOfferedAddress(const std::string& url) const;

  static bool isUpdateCheckEnabled(const SettingsManager& userSettings);
  static void setUpdateCheckEnabled(bool enabled, SettingsManager& userSettings);
  static shared::UpdateInterval getUpdateInterval(const SettingsManager& userSettings);
  static void setUpdateInterval(shared::UpdateInterval interval, SettingsManager& userSettings);
  // Lower-cased (C locale): "startup", "daily", "weekly", "monthly"; anything else daily.
  static shared::UpdateInterval parseUpdateInterval(const std::string& text);
  // "%Y-%m-%d %H:%M:%S"; all-zero fields for an empty or unreadable text.
  static std::tm readLastCheckTime(const SettingsManager& userSettings);
  static void writeLastCheckTime(const std::tm& time, SettingsManager& userSettings);

  const std::vector<std::u16string>& baseUrls() const { return m_baseUrls; }

private:
  ApplicationUpdaterOptions m_options;
  std::vector<std::u16string> m_baseUrls;
  bool m_updateAvailable = false;
  shared::UpdateEntry m_latestUpdate;
};

// The current time in whole seconds as UTC calendar fields.
std::tm currentUtcTime();

}  // namespace pryden
