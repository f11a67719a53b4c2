#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/Light.h"

namespace pryden::shared {

// {"Light": {...}}; an empty pointer when the document holds no light object with members.
// A member of the wrong JSON type throws web::json::json_exception.
std::shared_ptr<Light> parseLight(const web::json::value& document);
// An empty text gives an empty pointer; text that is not JSON throws web::json::json_exception.
std::shared_ptr<Light> parseLight(std::string_view utf8);
// {"Light": {...}}, every group whatever the light's type.
web::json::value writeLight(const Light& light);

}  // namespace pryden::shared
