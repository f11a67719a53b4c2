#include "scenemodel/VersionInformation.h"

#include <cstdio>

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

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

std::shared_ptr<VersionInformation> parseVersion(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Version);
  if (!object) {
    return {};
  }
  auto version = std::make_shared<VersionInformation>();
  readString(version->application, *object, "Application");
  readInt(version->major, *object, "Major");
  readInt(version->minor, *object, "Minor");
  readInt(version->patch, *object, "Patch");
  readString(version->build, *object, "Build");
  readString(version->suffix, *object, "Suffix");
  return version;
}

std::shared_ptr<VersionInformation> parseVersion(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  return document ? parseVersion(*document) : nullptr;
}

value writeVersion(const VersionInformation& version) {
  value out = makeObject();
  out["Application"] = toJsonString(version.application);
  out["Major"] = value::number(version.major);
  out["Minor"] = value::number(version.minor);
  out["Patch"] = value::number(version.patch);
  out["Build"] = toJsonString(version.build);
  out["Suffix"] = toJsonString(version.suffix);
  return makeEnvelope(JsonKeys::Version, std::move(out));
}

}  // namespace pryden::shared
