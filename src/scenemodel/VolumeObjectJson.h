#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/VolumeObject.h"

namespace pryden::shared {

// {"VolumeObject": {...}}. Empty when the document holds none or an empty object. A member of the
// wrong JSON type throws web::json::json_exception; a gradient of the wrong length or with
// non-numbers is logged and read as far as it goes.
std::shared_ptr<VolumeObject> parseVolumeObject(const web::json::value& document);
std::shared_ptr<VolumeObject> parseVolumeObject(std::string_view utf8);
web::json::value writeVolumeObject(const VolumeObject& volume);

}  // namespace pryden::shared
