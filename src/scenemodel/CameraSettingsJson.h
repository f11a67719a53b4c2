#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/CameraSettings.h"

namespace pryden::shared {

// {"Camera": {...}}; an empty pointer when the document holds no camera object with members.
// A member of the wrong JSON type throws web::json::json_exception.
std::shared_ptr<CameraSettings> parseCameraSettings(const web::json::value& document);
// An empty text gives an empty pointer; text that is not JSON throws web::json::json_exception.
std::shared_ptr<CameraSettings> parseCameraSettings(std::string_view utf8);
// Reads the members of one camera object into an existing record; absent keys leave fields as
// they are. On a throw the record is left exactly as it was.
void readCameraSettingsFields(CameraSettings& camera, const web::json::value& object);
// The bare camera object, without the envelope.
web::json::value writeCameraSettingsFields(const CameraSettings& camera);
// {"Camera": {...}}
web::json::value writeCameraSettings(const CameraSettings& camera);

}  // namespace pryden::shared
