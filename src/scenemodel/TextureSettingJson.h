#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/TextureSetting.h"

namespace pryden::shared {

// Fills dst from the members present in slot (nothing changes for a non-object). A member of the
// wrong JSON type throws web::json::json_exception; the members read before it keep their values.
void parseTextureSetting(const web::json::value& slot, TextureSetting& dst);
// All seven members, also for an empty slot.
web::json::value writeTextureSetting(const TextureSetting& slot);
// Keyed reader: parseTextureSetting on object[key] when the key is present.
void readTextureSlot(TextureSetting& dst, const web::json::value& object, const utility::string_t& key);

}  // namespace pryden::shared
