#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/VersionInformation.h"

namespace pryden::shared {

// {"Version": {...}}; an empty pointer when the document holds no version object with members.
// A member of the wrong JSON type throws web::json::json_exception.
std::shared_ptr<VersionInformation> parseVersion(const web::json::value& document);
// An empty text gives an empty pointer; text that is not JSON throws web::json::json_exception.
std::shared_ptr<VersionInformation> parseVersion(std::string_view utf8);
// {"Version": {...}} without the release channel.
web::json::value writeVersion(const VersionInformation& version);

}  // namespace pryden::shared
