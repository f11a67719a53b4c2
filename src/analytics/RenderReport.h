#pragma once

// What the application's finished-render hook needs to turn a finished scene into a render-request
// event: the records collected from the scene model, the statistics, and which targets report.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "analytics/IRendererAnalytics.h"
#include "analytics/RenderRequestRecords.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/SceneSettings.h"

namespace kalvo::analytics {

// Replaces the application name of the reported version: 0 "orvel" (standalone program),
// 1 "c4dint" (engine inside the plug-in), any other "?".
std::string hostKindText(int hostKind);
// Camera projection type: 0 "?", 1 "ortho", 2 "persp", 3 "custom", any other "!".
std::string projectionKindText(std::int32_t projectionType);
// Spherical render mode: -1 "?", 0 "equi", 1 "hemi", any other "!".
std::string sphericalModeText(std::int32_t renderMode);

// Only the render output (4) and the editor viewport (2) are reported.
bool isReportedRenderTarget(std::int32_t renderTarget);

RenderRequestInfo collectRenderRequestInfo(const pryden::shared::SceneSettings& scene);
CameraInfo collectCameraInfo(const pryden::shared::CameraSettings& camera);

// One polygon object's contribution to the statistics.
struct PolygonObjectCounts {
  std::uint64_t instances = 0;
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;
  std::uint64_t triangles = 0;
};

// Sums over the polygon objects (meshes := their number); the products with the instance count
// and the sums saturate, and the instances beyond one per object never go below 0, also when an
// object has no instance.
SceneStatistics computeSceneStatistics(std::span<const PolygonObjectCounts> objects, std::uint32_t lights,
                                       std::uint32_t materials, std::uint32_t volumes);

// One entry per material channel in name order ("bumpmap" ... "transparency") with the number of
// materials that have it on; empty for no materials.
std::vector<MaterialChannelCount> collectMaterialChannelCounts(
    std::span<const pryden::shared::MaterialSettings* const> materials);

// The body of the finished-render hook: sends the render-request event for a reported target
// when the scene has render settings (a scene without a camera reports the default camera). The
// statistics and channel counts are collected only then. True when an event was handed over.
bool reportFinishedRender(IRendererAnalytics& analytics, const pryden::shared::SceneSettings& scene,
                          const pryden::shared::RenderSettings* settings, const pryden::shared::CameraSettings* camera,
                          const std::function<SceneStatistics()>& statistics,
                          const std::function<std::vector<MaterialChannelCount>()>& materials);

}  // namespace kalvo::analytics
