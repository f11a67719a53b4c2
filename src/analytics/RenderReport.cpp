/*
 * Turns a finished scene into the arguments of one render-request event. Control enters at
 * reportFinishedRender, which filters by render target, collects the request and camera records
 * and asks two callbacks for the statistics and channel counts. computeSceneStatistics and
 * collectMaterialChannelCounts produce the types those callbacks return. Nothing here keeps state
 * between calls.
 */
#include "analytics/RenderReport.h"

#include <limits>

namespace kalvo::analytics {

namespace {

constexpr std::uint64_t maxCount = std::numeric_limits<std::uint64_t>::max();

// The subtraction cannot wrap, since b is at most maxCount. With a = maxCount - 1 and b = 2, a is
// above maxCount - 2, so the result is maxCount instead of a sum wrapped to 0.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > maxCount - b ? maxCount : a + b;
}

// The product overflows exactly when a is above the rounded-down quotient maxCount / b. Testing b
// first keeps a zero factor out of the division.
std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > maxCount / b ? maxCount : a * b;
}

std::uint32_t count32(std::size_t n) {
  return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n);
}

}  // namespace

std::string hostKindText(int hostKind) {
  switch (hostKind) {
    case 0: return "orvel";
    case 1: return "c4dint";
    default: return "?";
  }
}

std::string projectionKindText(std::int32_t projectionType) {
  switch (projectionType) {
    case 0: return "?";
    case 1: return "ortho";
    case 2: return "persp";
    case 3: return "custom";
    default: return "!";
  }
}

std::string sphericalModeText(std::int32_t renderMode) {
  switch (renderMode) {
    case -1: return "?";
    case 0: return "equi";
    case 1: return "hemi";
    default: return "!";
  }
}

// Compares plain integers, so a stored value outside the enum is simply not reported.
bool isReportedRenderTarget(std::int32_t renderTarget) {
  using pryden::shared::SceneRenderTarget;
  return renderTarget == static_cast<std::int32_t>(SceneRenderTarget::RenderOutput) ||
         renderTarget == static_cast<std::int32_t>(SceneRenderTarget::EditorViewport);
}

RenderRequestInfo collectRenderRequestInfo(const pryden::shared::SceneSettings& scene) {
  RenderRequestInfo info;
  info.target = pryden::shared::sceneRenderTargetName(scene.renderTarget);
  info.hasBackgroundObject = scene.hasBackgroundObject;
  info.sourceTool = SourceToolInfo{scene.sourceToolId, scene.sourceToolMajorVersion, scene.sourceToolMinorVersion,
                                   scene.sourceToolPatchVersion};
  return info;
}

// The film offset is compared exactly with zero, so the smallest shift on either axis counts.
// sphericalMode is filled even when spherical rendering is off; buildCameraPayload then leaves it
// out.
CameraInfo collectCameraInfo(const pryden::shared::CameraSettings& camera) {
  CameraInfo info;
  info.hasFilmOffset = camera.filmOffset.x != 0.0 || camera.filmOffset.y != 0.0;
  info.projectionKind = projectionKindText(camera.projectionType);
  info.projectionPreset = camera.projectionPreset;
  info.isSpherical = camera.sphericalEnabled;
  info.sphericalMode = sphericalModeText(camera.sphericalRenderMode);
  return info;
}

SceneStatistics computeSceneStatistics(std::span<const PolygonObjectCounts> objects, std::uint32_t lights,
                                       std::uint32_t materials, std::uint32_t volumes) {
  SceneStatistics s;
  s.meshes = count32(objects.size());
  s.lights = lights;
  s.materials = materials;
  s.volumes = volumes;
  std::uint64_t instances = 0;
  // The mesh fields count each object once, the sum fields once per instance. Two objects with 100
  // and 50 vertices and 3 and 0 instances give meshVertices 150 and sumVertices 300.
  for (const auto& object : objects) {
    s.meshVertices = saturatingAdd(s.meshVertices, object.vertices);
    s.meshIndices = saturatingAdd(s.meshIndices, object.indices);
    s.meshTriangles = saturatingAdd(s.meshTriangles, object.triangles);
    s.sumVertices = saturatingAdd(s.sumVertices, saturatingMultiply(object.instances, object.vertices));
    s.sumIndices = saturatingAdd(s.sumIndices, saturatingMultiply(object.instances, object.indices));
    s.sumTriangles = saturatingAdd(s.sumTriangles, saturatingMultiply(object.instances, object.triangles));
    instances = saturatingAdd(instances, object.instances);
  }
  // The comparison guards the unsigned subtraction: 3 instances of 2 objects give 1 extra, while 1
  // instance of 2 objects gives 0 rather than a huge wrapped number.
  s.extraInstances = instances > objects.size() ? instances - objects.size() : 0;
  return s;
}

std::vector<MaterialChannelCount> collectMaterialChannelCounts(
    std::span<const pryden::shared::MaterialSettings* const> materials) {
  std::vector<MaterialChannelCount> counts;
  if (materials.empty()) {
    return counts;
  }
  // These names and the flags in the loop below are matched by position only. A channel added to
  // one list must be added at the same place in the other, or counts land under the wrong name or
  // the loop reads past the flags.
  counts = {{"bumpmap", 0},  {"clearcoat", 0},   {"diffuse", 0}, {"displacement", 0}, {"emissive", 0},
            {"environment", 0}, {"mask", 0}, {"normalmap", 0}, {"reflectance", 0}, {"transparency", 0}};
  for (const auto* material : materials) {
    // Null entries are skipped, yet a list holding nothing but nulls still yields all the channels
    // with count 0.
    if (material == nullptr) {
      continue;
    }
    const bool enabled[] = {material->BumpMap.Enabled,     material->ClearCoat.Enabled,   material->Diffuse.Enabled,
                            material->Displacement.Enabled, material->Emissive.Enabled,   material->Environment.Enabled,
                            material->Mask.Enabled,        material->NormalMap.Enabled,   material->Reflectance.Enabled,
                            material->Transparency.Enabled};
    for (std::size_t k = 0; k < counts.size(); ++k) {
      counts[k].count += enabled[k] ? 1 : 0;
    }
  }
  return counts;
}

bool reportFinishedRender(IRendererAnalytics& analytics, const pryden::shared::SceneSettings& scene,
                          const pryden::shared::RenderSettings* settings, const pryden::shared::CameraSettings* camera,
                          const std::function<SceneStatistics()>& statistics,
                          const std::function<std::vector<MaterialChannelCount>()>& materials) {
  if (!isReportedRenderTarget(scene.renderTarget) || settings == nullptr) {
    return false;
  }
  // Built from the null identifier, it supplies default camera values when the scene has no
  // camera.
  const pryden::shared::CameraSettings defaultCamera(quillo::data::nullIdentifier);
  // Empty callbacks yield zeroed statistics and no channels. The true returned afterwards does not
  // prove that the event was sent, since the analytics may still drop it for lack of permission.
  analytics.sendRenderRequestEvent(collectRenderRequestInfo(scene), *settings,
                                   collectCameraInfo(camera != nullptr ? *camera : defaultCamera),
                                   statistics ? statistics() : SceneStatistics{},
                                   materials ? materials() : std::vector<MaterialChannelCount>{});
  return true;
}

}  // namespace kalvo::analytics
