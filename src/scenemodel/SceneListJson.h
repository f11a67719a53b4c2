#pragma once

#include <string_view>

#include <cpprest/json.h>

namespace pryden::shared {

class ApplicationRepository;

// The JSON list of the scenes a repository holds: one object per scene with "Id", "Href" (the base
// path, then "scenes/<uuid>/"), "Name", "isMaterialPreview" (0 or 1) and, for a material preview,
// "DocumentSceneId". Null, not an empty array, when no scene is listed or there is no repository.
web::json::value writeSceneListJson(const ApplicationRepository* repository, std::u16string_view basePath);

}  // namespace pryden::shared
