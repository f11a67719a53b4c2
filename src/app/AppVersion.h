#pragma once

#include <string>

#include "scenemodel/VersionInformation.h"

namespace pryden {

// The version record of this build: KALVO 2021.01.03, build 7e3b91c20, stable channel.
const shared::VersionInformation& applicationVersion();

// "<application>: <major>.<minor>.<patch>", minor and patch with at least two digits, then a blank
// and the suffix when there is one and " Preview" for the preview channel. No "v" and no build,
// unlike VersionInformation::toString: this is the window title's "AppVersion".
std::string appVersionText(const shared::VersionInformation& version);

}  // namespace pryden
