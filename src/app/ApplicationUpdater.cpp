/*
 * Runs an update check as a row of gates: the switch, the interval, a reachable catalogue and
 * finally the address of the newest entry. The schedule is kept as texts in the user settings,
 * which the static functions read and write, while the newest entry stays in the object until a
 * later check replaces it. The address rule is applied twice, when an entry is taken from the
 * catalogue and again in openDownload, because that function accepts an entry from any caller.
 */
#include "app/ApplicationUpdater.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iomanip>
#include <sstream>

#include <cpprest/base_uri.h>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "platform/UrlOpener.h"

namespace pryden {

namespace {

constexpr const char* timeLayout = "%Y-%m-%d %H:%M:%S";

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale
// set for the process.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return text;
}

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  // The reentrant form fills our own structure; plain localtime would return a buffer shared by
  // the whole process.
  localtime_r(&now, &fields);
  return fields;
}

}  // namespace

ApplicationUpdater::ApplicationUpdater(ApplicationUpdaterOptions options) : m_options(std::move(options)) {
  m_baseUrls = m_options.baseUrls;
  // Configured addresses replace both defaults; they are not added to them.
  if (m_baseUrls.empty()) {
    const std::u16string host = quillo::data::stringToWString(m_options.downloadHost);
    m_baseUrls = {u"https://" + host + u"/", u"https://" + host + u"/preview/"};
  }
}

bool ApplicationUpdater::checkForUpdates(bool forced, const shared::VersionInformation& installed,
                                         SettingsManager& userSettings) {
  m_updateAvailable = false;
  // Stands before the look at `forced`, so a forced check skips the interval but not the user's
  // switch.
  if (!isUpdateCheckEnabled(userSettings)) {
    return false;
  }
  const shared::UpdateInterval interval = getUpdateInterval(userSettings);
  const std::tm now = m_options.now ? m_options.now() : localNow();
  const std::tm lastCheck = readLastCheckTime(userSettings);
  if (!forced && !shared::UpdateChecker::isCheckDue(lastCheck, now, static_cast<std::int32_t>(interval))) {
    return false;
  }
  writeLastCheckTime(now, userSettings);

  shared::UpdateChecker checker(m_options.checker);
  bool reached = false;
  for (const std::u16string& base : m_baseUrls) {
    const std::u16string path = quillo::data::stringToWString(shared::UpdateChecker::catalogueName);
    // The call must stay left of the "||": the other way round, a success with the first catalogue
    // would skip the second. One success is enough, so true then false still gives true.
    reached = checker.retrieveUpdateInformation(base, path, shared::UpdateChecker::applicationName) || reached;
  }
  if (!reached) {
    return false;
  }
  LOG(DEBUG) << "Get latest update for release type: " << shared::releaseChannelLabel(installed.releaseChannel);
  m_latestUpdate = checker.getLatestUpdate(installed);
  if (!m_latestUpdate.url.empty() && !isOfferedAddress(m_latestUpdate.url)) {
    LOG(WARNING) << "[Updater] Download address of " << m_latestUpdate.version.toString()
                 << " is not on the download server and is not offered: " << m_latestUpdate.url;
    // Only the address is dropped. The entry keeps its version, and the result below can still be
    // true, so a newer release may be announced without a download to open.
    m_latestUpdate.url.clear();
  }
  return checker.isNewerVersionAvailable(installed);
}

bool ApplicationUpdater::isOfferedAddress(const std::string& url) const {
  // Validation comes first because the web::uri constructor throws on malformed text.
  if (url.empty() || !web::uri::validate(url)) {
    return false;
  }
  const web::uri uri(url);
  // Scheme and host are compared without regard to case, and the host as a whole, so a subdomain
  // of the download host fails. User information is refused because a name written before the "@"
  // can be mistaken for the host.
  return lowered(uri.scheme()) == "https" && !uri.host().empty() &&
         lowered(uri.host()) == lowered(m_options.downloadHost) && uri.user_info().empty();
}

bool ApplicationUpdater::openDownload(const shared::UpdateEntry& entry) const {
  if (!entry.valid || !isOfferedAddress(entry.url)) {
    LOG(WARNING) << "[Updater] Refused to open the download address \"" << entry.url
                 << "\": only https addresses on " << m_options.downloadHost << " are opened.";
    return false;
  }
  return m_options.openBrowser ? m_options.openBrowser(entry.url) : quillo::platform::openUrl(entry.url);
}

bool ApplicationUpdater::isUpdateCheckEnabled(const SettingsManager& userSettings) {
  return userSettings.getBool(enableKey, true);
}

void ApplicationUpdater::setUpdateCheckEnabled(bool enabled, SettingsManager& userSettings) {
  userSettings.setBool(enableKey, enabled, false);
}

shared::UpdateInterval ApplicationUpdater::getUpdateInterval(const SettingsManager& userSettings) {
  return parseUpdateInterval(userSettings.getString(intervalKey, "daily"));
}

void ApplicationUpdater::setUpdateInterval(shared::UpdateInterval interval, SettingsManager& userSettings) {
  const char* word = "daily";
  switch (interval) {
    case shared::UpdateInterval::EveryStart: word = "startup"; break;
    case shared::UpdateInterval::Weekly: word = "weekly"; break;
    case shared::UpdateInterval::Monthly: word = "monthly"; break;
    // Daily and any value outside the enumeration are stored as "daily", matching how
    // parseUpdateInterval treats unknown words.
    default: break;
  }
  userSettings.setString(intervalKey, word, false);
}

shared::UpdateInterval ApplicationUpdater::parseUpdateInterval(const std::string& text) {
  const std::string word = lowered(text);
  if (word == "startup") return shared::UpdateInterval::EveryStart;
  if (word == "weekly") return shared::UpdateInterval::Weekly;
  if (word == "monthly") return shared::UpdateInterval::Monthly;
  return shared::UpdateInterval::Daily;
}

std::tm ApplicationUpdater::readLastCheckTime(const SettingsManager& userSettings) {
  std::tm fields{};
  const std::string text = userSettings.getString(lastCheckKey, "");
  if (text.empty()) {
    return fields;
  }
  std::istringstream in(text);
  // The classic locale keeps the stored form independent of the global locale; writeLastCheckTime
  // does the same, so a written text reads back.
  in.imbue(std::locale::classic());
  // Parsed into a separate structure because a failed read can leave some fields filled; such a
  // result is discarded whole. "2021-03-05 10:20:30" gives tm_year 121 and tm_mon 2, as years
  // count from 1900 and months from 0.
  std::tm parsed{};
  in >> std::get_time(&parsed, timeLayout);
  return in.fail() ? std::tm{} : parsed;
}

void ApplicationUpdater::writeLastCheckTime(const std::tm& time, SettingsManager& userSettings) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&time, timeLayout);
  userSettings.setString(lastCheckKey, out.str(), false);
}

// The UTC counterpart of localNow. The last check time is stored as local time, so these fields
// must not be compared with it.
std::tm currentUtcTime() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  gmtime_r(&now, &fields);
  return fields;
}

}  // namespace pryden
