#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/InstanceSettings.h"

namespace pryden::shared {

// {"Instance": {...}}. An empty pointer for a null or empty document and for a missing or null
// "Instance"; an empty inner object gives all defaults. A document that is an array with elements
// throws json_exception("not an object"), as does any member of the wrong JSON type. The document
// is not changed.
std::shared_ptr<InstanceSettings> parseInstanceSettings(const web::json::value& document);
// {"Instance": {...}}; "PrevTransform" only when the instance has a previous transform.
web::json::value writeInstanceSettings(const InstanceSettings& instance);

}  // namespace pryden::shared
