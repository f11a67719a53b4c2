#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/ViewportSettings.h"

namespace pryden::shared {

// The member "ViewportSetting" of value, whatever it holds: an empty object or a non-object gives
// all defaults. Empty only when the member is missing. Wrong types inside throw
// web::json::json_exception.
std::shared_ptr<ViewportSettings> parseViewportSettings(const web::json::value& value);
// {"ViewportSetting": {...}}.
web::json::value writeViewportSettings(const ViewportSettings& viewport);

}  // namespace pryden::shared
