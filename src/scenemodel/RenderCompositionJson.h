#pragma once

#include <memory>
#include <string_view>

#include <cpprest/json.h>

#include "scenemodel/RenderComposition.h"

namespace pryden::shared {

// {"RenderComposition": {"Id", "Info", "MultiPassType", "TargetId", "Image": {...}}}; "Image" only
// when there is an image, and only its description (the pixels travel in the binary payload).
web::json::value writeRenderComposition(const RenderComposition& composition);

// A new composition with the nil UUID and no image, overwritten by the members present; empty when
// the envelope member is missing or has no content. Indexes the document, so a missing envelope
// member is added to it as null. A member of the wrong JSON type throws web::json::json_exception, a
// malformed "Id" std::runtime_error("invalid uuid string").
std::shared_ptr<RenderComposition> parseRenderComposition(web::json::value& document);
// An empty text gives an empty pointer; text that is not JSON throws web::json::json_exception.
std::shared_ptr<RenderComposition> parseRenderComposition(std::string_view utf8);

}  // namespace pryden::shared
