#pragma once

#include <optional>
#include <string>

#include <cpprest/http_msg.h>

namespace pryden::shared {
struct MaterialSettings;
struct RenderSettings;
struct SceneSettings;
}  // namespace pryden::shared

// The images a record names, checked before it is stored. A host path that must never be opened
// (outside the texture folders, a form refused for safety) makes the whole record a refusal. One
// that opens no file (missing, unreadable, a folder) is ordinary in a user's scenes: its slot is
// emptied, with one warning naming the file, and the record is stored without that image. Uploaded
// images ("shader://", "preset://") and empty references are not checked here.
namespace pryden::shared::detail {

// "image <name>: <reason>" for the first refused reference (the record left as it came), or
// nothing once every missing image's slot is empty. `tag` opens the warnings ("[REST] PUT ...: ").
std::optional<std::string> checkImages(MaterialSettings& material, const char* tag);
std::optional<std::string> checkImages(RenderSettings& settings, const char* tag);
std::optional<std::string> checkImages(SceneSettings& settings, const char* tag);

// 422 with {"Error": reason}, logged with the endpoint's tag.
web::http::http_response imageRefusal(const char* tag, const std::string& reason);

}  // namespace pryden::shared::detail
