#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/plugins/kit/PluginKit.h"

namespace pryden {

// The plug-in's version as its log names it.
inline constexpr int kPluginVersionMajor = 2021;
inline constexpr int kPluginVersionMinor = 1;
inline constexpr int kPluginVersionPatch = 3;
inline constexpr const char* kPluginBuildHash = "7e3b91c20";
// The build's text and time stamp, fixed when it is made (the update check shows the date part).
inline constexpr const char* kPluginBuildText = "2021.01.03-7e3b91c20";
inline constexpr const char* kPluginBuildTimestamp = "2021-01-20T09:28:41";
// The build's release-channel word: "Insider" or "Preview" in those builds, empty in a release.
inline constexpr std::string_view kPluginReleaseChannel = "";

// "KALVO 2021.1.3-7e3b91c20  (Cinema SDK Version: <sdk>, Cinema 4D Version: <host>) loaded."
std::string pluginVersionLine(kvhost::Int32 sdkVersion, kvhost::Int32 hostVersion);

// The log file's prefix of a release: "KalvoC4DBridgeR" and the release, then the logger id "g3log"
// (the file is "<prefix>.<yyyyMMdd-HHmmss>.log").
std::string logFilePrefix(kvhost::Int32 release);

// Sets the plug-in's logging up, on the host's main thread before any plug-in thread starts: a new
// log worker (one held before is flushed and destroyed), the product's application-data folder made
// with its parents, the log file in it, one console sink (G3ConsoleSink), then the version line at
// INFO. When the folder or the file cannot be made, one WARNING says so and the console sink goes
// on alone. Answers the log file's path, empty without one.
std::filesystem::path initializeKVC4DLogging(kvhost::Int32 release = kvhost::kit::kRelease,
                                             kvhost::Int32 sdkVersion = kvhost::kit::kSdkVersion);

// The last step of the plug-in's end: flushes and destroys the log worker, so no worker is active.
void shutdownKVC4DLogging();

}  // namespace pryden
