/*
 * Reads and writes a version record inside its "Version" envelope; text input is parsed first and
 * then takes the same path as a ready document.
 */
#include "scenemodel/VersionInformationJson.h"

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

std::shared_ptr<VersionInformation> parseVersion(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Version);
  if (!object) {
    return {};
  }
  // Starts from the defaults, which missing members keep: {"Version": {"Major": 3}} gives 3.0.0
  // with empty strings.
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
  // Empty text and a document without a usable version object both end as a null pointer, so a
  // caller cannot tell them apart.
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
