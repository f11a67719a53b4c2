#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/RenderSettings.h"

namespace pryden::shared {

// {"RenderSetting": {...}}. Empty when the document holds no render settings or an empty object.
// Groups whose switch is off (as read from the same document, else the default) are skipped. A
// member of the wrong JSON type throws web::json::json_exception, except a non-array
// "ObjectBufferTargets" and a non-object "ColorCorrection", which are ignored.
std::shared_ptr<RenderSettings> parseRenderSettings(const web::json::value& document);
// Text form; an empty text gives an empty pointer, invalid JSON throws web::json::json_exception.
std::shared_ptr<RenderSettings> parseRenderSettings(std::string_view utf8);
// Switched-off groups are left out; everything the content hash covers is written, so a record
// read back hashes as before.
web::json::value writeRenderSettings(const RenderSettings& settings);

}  // namespace pryden::shared
