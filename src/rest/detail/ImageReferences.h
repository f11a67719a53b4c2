#pragma once

#include <optional>
#include <string>

#include <cpprest/http_msg.h>

namespace pryden::shared {
struct MaterialSettings;
struct RenderSettings;
struct SceneSettings;
}  // namespace pryden::shared

// The images a record names, checked before it is stored: a host path the renderer would refuse to
// open (outside the texture folders, missing, not a regular file) makes the whole record a
// refusal, answered as the other refusals are instead of stored and rendered black. Uploaded
// images ("shader://", "preset://") and empty references are not checked here.
namespace pryden::shared::detail {

// "image <name>: <reason>" for the first refused reference, or nothing.
std::optional<std::string> refusedImage(const MaterialSettings& material);
std::optional<std::string> refusedImage(const RenderSettings& settings);
std::optional<std::string> refusedImage(const SceneSettings& settings);

// 422 with {"Error": reason}, logged with the endpoint's tag.
web::http::http_response imageRefusal(const char* tag, const std::string& reason);

}  // namespace pryden::shared::detail
