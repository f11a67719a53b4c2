#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/Submesh.h"

namespace pryden::shared {

// {"Mesh": {...}}. Empty for a null document, one without content or a null "Mesh"; a document with
// content but without "Mesh" throws web::json::json_exception("Key not found"), as do members of the
// wrong JSON type. The hashes are read as stored, not recomputed.
std::shared_ptr<Submesh> parseMeshSettings(const web::json::value& document);
// An empty composite id list is written as null.
web::json::value writeMeshSettings(const Submesh& mesh);

}  // namespace pryden::shared
