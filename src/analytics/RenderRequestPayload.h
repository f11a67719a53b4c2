#pragma once

// The payload of the render-request event: what was rendered and how, in the abbreviated form the
// analytics service stores. Members of an object appear in name order (jsoncpp's), switched-off
// groups leave their object out.

#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "analytics/RenderRequestRecords.h"
#include "scenemodel/RenderSettings.h"

namespace kalvo::analytics {

// {"Id", "Major", "Minor", "Patch"}.
Json::Value buildSourceToolPayload(const SourceToolInfo& sourceTool);
// {"HasBgObj", "SrcTool", "Target"}.
Json::Value buildRequestPayload(const RenderRequestInfo& request);
Json::Value buildSettingsPayload(const pryden::shared::RenderSettings& settings);
// {"FilmOffsetOn", "Proj": {"Preset", "Type", and "Mode" when spherical}, "Spherical": {"On"}}.
Json::Value buildCameraPayload(const CameraInfo& camera);
// One member per channel with its count; null for an empty list.
Json::Value buildMaterialsPayload(const std::vector<MaterialChannelCount>& materials);
Json::Value buildScenePayload(const SceneStatistics& scene);
// {"Camera", "Materials", "Request", "Scene", "Settings"}.
Json::Value buildRenderRequestPayload(const RenderRequestInfo& request, const pryden::shared::RenderSettings& settings,
                                      const CameraInfo& camera, const SceneStatistics& scene,
                                      const std::vector<MaterialChannelCount>& materials);

// The extension of a texture path's file name, dot and case kept (".HDR"); empty for names
// without one, "." and "..", and names whose only dot leads. Both separators count, a drive
// prefix ("C:") is not part of the name, and a stream suffix (":name") is cut off.
std::string textureExtension(std::string_view path);

}  // namespace kalvo::analytics
