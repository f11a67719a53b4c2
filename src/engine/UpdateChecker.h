#pragma once

// Finds out whether a newer release is available: downloads the update catalogue (JSON) from the
// maker's download service, keeps its usable entries and picks the newest of the installed
// release channel. Catalogues come over certificate-checked HTTPS with a time-out; a catalogue
// that cannot be fetched or read counts as empty, never as an error of the caller.
//
// Threads: a checker is used by one thread; a fetch blocks it until the answer or the time-out.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "scenemodel/VersionInformation.h"

namespace pryden::shared {

enum class UpdateChannel : std::int32_t { Alpha = 0, Beta = 1, Insider = 2, Preview = 3, Stable = 4 };
enum class UpdateInterval : std::int32_t { EveryStart = 1, Daily = 2, Weekly = 3, Monthly = 4 };

struct UpdateEntry {
  bool valid = false;
  std::string url;  // https only; empty when the catalogue named none (or another scheme)
  std::string timestamp;
  std::string message;
  VersionInformation version;  // the release channel is the entry's channel
  std::u16string catalogueUrl;
};

struct UpdateCheckerOptions {
  std::chrono::milliseconds timeout{15000};
  // Lets tests serve catalogues over plain HTTP from 127.0.0.1; never set in the program.
  bool allowPlainHttpToLoopbackForTests = false;
};

class UpdateChecker {
public:
  static constexpr const char* catalogueName = "/kalvo-updates.json";
  static constexpr const char* applicationName = "Kalvo Standalone";

  explicit UpdateChecker(UpdateCheckerOptions options = {});

  // Interval 1: always. Else the whole hours from last to now (local times) reach 24, 168 or 720;
  // never when now is before last or for another interval.
  static bool isCheckDue(const std::tm& lastCheck, const std::tm& now, std::int32_t interval);
  // One channel name ("Alpha", "Beta", "Insider", "Preview", "Stable"); empty for another text.
  static std::optional<UpdateChannel> channelFromName(const std::string& name);

  // The parsed catalogue at base URL + path, or JSON null (logged) when it cannot be fetched: an
  // address that is not https, a refused certificate, an HTTP error, a time-out or a body that is
  // not JSON.
  web::json::value fetchUpdatesFromServer(const std::u16string& baseUrl, const std::u16string& path) const;
  // False for JSON null (nothing fetched) and for a value that is no catalogue object. Otherwise
  // appends every usable entry of "versions" and returns true. An entry is skipped when its
  // "version" object lacks "major", "minor", "patch" (integers) or "suffix" (text), when a field
  // has another JSON type, or when it names a channel this build does not know.
  bool parseJsonUpdateInfo(const web::json::value& catalogue, const std::string& application,
                           const std::u16string& catalogueUrl);
  bool retrieveUpdateInformation(const std::u16string& baseUrl, const std::u16string& path,
                                 const std::string& application);

  // The newest entry of the installed channel (the first read among equal versions); an invalid
  // entry when the catalogues have none for that channel.
  UpdateEntry getLatestUpdate(const VersionInformation& installed) const;
  // The latest entry is greater by (major, minor, patch).
  bool isNewerVersionAvailable(const VersionInformation& installed) const;

  const std::vector<UpdateEntry>& entries() const { return m_entries; }

private:
  UpdateCheckerOptions m_options;
  std::vector<UpdateEntry> m_entries;
};

}  // namespace pryden::shared
