#pragma once

// Names an application and its version: a scene keeps the one of the application that sent it,
// the program keeps its own, and the update checker compares major, minor and patch. A plain value
// without id or content hash.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pryden::shared {

struct VersionInformation {
  static constexpr std::int32_t channelStable = 4;

  bool operator==(const VersionInformation&) const = default;

  // "v2021.01.03-1234 beta Preview": minor and patch with at least two digits, then "-" and the
  // build, a blank and the suffix, each when not empty, and " Preview" for channel 3.
  std::string toString() const;

  std::string application;  // UTF-8
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
  std::string build;   // UTF-8
  std::string suffix;  // UTF-8
  // A property of the running build, not of what a peer sends: it does not travel in JSON, so a
  // record read from JSON is always "Stable".
  std::int32_t releaseChannel = channelStable;
};

// 0 "Alpha", 1 "Beta", 2 "Insider", 3 "Preview", any other value "Stable".
std::string_view releaseChannelLabel(std::int32_t channel);

}  // namespace pryden::shared
