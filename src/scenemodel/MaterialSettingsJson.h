#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/MaterialSettings.h"

namespace pryden::shared {

// {"Material": {...}}. Empty when the document holds no material or an empty one. A member of the
// wrong JSON type throws web::json::json_exception; channels whose flag is off keep their defaults.
std::shared_ptr<MaterialSettings> parseMaterialSettings(const web::json::value& document);
// Text form; an empty text gives an empty pointer, invalid JSON throws web::json::json_exception.
std::shared_ptr<MaterialSettings> parseMaterialSettings(std::string_view utf8);
// The channel objects only for enabled channels, always with their flags.
web::json::value writeMaterialSettings(const MaterialSettings& material);

}  // namespace pryden::shared
