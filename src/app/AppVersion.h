#pragma once

#include <string>

#include "scenemodel/VersionInformation.h"

namespace pryden {

// The version record of this build: KALVO 2021.01.03, build 7e3b91c20, stable channel.
const shared::VersionInformation& applicationVersion();

// The version text of the log line and the crash annotation: "v2021.01.03-7e3b91c20" for this
// build ("v", major, minor and patch with two digits at least, "-" and the build, a blank and the
// suffix, " Preview" for the preview channel, each part only when present).
std::string versionText(const shared::VersionInformation& version);

// "<application>: <major>.<minor>.<patch>", minor and patch with at least two digits, then a blank
// and the suffix when there is one and " Preview" for the preview channel. No "v" and no build,
// unlike the version text of the log: this is the window title's "AppVersion".
std::string appVersionText(const shared::VersionInformation& version);

}  // namespace pryden
