/*
 * Turns a version record into display text and a channel number into its label.
 */
#include "scenemodel/VersionInformation.h"

#include <cstdio>

namespace pryden::shared {

std::string_view releaseChannelLabel(std::int32_t channel) {
  switch (channel) {
    case 0:
      return "Alpha";
    case 1:
      return "Beta";
    case 2:
      return "Insider";
    case 3:
      return "Preview";
    default:
      return "Stable";
  }
}

std::string VersionInformation::toString() const {
  char numbers[48];
  // The longest 32-bit number takes 11 characters, so three of them, "v" and two dots need 36 plus
  // the terminator, which fits in 48.
  std::snprintf(numbers, sizeof numbers, "v%d.%02d.%02d", major, minor, patch);
  std::string text = numbers;
  if (!build.empty()) {
    text += "-" + build;
  }
  if (!suffix.empty()) {
    text += " " + suffix;
  }
  if (releaseChannel == 3) {
    text += " Preview";
  }
  return text;
}

}  // namespace pryden::shared
