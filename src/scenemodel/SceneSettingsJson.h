#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/SceneSettings.h"

namespace pryden::shared {

// {"Scene": {...}}. Empty without a "Scene" object with members or without an "Id" string: a scene
// is never created without its UUID. Malformed UUID text throws std::runtime_error("invalid uuid
// string"); a member of the wrong JSON type throws web::json::json_exception.
std::shared_ptr<SceneSettings> parseSceneSettings(const web::json::value& document);
std::shared_ptr<SceneSettings> parseSceneSettings(std::string_view utf8);
web::json::value writeSceneSettings(const SceneSettings& settings);

}  // namespace pryden::shared
