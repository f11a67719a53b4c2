/*
 * Holds the build's version record and formats such records for display.
 */
#include "app/AppVersion.h"

#include <cstdio>

#include "constants/DefaultValues.h"

namespace pryden {

namespace {

constexpr std::int32_t channelPreview = 3;

// Pads but never cuts: 3 gives "03", 123 stays "123". The buffer holds any 32-bit value, at most
// 11 characters and the terminator.
std::string twoDigits(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
  return text;
}

}  // namespace

const shared::VersionInformation& applicationVersion() {
  // Built once on the first call, so the returned reference stays valid until process exit.
  static const shared::VersionInformation version = [] {
    shared::VersionInformation record;
    record.application = std::string(defaults::applicationName);
    record.major = 2021;
    record.minor = 1;
    record.patch = 3;
    record.build = "7e3b91c20";
    record.releaseChannel = shared::VersionInformation::channelStable;
    return record;
  }();
  return version;
}

// Application "App", 2021, 1, 3, suffix "RC" and the preview channel give "App: 2021.01.03 RC
// Preview".
std::string appVersionText(const shared::VersionInformation& version) {
  std::string text = version.application + ": " + std::to_string(version.major) + "." + twoDigits(version.minor) +
                     "." + twoDigits(version.patch);
  if (!version.suffix.empty()) {
    text += " " + version.suffix;
  }
  if (version.releaseChannel == channelPreview) {
    text += " Preview";
  }
  return text;
}

}  // namespace pryden
