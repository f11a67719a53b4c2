#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/MaterialAssignmentSettings.h"

namespace pryden::shared {

// The assignment's own object (no envelope). Empty when value is not a JSON object. A member of the
// wrong JSON type throws web::json::json_exception, except "TileEnabled" and "SeamlessRepeat", which
// are only taken when they hold a boolean. "ProjCamera" holds the camera's members directly; the
// enveloped form {"Camera": {...}} of older files is accepted too.
std::shared_ptr<MaterialAssignmentSettings> parseMaterialAssignment(const web::json::value& value);
// Every member, "ProjCamera" as the bare camera object the reader takes.
web::json::value writeMaterialAssignment(const MaterialAssignmentSettings& assignment);

}  // namespace pryden::shared
